#pragma once
// How the database plans a read, for tests that hold a read to one bounded range of an index.
#include <regex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"
#include "platform/db/ReadWatch.h"

namespace scratch {

// The plan of a SELECT with its values: SQLite's EXPLAIN QUERY PLAN, one step a line;
// PostgreSQL's EXPLAIN ANALYZE (the read runs) with sequential scans priced out, so a plan
// that still scans a table has no index it could use.
inline std::string QueryPlan(db::Connection& c, const std::string& sql, const db::Params& params) {
  const bool pg = c.kind() == db::Kind::Postgres;
  if (pg) c.exec("SET enable_seqscan = off");
  const db::QueryResult r = c.query((pg ? "EXPLAIN (ANALYZE) " : "EXPLAIN QUERY PLAN ") + sql, params);
  if (pg) c.exec("RESET enable_seqscan");
  if (!r.ok) return "failed: " + r.error;
  std::string plan;
  for (const auto& row : r.rows) plan += row.back().AsString() + "\n";
  return plan;
}

// What makes the plan more than a bounded read of `table`: a pass over the table, a sort of
// its rows before the limit, or (PostgreSQL, which counts) a step that touched more than
// `rows` of its rows. "" when none.
inline std::string PlanFault(db::Kind kind, const std::string& plan, std::string_view table, long rows) {
  const std::string t = db::AsciiLower(std::string(table));
  std::string prev;
  size_t start = 0;
  while (start < plan.size()) {
    size_t end = plan.find('\n', start);
    if (end == std::string::npos) end = plan.size();
    const std::string line = db::AsciiLower(plan.substr(start, end - start));
    start = end + 1;
    if (line.rfind("failed", 0) == 0) return line;
    if (kind == db::Kind::Sqlite) {
      // "SCAN t" reads the whole table; "SCAN t USING ... INDEX" walks an index in the
      // order, which the limit stops.
      const std::regex scan("(^|[^a-z_])scan " + t + "( |$)");
      if (std::regex_search(line, scan) && line.find("index") == std::string::npos) return "a pass over the table: " + line;
      // A sort is fine over what a branch handed up, never over a table's rows.
      if (line.find("use temp b-tree for order by") != std::string::npos &&
          (prev.find("scan ") == std::string::npos || std::regex_search(prev, std::regex("(^|[^a-z_])scan " + t + "( |$)"))))
        return "the rows sorted before the limit: " + prev + " / " + line;
    } else {
      if (line.find("seq scan on " + t) != std::string::npos) return "a pass over the table: " + line;
      static const std::regex actual(R"(actual time=[0-9.]+\.\.[0-9.]+ rows=([0-9]+) loops=([0-9]+))");
      std::smatch m;
      if (line.find(" on " + t) != std::string::npos && std::regex_search(line, m, actual)) {
        long touched = std::stol(m[1]) * std::stol(m[2]);
        // The step's own detail lines follow it up to the next step ("->"): the rows its
        // filter read and passed over count as touched too.
        static const std::regex removed(R"(rows removed by (filter|index recheck): ([0-9]+))");
        for (size_t at = start; at < plan.size();) {
          size_t stop = plan.find('\n', at);
          if (stop == std::string::npos) stop = plan.size();
          const std::string detail = db::AsciiLower(plan.substr(at, stop - at));
          at = stop + 1;
          if (detail.find("->") != std::string::npos) break;
          if (std::regex_search(detail, m, removed)) touched += std::stol(m[2]);
        }
        if (touched > rows) return "touched " + std::to_string(touched) + " rows: " + line;
      }
    }
    prev = line;
  }
  return {};
}

// The reads of `table` that `run` sends, with their values, in order (a look at a table's
// columns, "WHERE 1 = 0", reads no row and is left out).
template <class Run>
std::vector<std::pair<std::string, db::Params>> ReadsOf(std::string_view table, Run&& run) {
  std::vector<std::pair<std::string, db::Params>> reads;
  const std::string t = db::AsciiLower(std::string(table));
  const std::regex named("(^|[^a-z_])" + t + "([^a-z_]|$)");
  db::WatchReads([&](std::string_view sql, const db::Params& p) {
    const std::string lower = db::AsciiLower(std::string(sql));
    if (std::regex_search(lower, named) && lower.find("where 1 = 0") == std::string::npos)
      reads.emplace_back(std::string(sql), p);
  });
  run();
  db::WatchReads(nullptr);
  return reads;
}

}  // namespace scratch
