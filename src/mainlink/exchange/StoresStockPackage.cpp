// The stores package and the stock package of one store.
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "foundation/settings/Options.h"
#include "mainlink/exchange/ChangeLogOrder.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "mainlink/exchange/NamedRecords.h"
#include "mainlink/exchange/PackageDb.h"
#include "mainlink/exchange/PackageTexts.h"
#include "mainlink/exchange/PackageXml.h"
#include "mainlink/exchange/StoreStockSwap.h"

#include <iterator>
#include <unordered_set>

using namespace exchange;

namespace {

using K = AttrKind;
using N = NullForm;

// One list serves both directions: the export selects and writes by it, and Stores_Data_Update
// reads by it after leaving some columns out. The first name is the XML attribute, the second the
// table column. A column added here is sent, and is also stored unless StoredStoreColumn turns it
// away.
const std::vector<Column>& StoreColumns() {
  static const std::vector<Column> columns = {
      {"Store_Id", "Store_id", K::Int, N::Required}, {"Store_name", "Store_name", K::Text},
      {"Store_namee", "Store_nameE", K::Text},        {"Address", "Address", K::Text, N::Omit, false, sys::TextLines::Many},
      {"Phone", "Phone", K::Text},                    {"Contact", "Contact", K::Text},
      {"Is_Main_store", "Is_Main_store", K::Flag, N::Required},
      {"Is_Expiry_store", "Is_Expiry_store", K::Flag, N::Required}};
  return columns;
}

// What the stores reader stores: everything but phone and contact.
bool StoredStoreColumn(const Column& c) {
  // The test is on the attribute name, letter case included, so renaming either attribute in
  // StoreColumns would make the reader start storing that column.
  return std::string_view(c.attr) != "Phone" && std::string_view(c.attr) != "Contact";
}

// The stock row after Store_Id, as it travels.
const std::vector<Column>& StockColumns() {
  // The import relies on this order twice. The first three columns are the row's key, used by
  // position to find duplicates, and the rows go to TakeStoreStock in this order, which has to
  // match SentStockColumns. A change here must be carried to both places.
  static const std::vector<Column> columns = {
      {"I", "Item_id", K::Text, N::Required}, {"B", "Batch_id", K::Int, N::Required},
      {"E", "Exp_date", K::Int, N::Required}, {"QI", "Qty_in", K::Money},
      {"QO", "Qty_out", K::Money},            {"QB", "Qty_book", K::Money}};
  return columns;
}

}  // namespace

// ---- stores ----

std::string TExpVoucher::Stores_Export_Rec_gen(Tx11AdoConnection& Conn) {
  ErrorMsg.clear();
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return {};
  const auto& columns = StoreColumns();
  const auto r = c->query("Select " + SelectList(columns) + " From Stores Order By Store_id");
  if (!r.ok) {
    ErrorMsg = r.error;
    return {};
  }
  // No stores gives an empty string with ErrorMsg left empty. A failure also returns an empty
  // string, so the caller tells the two apart by ErrorMsg.
  if (r.rows.empty()) return {};
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Stores");
  for (const auto& row : r.rows) {
    pugi::xml_node e = root.append_child("R");
    for (size_t i = 0; i < columns.size(); ++i) PutAttr(e, columns[i], row[i]);
  }
  return DocumentText(doc);
}

// The whole package is written inside one PackageTx, and commit is reached only after each row was
// read and written. Rows are matched on Store_id, and nothing here deletes, so a store the package
// does not name keeps its row.
bool TImportVoucher::Stores_Data_Update(Tx11AdoConnection& Conn, const std::string& XmlStr) {
  ErrorMsg.clear();
  std::string statement;
  auto failed = [&](const std::string& why) {
    ErrorMsg = why;
    LogLine("Stores_Data_Update (" + statement + ")Error:" + why);
    return false;
  };
  // The database's own words go to the log; the user reads what they mean for the package.
  auto refusedByDb = [&](const std::string& dbText) {
    LogLine("Stores_Data_Update (" + statement + ")Error:" + dbText);
    return failed(text::DatabaseRefused("Stores"));
  };
  pugi::xml_document doc;
  const Loaded loaded = LoadPackage(XmlStr, doc, ErrorMsg, "Stores");
  if (loaded == Loaded::Empty) return true;
  if (loaded == Loaded::Failed) return failed(ErrorMsg);
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return failed(ErrorMsg);
  std::vector<Column> stored;
  std::vector<std::string> names;
  // The lists stored, names and rules run in parallel: index i means the same column in each of
  // them and in the values of a row. They have to be built from the same filtered columns.
  for (const auto& col : StoreColumns())
    if (StoredStoreColumn(col)) {
      stored.push_back(col);
      names.push_back(col.column);
    }
  const std::vector<ColumnRule> rules = ColumnRules(*c, "Stores", stored);
  PackageTx tx(*c);
  if (!tx.begun()) return refusedByDb(tx.error());
  RowWriter w(*c, "Stores", names, {"Store_id"}, RowWriter::Mode::Upsert,
              [&](const std::string& s) { statement = s; });
  int n = 0;
  for (pugi::xml_node row : Elements(doc.document_element())) {
    ++n;
    db::Params values(stored.size());
    std::string why;
    for (size_t i = 0; i < stored.size(); ++i)
      if (!ReadColumn(row, stored[i], values[i], why, &rules[i])) return failed(text::InRow("Stores", n, why));
    if (!w.add(std::move(values))) {
      statement = w.statement();
      return refusedByDb(w.error());
    }
  }
  // Rows may still be waiting in the writer after the last add, so the flush has to come before
  // the commit, and its failure counts like that of any row.
  if (!w.flush()) {
    statement = w.statement();
    return refusedByDb(w.error());
  }
  if (!tx.commit()) return refusedByDb(tx.error());
  return true;
}

// ---- one store's stock ----

std::string TExpVoucher::ItemsStock_Export_Rec_gen(short Store_ID) {
  ErrorMsg.clear();
  Tx11AdoConnection* conn = SessionConn(ErrorMsg);
  if (!conn) return {};
  int position = 0;
  std::string xml = ItemsStock_Export_Rec_gen(*conn, Store_ID, position);
  // The position is kept in the session's setup data only when a package was made. After an empty
  // result or a failure the earlier position stays, since position would still be 0 here.
  if (!xml.empty()) {
    if (TUniMainModule* m = UniMainModule(); m && m->SetupData) m->SetupData->Items_Stock_Log_P_ID = position;
  }
  return xml;
}

// Reads the store's stock and the change number it stands at as one consistent pair. The order is
// fixed: hold the change numbers, read the rows together with the changes seen, number those
// changes, commit, then build the XML. P_ID is set only when a package is returned; on an empty
// result or an error it keeps the caller's value.
std::string TExpVoucher::ItemsStock_Export_Rec_gen(Tx11AdoConnection& Conn, short Store_ID, int& P_ID) {
  ErrorMsg.clear();
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return {};
  const auto& columns = StockColumns();
  std::string list;
  for (const auto& col : columns) list += std::string(", s.") + col.column;
  // The rows are read by one statement, which also says which stock changes it saw; those
  // are then numbered before any it did not see, so the position is the last change the
  // rows hold and every later change comes after it (ChangeLogOrder.h).
  const bool own = !c->inUnitOfWork();
  // A unit the caller had open is left for the caller to end; only one begun here is rolled back.
  auto failed = [&](const std::string& why) {
    ErrorMsg = why;
    if (own) c->rollback();
    return std::string();
  };
  if (!HoldChangeNumbers(*c, kStockLog, ErrorMsg)) return failed(ErrorMsg);
  const auto r = c->query("Select " + SeenExpression(*c, kStockLog) + " As Seen" + list +
                              " From Items_stock s Where s.Store_id = ? Order By s.Item_id, s.Batch_id, s.Exp_date",
                          {static_cast<int>(Store_ID)});
  if (!r.ok) return failed(r.error);
  if (r.rows.empty()) {
    if (own) c->commit();
    return {};
  }
  const SeenChanges seen{r.rows[0][0].AsString()};
  long long position = 0;
  if (!NumberCommittedChanges(*c, kStockLog, &seen, position, ErrorMsg)) return failed(ErrorMsg);
  // The commit comes before the XML is built, because the position may go out only once the
  // numbering behind it is stored.
  if (own && !c->commit()) return failed(c->lastError());
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("Items_stock");
  PutAttr(root, "Store_Id", static_cast<long long>(Store_ID));
  // Where this stock stood: the receiver takes nothing older than what it holds.
  PutAttr(root, "P_ID", position);
  for (const auto& row : r.rows) {
    pugi::xml_node e = root.append_child("R");
    PutAttr(e, "Store_Id", static_cast<long long>(Store_ID));
    // Column 0 of the result is Seen, so the stock columns start at 1: columns[0], the item, is
    // row[1].
    for (size_t i = 0; i < columns.size(); ++i) PutAttr(e, columns[i], row[i + 1]);
  }
  P_ID = static_cast<int>(position);
  return DocumentText(doc);
}

// Checks the whole package in memory, then hands it to TakeStoreStock, which does the writing.
// Besides ErrorMsg, a refusal for age fills Stale and a failed take fills TakeError; both are
// cleared at the start so that an earlier call's result is not read as this one's.
bool TImportVoucher::ItemsStock_Import_Rec_gen(Tx11AdoConnection& Conn, const std::string& XmlStr) {
  ErrorMsg.clear();
  Stale.reset();
  TakeError.reset();
  std::string statement;
  auto failed = [&](const std::string& why) {
    ErrorMsg = why;
    LogLine("ItemsStock_Import_Rec_gen (" + statement + ") error :" + why);
    return false;
  };
  // The database's own words go to the log; the user reads what they mean for the package.
  auto refusedByDb = [&](const std::string& dbText) {
    LogLine("ItemsStock_Import_Rec_gen (" + statement + ") error :" + dbText);
    return failed(text::DatabaseRefused("Items_stock"));
  };
  pugi::xml_document doc;
  const Loaded loaded = LoadPackage(XmlStr, doc, ErrorMsg, "Items_stock");
  if (loaded == Loaded::Empty) return true;
  if (loaded == Loaded::Failed) return failed(ErrorMsg);
  const auto rows = Elements(doc.document_element());
  if (rows.empty()) return true;  // no row names a store: nothing is replaced
  int64_t store = 0;
  std::string why;
  if (!ReadInt(rows.front(), "Store_Id", store, why)) return failed(text::InRow("Items_stock", 1, why));
  if (store <= 0) return failed(text::StoreNotAbove0(rows.front().attribute("Store_Id").value()));
  // A package without P_ID keeps made at 0, so it passes the age check only while the stock held
  // is at 0 too. With 120 held, 0 < 120 makes it stale.
  int64_t made = 0;
  if (doc.document_element().attribute("P_ID") && !ReadInt(doc.document_element(), "P_ID", made, why))
    return failed(why);
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return failed(ErrorMsg);
  if (!FitsDeclared(*c, "Items_stock", "Store_id", db::Value(static_cast<long long>(store)), why))
    return failed(text::InRow("Items_stock", 1, why));
  // Used for both age checks. The statement is cleared first because no SQL failed, and the log
  // line would otherwise name one.
  auto stale = [&](long long held) {
    Stale = TStale{store, made, held};
    statement.clear();
    return failed(text::StaleStock(store, made, held));
  };
  // The whole package is checked first, reading alone: one refused for anything it holds
  // changes nothing, and the database is written only once it is known good.
  const HeldPosition held = HeldStockPosition(*c, store);
  if (!held.ok) return refusedByDb(held.error);
  // An equal position is accepted, so the same package can be sent again: with 500 held, 500 goes
  // on and 499 is stale. This early check saves reading the rows; TakeStoreStock repeats it under
  // the lock.
  if (made < held.value) return stale(held.value);
  const auto& columns = StockColumns();
  const std::vector<ColumnRule> rules = ColumnRules(*c, "Items_stock", columns);
  std::vector<std::string> names = {"Store_id"};
  for (const auto& col : columns) names.push_back(col.column);
  NamedRecords named(*c, "Items_stock", names, true);
  std::unordered_set<std::string> keys;
  std::vector<db::Params> sent;
  sent.reserve(rows.size());
  int n = 0;
  for (pugi::xml_node row : rows) {
    ++n;
    // Every row goes to the store of the first row, whatever its own Store_Id says.
    db::Params values(columns.size() + 1);
    values[0] = db::Value(static_cast<long long>(store));
    for (size_t i = 0; i < columns.size(); ++i)
      if (!ReadColumn(row, columns[i], values[i + 1], why, &rules[i]))
        return failed(text::InRow("Items_stock", n, why));
    // Stock only of an item and a store this side has.
    if (const auto lacking = named.missing(values)) return failed(text::InRow("Items_stock", n, MissingRecordText(*lacking, false, true)));
    if (!named.ok()) return refusedByDb(named.error());
    // The key is made of the values as read, not of the raw attribute text. The separator keeps
    // different keys apart: item A with batch 12 and item A1 with batch 2 would both begin "A12"
    // without it.
    if (!keys.insert(values[1].AsString() + '\x1f' + values[2].AsString() + '\x1f' + values[3].AsString()).second)
      return failed(text::InRow("Items_stock", n,
                                text::StockRowTwice(values[1].AsString(), values[2].AsString(), values[3].AsString())));
    // The first value, Store_id, is dropped because TakeStoreStock gets the store on its own. The
    // values are moved out, so this has to stay after the key check that reads them.
    sent.emplace_back(std::make_move_iterator(values.begin() + 1), std::make_move_iterator(values.end()));
  }
  const StoreStockTake take = TakeStoreStock(*c, Conn, store, made, std::move(sent));
  // Stale can still come back here although the first check passed, when a newer package of the
  // store was taken in between. The position held is then the one found under the lock.
  switch (take.outcome) {
    case StoreStockTake::Outcome::Done: return true;
    case StoreStockTake::Outcome::Stale: return stale(take.held);
    case StoreStockTake::Outcome::Failed: break;
  }
  statement = take.statement;
  LogLine("ItemsStock_Import_Rec_gen (" + statement + ") error :" + take.dbText);
  // The user is told whether the store's stock is untouched or partly replaced, since the second
  // case needs another whole upload. The database's own words went to the log just before.
  TakeError = take.partly ? text::StockPartlyTakenPair(store) : text::StockNotTakenPair(store);
  return failed(text::Pick(*TakeError));
}
