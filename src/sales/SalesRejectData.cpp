/*
 * Reads what a sales return needs of its invoice and copies sold lines into the return's dataset,
 * over the session's connection. FindOpenInvoice turns a typed number into a store and customer,
 * and that store then keys ReadSoldLines and ReadInvoiceTotals. Rows of ReadSoldLines reach
 * CopySoldLine by position, so the SELECT's column order and the indexes there must change
 * together. A failed statement raises, so callers only test for empty results or row counts.
 */
#include "sales/SalesRejectData.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SqlOrFail.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/LineNames.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"

namespace salesreject {

namespace {

// Asked for on each call instead of being kept, so a session without an open database gets a
// message here and not a null dereference.
db::Connection& conn() {
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  return *c->Db();
}

}  // namespace

db::QueryResult QueryOrRaise(const std::string& sql, const db::Params& p) { return SessionRead(sql, p); }

// Zero changed rows is no error here. Callers compare the count: addSoldLineQty puts its limit in
// the WHERE clause and takes anything but 1 as a refusal.
long long ExecOrRaise(const std::string& sql, const db::Params& p) {
  auto r = conn().exec(sql, p);
  if (!r) RaiseDatabaseError(r.error, sql);
  return r.affected;
}

// The number is looked up across stores, and the lowest Store_id wins when several hold it.
// CheckHeader compares that store with the return's own.
TOpenInvoice FindOpenInvoice(int Trans_id) {
  TOpenInvoice inv;
  if (Trans_id <= 0) return inv;
  const auto r = QueryOrRaise(
      "SELECT Store_id, Cust_id FROM Trans_a WHERE Trans_type = 7 AND Trans_ID = ? AND Deleted = 0 AND "
      "COALESCE(Postponed, 0) = 0 ORDER BY Store_id",
      {Trans_id});
  if (r.empty()) return inv;
  inv.Found = true;
  inv.Store_id = static_cast<int>(r.rows[0][0].AsInteger());
  // A sale without a customer becomes -1, which postCustomer skips.
  inv.Cust_id = r.rows[0][1].isNull() ? -1 : static_cast<int>(r.rows[0][1].AsInteger());
  return inv;
}

// NetCost already has the line discount off: Price 50 with Disc_a 5 is read as 45. COALESCE keeps
// a null discount from making the whole price null.
db::QueryResult ReadSoldLines(int Store_id, int Trans_id, int Row_id) {
  const std::string sql =
      "SELECT Store_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Price - COALESCE(Disc_a, 0) AS NetCost, Qty, "
      "COALESCE(Bonus_Qty, 0), Row_id FROM Trans_b WHERE Store_id = ? AND Trans_type = 7 AND Trans_id = ? AND "
      "Deleted = 0";
  if (Row_id == 0) return QueryOrRaise(sql + " ORDER BY Row_id", {Store_id, Trans_id});
  return QueryOrRaise(sql + " AND Row_id = ?", {Store_id, Trans_id, Row_id});
}

// Return_id receives the sold line's Row_id (v[9]), the key by which CheckLine and addSoldLineQty
// find that line again. Qty_in is not set here; CheckLine derives it as Unit_qty x (Qty +
// Bonus_Qty).
void CopySoldLine(db::Dataset& l, const std::vector<db::Value>& v) {
  l.FieldByName("Return_id").setValue(v[9]);
  l.FieldByName("Store_id").setValue(v[0]);
  l.FieldByName("Item_id").setValue(v[1]);
  l.FieldByName("Batch_id").setValue(v[2]);
  l.FieldByName("Exp_date").setValue(v[3]);
  l.FieldByName("Unit_id").setValue(v[4]);
  l.FieldByName("Unit_qty").setAsCurrency(ValueMoney(v[5]));
  l.FieldByName("Price").setAsCurrency(ValueMoney(v[6]));
  l.FieldByName("Qty").setAsCurrency(ValueMoney(v[7]));
  l.FieldByName("Bonus_Qty").setAsCurrency(ValueMoney(v[8]));
}

TInvoiceTotals ReadInvoiceTotals(int Store_id, int Trans_id) {
  const auto r = QueryOrRaise(
      "SELECT Net_cost, Extra_cost, Disc_a FROM Trans_a WHERE Store_id = ? AND Trans_type = 7 AND Trans_ID = ?",
      {Store_id, Trans_id});
  if (r.empty()) return {};
  return {ValueMoney(r.rows[0][0]), ValueMoney(r.rows[0][1]), ValueMoney(r.rows[0][2])};
}

// Names are looked up as the fields are calculated, so the session's connection must still be open
// then. Gross leaves the bonus out: Qty 3, Bonus_Qty 1 and Price 45 show 135.
void AddLineNames(db::Dataset& lines) {
  for (const char* f : {"ItemNameA", "ItemNameE"}) lines.AddCalcField(f, db::FieldType::Text, 100);
  for (const char* f : {"UnitNameA", "UnitNameE"}) lines.AddCalcField(f, db::FieldType::Text, 50);
  lines.AddCalcField("Exp_datestr", db::FieldType::Text, 20);
  lines.AddCalcField("Gross", db::FieldType::Currency);
  lines.OnCalcFields = [](db::Dataset& l) {
    const documents::TLineNames n = documents::ShownLineNames(conn(), l);
    l.FieldByName("ItemNameA").setAsString(n.ItemA);
    l.FieldByName("ItemNameE").setAsString(n.ItemE);
    l.FieldByName("UnitNameA").setAsString(n.UnitA);
    l.FieldByName("UnitNameE").setAsString(n.UnitE);
    const int exp = FieldInt(l.FieldByName("Exp_date"));
    // An expiry of 0 means none and shows blank.
    l.FieldByName("Exp_datestr").setAsString(exp == 0 ? std::string() : SessionDateText(exp));
    l.FieldByName("Gross").setAsCurrency(FieldMoney(l.FieldByName("Qty")).mul(FieldMoney(l.FieldByName("Price"))));
  };
}

// Joins number, code and name. Only a negative number means no customer; 0 is still looked up,
// unlike in StoreCaption.
std::string CustomerCaption(int Cust_id) {
  if (Cust_id < 0) return {};
  const auto r = ReadOrFail(conn(), "SELECT Cust_Code, Cust_name, Cust_nameE FROM Customers WHERE Cust_id = ?", {Cust_id});
  if (r.empty()) return {};
  return std::to_string(Cust_id) + "  " + r.rows[0][0].AsString() + "  " +
         LangText(r.rows[0][1].AsString(), r.rows[0][2].AsString());
}

std::string StoreCaption(int Store_id) {
  if (Store_id <= 0) return {};
  const auto r = ReadOrFail(conn(), "SELECT Store_name, Store_nameE FROM Stores WHERE Store_id = ?", {Store_id});
  if (r.empty()) return {};
  return std::to_string(Store_id) + "  " + LangText(r.rows[0][0].AsString(), r.rows[0][1].AsString());
}

}  // namespace salesreject
