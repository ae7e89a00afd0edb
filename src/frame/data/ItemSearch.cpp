#include "frame/data/ItemSearch.h"

#include "frame/data/SearchPattern.h"
#include "platform/db/Dialect.h"

namespace {

// The shortest text the trigram index answers.
constexpr int kIndexedLength = 3;

int CharacterCount(const std::string& text) {
  int n = 0;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

// An FTS5 query of the text as one phrase (inner quotes doubled) limited to the code and
// the name of the language: every character inside the quotes is taken as written.
std::string PhraseQuery(const std::string& text, const std::string& nameColumn) {
  std::string q = "{Item_id " + nameColumn + "} : \"";
  for (char c : text) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

}  // namespace

db::QueryResult ItemsContaining(db::Connection& Conn, const std::string& Text, bool Arabic,
                                const std::string& Criteria, int Limit) {
  if (Text.empty()) {
    db::QueryResult none;
    none.ok = true;
    none.columns = {"Item_id", "Name_a", "Name_e"};
    return none;
  }
  const db::Dialect& d = Conn.dialect();
  const bool sqlite = d.kind() == db::Kind::Sqlite;
  const std::string name = Arabic ? "Name_a" : "Name_e";
  std::string where;
  db::Params params;
  if (CharacterCount(Text) < kIndexedLength) {
    where = PrefixCriterion(d, name);
    params.emplace_back(PrefixPattern(Text));
  } else if (sqlite) {
    where = "rowid IN (SELECT rowid FROM Items_Search WHERE Items_Search MATCH ?)";
    params.emplace_back(PhraseQuery(Text, name));
  } else {
    const std::string pattern = "%" + PrefixPattern(Text);
    where = "(Item_id ILIKE ? ESCAPE '\\' OR " + name + " ILIKE ? ESCAPE '\\')";
    params.emplace_back(pattern);
    params.emplace_back(pattern);
  }
  if (!Criteria.empty()) where += " AND (" + Criteria + ")";
  const std::string order = sqlite ? name + " COLLATE NOCASE" : "lower(" + name + ")";
  return Conn.query("SELECT Item_id, Name_a, Name_e FROM Items WHERE " + where + " ORDER BY " + order + ", Item_id" +
                        d.limitClause(Limit),
                    params);
}
