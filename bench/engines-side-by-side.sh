#!/usr/bin/env bash
# The screens' database paths on SQLite and PostgreSQL in one run, side by side with their
# ratio: line saves of the sales and purchase invoices, the till and the stock vouchers,
# the next item and the picker's keystroke on the item screen, and opening a 1,000-line
# document, the master data exchange of 300,000 items, and the bulk writes of one
# document's lines (2,000 to 8,000 lines a statement each, 1,000 lines marked deleted one by
# one: their time grows as the lines do). Needs KESTRUM_PG_DSN
# (scripts/bench starts a server); build/bench as built.
# A line save also shows its statements, its waits for the server (round trips) and the
# server's CPU time per save.
# Targets on loopback: a line save at most 2 ms median and 3 times SQLite's, a picker
# keystroke at most 5 ms at p90, the master data exchange at most 30 s.
set -uo pipefail
cd "$(dirname "$0")/.."
[ -n "${KESTRUM_PG_DSN:-}" ] || { echo "KESTRUM_PG_DSN is not set: nothing to compare"; exit 0; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
declare -A filters=(
  [salesinvoice_bench]='OpenAndGoto/(Sqlite|Postgres)/|SaveLine/(Sqlite|Postgres)/'
  [purchaseinvoice_bench]='SaveLine/(Sqlite|Postgres)/'
  [pos_bench]='ScanToSavedLine/(Sqlite|Postgres)/'
  [stockvouchers_bench]='Save(Receiving|Outlay)Line/(Sqlite|Postgres)/'
  [items_bench]='NextItem/(Sqlite|Postgres)/|PickerKeystroke/(Sqlite|Postgres)/'
  [exchange_bench]='MasterData_300k_(Sqlite|Postgres)'
  [bulkwrites_bench]='Lines(OfOneDocument|InOneStep)/(Sqlite|Postgres)/|MarkLinesDeleted/(Sqlite|Postgres)'
)
for b in "${!filters[@]}"; do
  [ -x "build/bench/$b" ] || { echo "build/bench/$b is not built: left out"; continue; }
  "build/bench/$b" --benchmark_filter="${filters[$b]}" --benchmark_format=json >"$out/$b.json" 2>/dev/null ||
    echo "$b failed"
done
python3 - "$out" <<'PY'
import glob, json, os, re, statistics, sys
rows = {}
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.json"))):
    bench = os.path.basename(path)[:-len("_bench.json")]
    try:
        data = json.load(open(path))
    except ValueError:
        continue
    for b in data.get("benchmarks", []):
        if b.get("error_occurred"):
            continue
        # Repeated runs report only their aggregates: the median of the repetitions stands
        # for the run.
        if b.get("run_type") == "aggregate" and b.get("aggregate_name") != "median":
            continue
        m = re.match(r"(?:BM_)?(.+?)[/_](Sqlite|Postgres)((?:/\d+)*)(?:/|_median$|$)", b["name"])
        if not m:
            continue
        name = m.group(1) + m.group(3)
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b.get("time_unit", "ns")]
        # A benchmark that reports its own median or p90 is read by it; else its time.
        for figure in ("median_ms", "p90_ms"):
            if figure in b:
                rows.setdefault((bench, name, figure), {}).setdefault(m.group(2), []).append(b[figure])
        if "median_ms" not in b:
            rows.setdefault((bench, name, "ms"), {}).setdefault(m.group(2), []).append(b["real_time"] * scale)
        # What an event costs in statements, waits for the server and the server's CPU.
        for figure in ("statements", "round_trips", "server_cpu_us"):
            if figure in b:
                rows.setdefault((bench, name, figure), {}).setdefault(m.group(2), []).append(b[figure])
print(f"{'benchmark':48} {'figure':10} {'SQLite':>10} {'PostgreSQL':>11} {'ratio':>7}")
for (bench, name, figure), engines in sorted(rows.items()):
    lite = statistics.median(engines["Sqlite"]) if "Sqlite" in engines else None
    pg = statistics.median(engines["Postgres"]) if "Postgres" in engines else None
    ratio = f"{pg / lite:7.1f}" if lite and pg and figure in ("ms", "median_ms", "p90_ms") else "      -"
    show = lambda v: f"{v:10.2f}" if v is not None else "         -"
    print(f"{bench + ' ' + name:48} {figure:10} {show(lite)} {show(pg):>11} {ratio}")
PY
