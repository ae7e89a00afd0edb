#include "foundation/ado/NextKey.h"

#include <cstddef>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

size_t runStart(std::string_view k) {
  size_t i = k.size();
  while (i > 0 && isDigit(k[i - 1])) --i;
  return i;
}

// Compares the numeric values of two digit runs of any length: -1, 0, 1.
int compareRuns(std::string_view a, std::string_view b) {
  while (!a.empty() && a.front() == '0') a.remove_prefix(1);
  while (!b.empty() && b.front() == '0') b.remove_prefix(1);
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  int c = a.compare(b);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

}  // namespace

std::string NextTextKey(std::string_view key) {
  size_t start = runStart(key);
  if (start == key.size()) return std::string(key) + "1";
  std::string out(key);
  size_t i = out.size();
  while (i > start) {
    --i;
    if (out[i] != '9') {
      ++out[i];
      return out;
    }
    out[i] = '0';
  }
  // Every digit was 9: the run grows by one digit. One character goes in, not a text of
  // length 1, whose in-place copy GCC 12 misreads as overlapping (-Wrestrict).
  out.insert(out.begin() + static_cast<std::ptrdiff_t>(start), '1');
  return out;
}

std::string GreatestTextKey(const std::vector<std::string>& keys) {
  const std::string* best = nullptr;
  for (const auto& k : keys) {
    if (!best) {
      best = &k;
      continue;
    }
    std::string_view a(k), b(*best);
    size_t sa = runStart(a), sb = runStart(b);
    bool da = sa < a.size(), db = sb < b.size();
    int c;
    if (da != db)
      c = da ? 1 : -1;
    else if (da)
      c = compareRuns(a.substr(sa), b.substr(sb));
    else
      c = 0;
    if (c == 0) c = a.compare(b) > 0 ? 1 : -1;
    if (c > 0) best = &k;
  }
  return best ? *best : std::string();
}
