#!/usr/bin/env bash
# Statements one line save sends to PostgreSQL, counted from the server's own statement log:
# the sales and purchase invoices, the till and the stock vouchers. A count does not depend
# on the machine's load, so it tells a change's effect where timings are noisy. Starts a
# throw-away server of its own (scripts/pg-start) so no other traffic mixes into its log;
# build/bench as built. Beside them, the round trips of a save (the waits for the server,
# several statements travelling in one), as the benchmark counted them. With -v each save's
# statements are printed as well.
set -uo pipefail
cd "$(dirname "$0")/.."
verbose=${1:-}
eval "$(scripts/pg-start)"
trap 'scripts/pg-stop "$KESTRUM_PG_DIR" >/dev/null 2>&1' EXIT
log=$KESTRUM_PG_DIR/server.log
setting() { psql "$KESTRUM_PG_DSN" -q -c "ALTER SYSTEM SET log_statement='$1'" -c "SELECT pg_reload_conf()" >/dev/null; }
printf '%-44s %10s %8s %11s\n' "line save" statements fences round-trips
for path in "salesinvoice_bench SaveLine/Postgres" "purchaseinvoice_bench SaveLine/Postgres" \
            "pos_bench ScanToSavedLine/Postgres/100" "stockvouchers_bench SaveReceivingLine/Postgres" \
            "stockvouchers_bench SaveOutlayLine/Postgres"; do
  set -- $path
  [ -x "build/bench/$1" ] || { echo "build/bench/$1 is not built: left out"; continue; }
  setting all
  sleep 0.2
  start=$(wc -l <"$log")
  # The waits for the server per save, as the connection counted them in the same run.
  trips=$("build/bench/$1" --benchmark_filter="$2" --benchmark_format=json 2>/dev/null | python3 -c '
import json, sys
try:
    runs = [b for b in json.load(sys.stdin)["benchmarks"] if "round_trips" in b]
except ValueError:
    runs = []
print(round(runs[0]["round_trips"]) if runs else "-")') || echo "$1 failed"
  setting none
  # The last save: the statements after the last-but-one COMMIT up to the last one.
  tail -n +$((start + 1)) "$log" | sed -nE 's/.*LOG:  (statement|execute [^:]*): //p' |
    python3 -c '
import sys
name, verbose = sys.argv[1], sys.argv[2] == "-v"
lines = [l.rstrip("\n") for l in sys.stdin]
ends = [i for i, l in enumerate(lines) if l.strip().upper() == "COMMIT"]
if len(ends) < 2:
    print("%-44s %10s" % (name, "-")); sys.exit()
save = lines[ends[-2] + 1:ends[-1] + 1]
fences = sum(1 for l in save if l.startswith(("SAVEPOINT", "RELEASE", "ROLLBACK TO")))
print(f"{name:44} {len(save) - fences:10} {fences:8} {sys.argv[3]:>11}")
if verbose:
    for l in save: print("    " + l[:160])
' "$1 ${2%%/Postgres*}" "$verbose" "$trips"
done
