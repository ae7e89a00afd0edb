#include "frame/documents/LineNames.h"

#include "platform/db/Connection.h"

namespace documents {

TLineNames ReadLineNames(db::Connection& c, const std::string& Item_id, int Unit_id) {
  // A line just started names nothing yet: nothing to ask.
  if (Item_id.empty() && Unit_id < 1) return {};
  const std::string first = c.dialect().limitClause(1);
  const auto r = c.query("SELECT (SELECT Name_a FROM Items WHERE Item_id = ?" + first +
                             "), (SELECT Name_e FROM Items WHERE Item_id = ?" + first +
                             "), (SELECT Name_a FROM LUnit WHERE Item_id = ?" + first +
                             "), (SELECT Name_e FROM LUnit WHERE Item_id = ?" + first + ")",
                         {Item_id, Item_id, Unit_id, Unit_id});
  TLineNames n;
  if (!r || r.empty()) return n;
  auto text = [&](std::size_t i) { return r.rows[0][i].isNull() ? std::string() : r.rows[0][i].AsString(); };
  n.ItemA = text(0);
  n.ItemE = text(1);
  n.UnitA = text(2);
  n.UnitE = text(3);
  return n;
}

}  // namespace documents
