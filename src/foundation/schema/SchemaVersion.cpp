/*
 * Turns dotted version texts into numbers and loads and stores the Settings rows that carry them.
 * Comparison and the well-formed check both rest on Components, which marks an unreadable part as
 * -1. ReadSettingText and SaveSettingText pick the same row of a number, the first by Dept_ID and
 * User_ID, so the two must keep the same ORDER BY. ReadDataVersion adds a strict integer reading
 * on top.
 */
#include "foundation/schema/SchemaVersion.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <vector>

#include "platform/db/Connection.h"

namespace schema {
namespace {

// The components of a version; a component that is not all digits is -1.
std::vector<long long> Components(std::string_view v) {
  std::vector<long long> parts;
  size_t i = 0;
  while (true) {
    const size_t dot = v.find('.', i);
    const std::string_view part = v.substr(i, dot == std::string_view::npos ? std::string_view::npos : dot - i);
    long long n = part.empty() ? -1 : 0;
    for (char c : part) {
      // The size test runs before the next digit is added, so n stays far below overflow; a longer
      // digit run counts as unreadable. An empty part is -1 too: "3.0." gives 3, 0, -1.
      if (!std::isdigit(static_cast<unsigned char>(c)) || n > 100000000) {
        n = -1;
        break;
      }
      n = n * 10 + (c - '0');
    }
    parts.push_back(n);
    if (dot == std::string_view::npos) break;
    i = dot + 1;
  }
  return parts;
}

}  // namespace

int CompareVersions(std::string_view a, std::string_view b) {
  const auto pa = Components(a), pb = Components(b);
  const size_t n = std::max(pa.size(), pb.size());
  for (size_t i = 0; i < n; ++i) {
    // Padding with 0 makes "3.0" equal to "3.0.0", while "3.0.x" sorts below both, since -1 < 0.
    const long long x = i < pa.size() ? pa[i] : 0;
    const long long y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool IsWellFormedVersion(std::string_view v) {
  if (v.empty()) return false;
  for (long long c : Components(v))
    if (c < 0) return false;
  return true;
}

int ReadDataVersion(db::Connection& conn) {
  const std::string v = ReadSettingText(conn, kDataVersionSettingId, "0");
  int n = 0;
  const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), n);
  // The whole text must be one positive number: "5 " or "-1" reads as 0.
  return ec == std::errc() && end == v.data() + v.size() && n > 0 ? n : 0;
}

std::string ReadSettingText(db::Connection& conn, int settingId, const std::string& fallback, bool* found) {
  const auto r = conn.query(
      "SELECT Setting_value FROM Settings WHERE Setting_id = ? ORDER BY Dept_ID, User_ID LIMIT 1", {settingId});
  // Tells whether a row exists, even when its value is empty and the fallback is returned.
  if (found) *found = r.ok && !r.empty();
  if (!r.ok || r.empty()) return fallback;
  const std::string v = r.rows[0][0].AsString();
  return v.empty() ? fallback : v;
}

bool SaveSettingText(db::Connection& conn, int settingId, const std::string& name, const std::string& value) {
  const auto r = conn.query("SELECT Dept_ID, User_ID, Setting_name FROM Settings WHERE Setting_id = ? "
                            "ORDER BY Dept_ID, User_ID LIMIT 1",
                            {settingId});
  if (!r.ok) return false;
  if (r.empty())
    return conn
        .exec("INSERT INTO Settings (Setting_id, Setting_name, Setting_value, Dept_ID, User_ID) VALUES (?, ?, ?, 0, 0)",
              {settingId, name, value})
        .ok;
  const auto& row = r.rows[0];
  const std::string storedName = row[2].AsString();
  // Dept_ID and User_ID keep the update to the row just read; other rows with this Setting_id stay
  // as they are.
  return conn
      .exec("UPDATE Settings SET Setting_value = ?, Setting_name = ? WHERE Setting_id = ? AND Dept_ID = ? AND "
            "User_ID = ?",
            {value, storedName.empty() ? name : storedName, settingId, row[0], row[1]})
      .ok;
}

}  // namespace schema
