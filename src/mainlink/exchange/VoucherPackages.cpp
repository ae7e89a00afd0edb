// The document packages: a branch's lacking request, stock vouchers and transfers, and
// the generic package of any query.
#include <algorithm>
#include <tuple>

#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/session/SecUserInfo.h"
#include "foundation/session/UniMainModule.h"
#include "mainlink/exchange/ExpVoucher.h"
#include "mainlink/exchange/ImportVoucher.h"
#include "mainlink/exchange/NamedRecords.h"
#include "mainlink/exchange/PackageDb.h"
#include "mainlink/exchange/PackageTexts.h"
#include "mainlink/exchange/PackageXml.h"

using namespace exchange;

namespace {

using K = AttrKind;
using N = NullForm;

// Used for both the export from Purchase_b and the import into Rec_Lack_item_B, so each column
// named here has to exist in both tables.
const std::vector<Column>& LackingLineColumns() {
  static const std::vector<Column> columns = {
      {"Row_id", "Row_id", K::Int, N::Required},
      {"Item_id", "Item_id", K::Text, N::Required},
      {"Qty", "Qty", K::Money},
      {"Unit_id", "Unit_id", K::Int, N::Required},
      {"Unit_qty", "Unit_qty", K::Money},
      {"CurrentItemQty", "CurrentItemQty", K::Money, N::Required, true},
      {"LastMonthSoldItemQty", "LastMonthSoldItemQty", K::Money, N::Required, true}};
  return columns;
}

// ReadVouchers picks values out by their place in this list: 1 item, 2 batch, 3 expiry, 4
// quantity, 5 unit, 6 unit quantity. Moving a column means changing those indexes; a new one is
// best added at the end, where the extra columns shift by themselves.
const std::vector<Column>& VoucherLineColumns() {
  static const std::vector<Column> columns = {
      {"Row_id", "Row_id", K::Int, N::Required},     {"Item_id", "Item_id", K::Text, N::Required},
      {"Batch_ID", "Batch_id", K::Int, N::Required}, {"Exp_Date", "Exp_date", K::Int, N::Required},
      {"Qty", "Qty", K::Money, N::Required},         {"Unit_id", "Unit_id", K::Int, N::Required},
      {"Unit_qty", "Unit_qty", K::Money, N::Required}, {"Cost", "Cost", K::Money},
      {"Price", "Price", K::Money}};
  return columns;
}

std::vector<std::string> ColumnNames(const std::vector<Column>& columns) {
  std::vector<std::string> names;
  for (const auto& c : columns) names.push_back(c.column);
  return names;
}

// Strips spaces, tabs and line ends from both ends and keeps those inside: "  a b " has b = 2 and
// e = 4, giving three characters, "a b". Text of nothing but such characters gives an empty
// string, which the generic package uses to tell that a query was not given.
std::string Trimmed(std::string s) {
  const size_t b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  const size_t e = s.find_last_not_of(" \t\r\n");
  return s.substr(b, e - b + 1);
}

// ---- vouchers, writer ----

std::string WriteVouchers(Tx11AdoConnection& Conn, int type, int store, int toStore, int number, bool withType,
                          std::string& error) {
  db::Connection* c = OpenDb(Conn, error);
  if (!c) return {};
  std::string sql =
      "Select Trans_ID, Trans_date, Remarks From Trans_a "
      "Where Trans_type = ? And Posted = 0 And Deleted = 0 And Store_id = ?";
  db::Params params = {type, store};
  // Number 0 asks for every voucher of the type and store that is neither posted nor deleted. Each
  // condition is added together with its parameter, so the parameters stay in the order of the
  // question marks.
  if (number != 0) {
    sql += " And Trans_ID = ?";
    params.emplace_back(number);
  }
  // Only type 4 is narrowed to one target store. For other types toStore does not filter, yet it
  // is still written as ToStock below.
  if (type == 4) {
    sql += " And TStore_id = ?";
    params.emplace_back(toStore);
  }
  const auto headers = c->query(sql + " Order By Trans_ID", params);
  if (!headers.ok) {
    error = headers.error;
    return {};
  }
  // Nothing to send is an empty string with error untouched, which is how the caller tells it from
  // a failure.
  if (headers.rows.empty()) return {};
  const auto& columns = VoucherLineColumns();
  const std::string lineSql = "Select " + SelectList(columns) +
                              " From Trans_b Where Trans_id = ? And Trans_type = ? And Store_id = ? And Deleted = 0"
                              " Order By Row_id";
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("ItemTransfer");
  for (const auto& h : headers.rows) {
    pugi::xml_node t = root.append_child("Transfer");
    PutAttr(t, "FromStock", static_cast<long long>(store));
    PutAttr(t, "ToStock", static_cast<long long>(toStore));
    if (withType) PutAttr(t, "Trans_type", static_cast<long long>(type));
    PutAttr(t, Column{"trans_date", "Trans_date", K::Int}, h[1]);
    PutAttr(t, Column{"Remarks", "Remarks", K::Text}, h[2]);
    PutAttr(t, Column{"Trans_Id", "Trans_ID", K::Int}, h[0]);
    // The lines are read by one query for each header. A voucher without lines still travels, as a
    // Transfer with no R under it; a failed read drops the whole package, not just this voucher.
    const auto lines = c->query(lineSql, {h[0], type, store});
    if (!lines.ok) {
      error = lines.error;
      return {};
    }
    for (const auto& l : lines.rows) {
      pugi::xml_node r = t.append_child("R");
      for (size_t i = 0; i < columns.size(); ++i) PutAttr(r, columns[i], l[i]);
    }
  }
  return DocumentText(doc);
}

// ---- vouchers, reader ----

// One line's stock movement, posted after every line is stored.
struct Movement {
  long long store;
  std::string item;
  long long batch, exp, unit;
  Currency unitQty, qty;
  int date;
  // The tuple holds references into the movement, so it is good only while that movement lives and
  // must not be stored. Its order, store, item, batch, then expiry, is the order in which stock
  // rows are taken.
  auto key() const { return std::tie(store, item, batch, exp); }
};

// What differs between the two public imports, so that ReadVouchers can serve both. It keeps a
// reference to the connection and pointers to the stock and the log name, so those must outlive
// the call.
struct VoucherImport {
  Tx11AdoConnection& conn;
  TTStock* stock;  // null: no stock movement
  int user;
  int type;
  bool transfer;  // the header keeps the target store
  const char* logName;
};

// Stores each Transfer as a new voucher with its lines, then posts the stock movements, all in one
// PackageTx. Movements are only gathered while lines are read, so stock rows are touched late and
// in sorted order. An error at any point returns before the commit and leaves IdList as the caller
// gave it.
bool ReadVouchers(const VoucherImport& in, const std::string& XmlStr, std::string& IdList, std::string& ErrorMsg) {
  std::string statement;
  auto failed = [&](const std::string& why) {
    ErrorMsg = why;
    LogLine(std::string(in.logName) + "(" + statement + ") Error :" + why);
    return false;
  };
  // The database's own words go to the log; the user reads what they mean for the package.
  auto refusedByDb = [&](const std::string& dbText) {
    LogLine(std::string(in.logName) + "(" + statement + ") Error :" + dbText);
    return failed(text::DatabaseRefused("Trans_b"));
  };
  pugi::xml_document doc;
  const Loaded loaded = LoadPackage(XmlStr, doc, ErrorMsg);
  if (loaded == Loaded::Empty) return true;
  if (loaded == Loaded::Failed) return failed(ErrorMsg);
  db::Connection* c = OpenDb(in.conn, ErrorMsg);
  if (!c) return failed(ErrorMsg);
  PackageTx tx(*c);
  if (!tx.begun()) return refusedByDb(tx.error());
  const auto& columns = VoucherLineColumns();
  const std::vector<ColumnRule> rules = ColumnRules(*c, "Trans_b", columns);
  NamedRecords namedLines(*c, "Trans_b", ColumnNames(columns), true);
  std::vector<std::string> lineNames = ColumnNames(columns);
  // These five follow the line columns and are filled by position further down, from values[k] to
  // values[k + 4]; the two orders have to agree.
  for (const char* extra : {"Trans_id", "Trans_type", "Store_id", "Trans_date", "Qty_in"}) lineNames.push_back(extra);
  std::vector<Movement> moves;
  // The numbers are gathered in a copy that starts with what the caller passed, so new ones are
  // added to an existing list.
  std::string ids = IdList;
  std::string why;
  int docNo = 0;
  for (pugi::xml_node t : Elements(doc.document_element())) {
    ++docNo;
    int64_t from = 0, to = 0, date = 0, sent = 0;
    if (!ReadInt(t, "FromStock", from, why) || (in.transfer && !ReadInt(t, "ToStock", to, why)) ||
        !ReadInt(t, "trans_date", date, why) || !ReadInt(t, "Trans_Id", sent, why))
      return failed(text::InRow("ItemTransfer", docNo, why));
    // The upper limit is tested before the casts, since a larger value would be cut to another
    // number and might pass as a date. Hijri dates are refused even when valid.
    if (date > INT32_MAX || !IsValidDateInt(static_cast<int>(date)) || IsHijriDateInt(static_cast<int>(date)))
      return failed(text::InRow("ItemTransfer", docNo, text::BadValue("Transfer", "trans_date", std::to_string(date))));
    if (!FitsDeclared(*c, "Trans_a", "Store_id", db::Value(static_cast<long long>(from)), why) ||
        (in.transfer && !FitsDeclared(*c, "Trans_a", "TStore_id", db::Value(static_cast<long long>(to)), why)))
      return failed(text::InRow("ItemTransfer", docNo, why));
    {
      // Checks the stores named by the header before anything is inserted for it. A voucher that
      // is not a transfer has no target store, so a null takes that place and the values still
      // match the two column names.
      NamedRecords stores(*c, "Trans_a", {"Store_id", "TStore_id"}, false);
      if (const auto lacking = stores.missing({from, in.transfer ? db::Value(static_cast<long long>(to)) : db::Value()}))
        return failed(text::InRow("ItemTransfer", docNo, MissingRecordText(*lacking, false)));
    }
    // The voucher gets a number of this side, counted within its type across all stores; the
    // sender's number is not reused. It is asked for anew for each voucher, after the previous
    // header was inserted, so that one is already there to be counted.
    const db::Value next = in.conn.GetNextID("Trans_a", "Trans_ID", "Trans_type = ?", {in.type});
    if (next.isNull()) return failed(text::NoNumber() + " " + in.conn.ErrorMessage);
    const long long number = next.AsInteger();
    // A transfer keeps its target store.
    const std::string head =
        in.transfer
            ? "Insert Into Trans_a (Trans_ID, Trans_type, Store_id, Trans_date, User_id, TStore_id) Values (?, ?, ?, ?, ?, ?)"
            : "Insert Into Trans_a (Trans_ID, Trans_type, Store_id, Trans_date, User_id) Values (?, ?, ?, ?, ?)";
    db::Params headValues = {number, in.type, from, date, in.user};
    // The target store comes last among the values because TStore_id is last in the transfer form
    // of the Insert.
    if (in.transfer) headValues.emplace_back(static_cast<long long>(to));
    statement = RenderStatement(head, headValues);
    const auto r = c->exec(head, headValues);
    if (!r.ok) return refusedByDb(r.error);
    // The list carries the sender's own numbers, not the new ones. Vouchers 12 and 15 added to an
    // empty list give "12, 15".
    ids += (ids.empty() ? "" : ", ") + std::to_string(sent);
    // Each voucher has its own writer, flushed before the next header is inserted, so its lines
    // follow their header and a failure is met while that voucher is still the current one.
    RowWriter lines(*c, "Trans_b", lineNames, {}, RowWriter::Mode::Insert,
                    [&](const std::string& s) { statement = s; });
    int n = 0;
    for (pugi::xml_node l : Elements(t)) {
      ++n;
      db::Params values(lineNames.size());
      for (size_t i = 0; i < columns.size(); ++i)
        if (!ReadColumn(l, columns[i], values[i], why, &rules[i]))
          return failed(text::InVoucherLine(sent, n, why));
      if (const auto lacking = namedLines.missing(values))
        return failed(text::InVoucherLine(sent, n, MissingRecordText(*lacking, false)));
      if (!namedLines.ok()) return refusedByDb(namedLines.error());
      const Currency qty = values[4].AsCurrency(), unitQty = values[6].AsCurrency();
      // A zero or negative unit quantity is refused because it multiplies the quantity: zero would
      // turn any line into no stock at all, and a negative one would reverse its sign.
      if (unitQty <= Currency{})
        return failed(text::InVoucherLine(sent, n, text::BadValue("R", "Unit_qty", l.attribute("Unit_qty").value())));
      // The quantity in base units: 3 cartons of 12 give 36. This is the figure that goes to
      // Qty_in and to the stock, not the 3.
      const Currency base = qty.mul(unitQty);
      const size_t k = columns.size();
      values[k] = db::Value(number);
      values[k + 1] = db::Value(in.type);
      values[k + 2] = db::Value(static_cast<long long>(from));
      values[k + 3] = db::Value(static_cast<long long>(date));
      // Qty_in says what entered the stock, so it is zero when this import moves none.
      values[k + 4] = db::Value(in.stock ? base : Currency{});
      if (in.stock)
        moves.push_back({from, values[1].AsString(), values[2].AsInteger(), values[3].AsInteger(),
                         values[5].AsInteger(), unitQty, base, static_cast<int>(date)});
      // The values are given away here, so whatever the movement needs was copied out of them just
      // above.
      if (!lines.add(std::move(values))) {
        statement = lines.statement();
        return refusedByDb(lines.error());
      }
    }
    if (!lines.flush()) {
      statement = lines.statement();
      return refusedByDb(lines.error());
    }
  }
  // Stock rows are taken in one order by every import and document, so two never wait
  // for each other in a circle.
  std::stable_sort(moves.begin(), moves.end(), [](const Movement& a, const Movement& b) { return a.key() < b.key(); });
  // By now all headers and lines are written, but nothing is committed, so a refused movement
  // still stops the whole package.
  for (const Movement& m : moves) {
    const std::string store = std::to_string(m.store);
    statement = "DoAddToStock(" + store + ", " + m.item + ", " + std::to_string(m.batch) + ", " +
                std::to_string(m.exp) + ", " + m.qty.toString() + ")";
    if (!in.stock->DoAddToStock(store, m.item, static_cast<int>(m.batch), static_cast<int>(m.exp),
                                static_cast<int>(m.unit), m.unitQty, m.qty, Currency{}))
      return failed(text::StockRefused(m.item, in.stock->ErrorMsg));
    // The ledger is kept by year and month, cut from the date number: 20240315 / 10000 is 2024,
    // and 20240315 % 10000 / 100 is 3. The same base quantity goes to the stock and to the ledger,
    // so the two stay in step.
    if (!in.stock->DoUpdateItemLedger(store, m.item, m.date / 10000, m.date % 10000 / 100, m.qty, Currency{}))
      return failed(text::StockRefused(m.item, in.stock->ErrorMsg));
  }
  if (!tx.commit()) return refusedByDb(tx.error());
  // The caller's list changes only after the commit, so it never names vouchers that were not
  // stored.
  IdList = ids;
  return true;
}

// The session's user, or 0 when no one is logged in.
int SessionUser() {
  TUniMainModule* m = UniMainModule();
  return m && m->UserInfo ? m->UserInfo->User_ID : 0;
}

}  // namespace

// ---- lacking request ----

std::string TExpVoucher::ItemLacking_Export_Rec_Gen(short Store_ID, short Trans_type, int Trans_Id, int Transdate,
                                                    short UserId, int /*vendorId*/) {
  ErrorMsg.clear();
  Tx11AdoConnection* conn = SessionConn(ErrorMsg);
  if (!conn) return {};
  return ItemLacking_Export_Rec_Gen(*conn, Store_ID, Trans_type, Trans_Id, Transdate, UserId);
}

// Writes one request as a header element followed by its lines as siblings under the same root;
// ItemLacking_Import_Rec depends on the header being first. The date and user come from the
// arguments, and only the lines and the user's name are read from the database. A request without
// lines gives an empty string and no error.
std::string TExpVoucher::ItemLacking_Export_Rec_Gen(Tx11AdoConnection& Conn, short Store_ID, short Trans_type,
                                                    int Trans_Id, int Transdate, short UserId) {
  ErrorMsg.clear();
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return {};
  const auto& columns = LackingLineColumns();
  const auto lines = c->query("Select " + SelectList(columns) +
                                  " From Purchase_b Where Trans_id = ? And Trans_Type = ? And Store_id = ? Order By Row_id",
                              {Trans_Id, static_cast<int>(Trans_type), static_cast<int>(Store_ID)});
  if (!lines.ok) {
    ErrorMsg = lines.error;
    return {};
  }
  if (lines.rows.empty()) return {};
  const auto user = c->query("Select User_name From secUsers Where User_id = ?", {static_cast<int>(UserId)});
  if (!user.ok) {
    ErrorMsg = user.error;
    return {};
  }
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("LackingRequest");
  pugi::xml_node head = root.append_child("ItemLacking");
  // A user id that is not found does not stop the export; the name is sent empty.
  PutAttr(head, "UserName", user.rows.empty() ? std::string() : user.rows[0][0].AsString());
  PutAttr(head, "StoreId", static_cast<long long>(Store_ID));
  PutAttr(head, "Trans_type", static_cast<long long>(Trans_type));
  PutAttr(head, "Trans_Id", static_cast<long long>(Trans_Id));
  PutAttr(head, "Trans_date", static_cast<long long>(Transdate));
  for (const auto& l : lines.rows) {
    pugi::xml_node r = root.append_child("R");
    for (size_t i = 0; i < columns.size(); ++i) PutAttr(r, columns[i], l[i]);
  }
  return DocumentText(doc);
}

// Stores a received request once. The header's values are checked before the unit is opened;
// inside it the key is locked, an earlier copy is looked for, and the header and lines are
// inserted, in that order. The same request sent again is refused with a message, not quietly
// accepted.
bool TImportVoucher::ItemLacking_Import_Rec(Tx11AdoConnection& Conn, const std::string& XmlStr, short CurUser_ID) {
  ErrorMsg.clear();
  std::string statement;
  auto failed = [&](const std::string& why) {
    ErrorMsg = why;
    LogLine("ItemLacking_Import Error (" + statement + "):" + why);
    return false;
  };
  // The database's own words go to the log; the user reads what they mean for the package.
  auto refusedByDb = [&](const std::string& dbText) {
    LogLine("ItemLacking_Import Error (" + statement + "):" + dbText);
    return failed(text::DatabaseRefused("Rec_Lack_item_B"));
  };
  pugi::xml_document doc;
  const Loaded loaded = LoadPackage(XmlStr, doc, ErrorMsg, "LackingRequest");
  if (loaded == Loaded::Empty) return true;
  if (loaded == Loaded::Failed) return failed(ErrorMsg);
  const auto children = Elements(doc.document_element());
  // A package with no elements at all is an error here, unlike an empty package, because the first
  // element has to be the header.
  if (children.empty()) return failed(text::NoDocument());
  int64_t store = 0, number = 0, date = 0;
  std::string why;
  if (!ReadInt(children[0], "StoreId", store, why) || !ReadInt(children[0], "Trans_Id", number, why) ||
      !ReadInt(children[0], "Trans_date", date, why))
    return failed(why);
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return failed(ErrorMsg);
  // The three header values are tried against their declared columns, so one that does not fit is
  // reported as a fault of the package, before a unit is opened.
  for (const auto& [column, value] : {std::pair<const char*, int64_t>{"Store_id", store}, {"Trans_id", number}, {"Trans_Date", date}})
    if (!FitsDeclared(*c, "Rec_Lack_item_A", column, db::Value(static_cast<long long>(value)), why))
      return failed(text::InRow("ItemLacking", 1, why));
  PackageTx tx(*c);
  if (!tx.begun()) return refusedByDb(tx.error());
  // Requests are received one at a time, so the same request sent twice at once is still
  // stored once.
  if (!c->lockNextKey("Rec_Lack_item_A", "Trans_id")) return refusedByDb(c->lastError());
  // A request is known by the pair of store and number, so two stores may both send number 7. The
  // count is read after the lock; read before it, two copies arriving together could both find 0.
  const auto seen = c->query("Select Count(*) From Rec_Lack_item_A Where Store_id = ? And Trans_id = ?", {store, number});
  if (!seen.ok) return refusedByDb(seen.error);
  if (seen.scalar().AsInteger() > 0)
    return failed(text::RequestReceived(static_cast<int>(store), static_cast<int>(number)));
  const std::string head = "Insert Into Rec_Lack_item_A (Store_id, Trans_id, Trans_Date, User_Id) Values (?, ?, ?, ?)";
  const db::Params headValues = {store, number, date, static_cast<int>(CurUser_ID)};
  statement = RenderStatement(head, headValues);
  if (const auto r = c->exec(head, headValues); !r.ok) return refusedByDb(r.error);
  const auto& columns = LackingLineColumns();
  const std::vector<ColumnRule> rules = ColumnRules(*c, "Rec_Lack_item_B", columns);
  std::vector<std::string> names = {"Store_id", "Trans_id"};
  for (const auto& col : columns) names.push_back(col.column);
  NamedRecords named(*c, "Rec_Lack_item_B", names, true);
  RowWriter w(*c, "Rec_Lack_item_B", names, {}, RowWriter::Mode::Insert, [&](const std::string& s) { statement = s; });
  // Element 0 is the header, so the lines start at 1, and n is also the row number used in
  // messages. A request with only a header is stored without lines.
  for (size_t n = 1; n < children.size(); ++n) {
    db::Params values(names.size());
    values[0] = db::Value(static_cast<long long>(store));
    values[1] = db::Value(static_cast<long long>(number));
    // The first two values are the store and number from the header, so the line's columns start
    // at 2.
    for (size_t i = 0; i < columns.size(); ++i)
      if (!ReadColumn(children[n], columns[i], values[i + 2], why, &rules[i]))
        return failed(text::InRow("LackingRequest", static_cast<int>(n), why));
    if (const auto lacking = named.missing(values))
      return failed(text::InRow("LackingRequest", static_cast<int>(n), MissingRecordText(*lacking, false, true)));
    if (!named.ok()) return refusedByDb(named.error());
    if (!w.add(std::move(values))) {
      statement = w.statement();
      return refusedByDb(w.error());
    }
  }
  if (!w.flush()) {
    statement = w.statement();
    return refusedByDb(w.error());
  }
  if (!tx.commit()) return refusedByDb(tx.error());
  return true;
}

// ---- stock vouchers and transfers ----

std::string TExpVoucher::Trans_Export_Rec_gen(short Trans_type, short Store_ID, short ToStore_Id, int Trans_Id) {
  ErrorMsg.clear();
  Tx11AdoConnection* conn = SessionConn(ErrorMsg);
  if (!conn) return {};
  return Trans_Export_Rec_gen(*conn, Trans_type, Store_ID, ToStore_Id, Trans_Id);
}

std::string TExpVoucher::Trans_Export_Rec_gen(Tx11AdoConnection& Conn, short Trans_type, short Store_ID,
                                              short ToStore_Id, int Trans_Id) {
  // Any type may be asked for, and it is written into the package as Trans_type.
  ErrorMsg.clear();
  return WriteVouchers(Conn, Trans_type, Store_ID, ToStore_Id, Trans_Id, true, ErrorMsg);
}

std::string TExpVoucher::ItemTransfer_Export_Rec_gen(short ToStore_Id, short FromStor_ID, int Trans_Id) {
  ErrorMsg.clear();
  Tx11AdoConnection* conn = SessionConn(ErrorMsg);
  if (!conn) return {};
  return ItemTransfer_Export_Rec_gen(*conn, ToStore_Id, FromStor_ID, Trans_Id);
}

std::string TExpVoucher::ItemTransfer_Export_Rec_gen(Tx11AdoConnection& Conn, short ToStore_Id, short FromStor_ID,
                                                     int Trans_Id) {
  ErrorMsg.clear();
  // The type is fixed at 4, the transfer, and is left out of the package; the receiver names it
  // when calling ItemTransfer_Import_Rec. The stores are handed over as from, then to, the reverse
  // of this method's own parameters.
  return WriteVouchers(Conn, 4, FromStor_ID, ToStore_Id, Trans_Id, false, ErrorMsg);
}

bool TImportVoucher::Trans_Import_Rec(short Trans_type, const std::string& XmlStr, std::string& IdList,
                                      bool AddToStock) {
  ErrorMsg.clear();
  TUniMainModule* m = UniMainModule();
  // This form takes its stock object, and through it the connection, from the session, so it
  // cannot run where the session has none.
  if (!m || !m->StockAdm) {
    ErrorMsg = text::NoConnection();
    LogLine("Trans_Import_Rec() Error :" + ErrorMsg);
    return false;
  }
  return Trans_Import_Rec(*m->StockAdm, SessionUser(), Trans_type, XmlStr, IdList, AddToStock);
}

bool TImportVoucher::Trans_Import_Rec(TTStock& Stock, int User_id, short Trans_type, const std::string& XmlStr,
                                      std::string& IdList, bool AddToStock) {
  ErrorMsg.clear();
  // Leaving AddToStock off passes no stock object, which is what stops the movements and sets
  // Qty_in to zero. Type 4 alone reads and stores the target store. The connection is the stock
  // object's own, so that vouchers and movements share one unit.
  const VoucherImport in{Stock.DBStockCon, AddToStock ? &Stock : nullptr, User_id, Trans_type, Trans_type == 4,
                         "Trans_Import_Rec"};
  return ReadVouchers(in, XmlStr, IdList, ErrorMsg);
}

bool TImportVoucher::ItemTransfer_Import_Rec(Tx11AdoConnection& Conn, const std::string& XmlStr, std::string& IdList,
                                             const std::string& Trans_type) {
  ErrorMsg.clear();
  const auto type = ParseInt(Trans_type);
  // The type arrives as text and has to be a whole number from 1 to 32767, the range a short
  // holds, as in the other import: "4" passes, "0" and "40000" are refused.
  if (!type || *type <= 0 || *type > 32767) {
    ErrorMsg = text::BadValue("ItemTransfer", "Trans_type", Trans_type);
    LogLine("ItemTransfer_Import_Rec() Error :" + ErrorMsg);
    return false;
  }
  const int user = SessionUser();
  // Received transfers never move stock here, and the target store is required whatever the type.
  // With no one logged in the vouchers are stored under user 1.
  const VoucherImport in{Conn, nullptr, user != 0 ? user : 1, static_cast<int>(*type), true,
                         "ItemTransfer_Import_Rec"};
  return ReadVouchers(in, XmlStr, IdList, ErrorMsg);
}

// ---- generic package ----

std::string TExpVoucher::General_Export_Rec_gen(const std::string& XMlTitle, const std::string& SQL,
                                                const std::string& SQLDetails, const std::string& Vendors,
                                                const std::string& Customers, const std::string& Items,
                                                const std::string& Stores) {
  ErrorMsg.clear();
  Tx11AdoConnection* conn = SessionConn(ErrorMsg);
  if (!conn) return {};
  return General_Export_Rec_gen(*conn, XMlTitle, SQL, SQLDetails, Vendors, Customers, Items, Stores);
}

// Builds a package from the caller's queries: first the optional lists, then one M for each row of
// the main query. The main query runs first, and when it finds nothing the result is empty and no
// other query is run. A failure in any of them returns an empty string with ErrorMsg set.
std::string TExpVoucher::General_Export_Rec_gen(Tx11AdoConnection& Conn, const std::string& XMlTitle,
                                                const std::string& SQL, const std::string& SQLDetails,
                                                const std::string& Vendors, const std::string& Customers,
                                                const std::string& Items, const std::string& Stores) {
  ErrorMsg.clear();
  db::Connection* c = OpenDb(Conn, ErrorMsg);
  if (!c) return {};
  auto rowsOf = [&](const std::string& sql, db::QueryResult& out) {
    out = c->query(sql);
    if (!out.ok) ErrorMsg = out.error;
    return out.ok;
  };
  // The query's own column names become the attribute names, so a query has to name its columns in
  // a form XML accepts. Every value is written as trimmed text, with no typing by column as in the
  // other packages.
  auto addRows = [](pugi::xml_node parent, const char* name, const db::QueryResult& q) {
    for (const auto& row : q.rows) {
      pugi::xml_node e = parent.append_child(name);
      for (size_t i = 0; i < q.columns.size(); ++i) PutAttr(e, q.columns[i].c_str(), Trimmed(row[i].AsString()));
    }
  };
  db::QueryResult main;
  if (!rowsOf(SQL, main)) return {};
  if (main.rows.empty()) return {};
  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child(("U_" + XMlTitle).c_str());
  // The lists are written in this order, which differs from the order of the parameters.
  const std::pair<const char*, const std::string*> sections[] = {
      {"Vendors", &Vendors}, {"Stores", &Stores}, {"Items", &Items}, {"Customers", &Customers}};
  for (const auto& [name, sql] : sections) {
    if (Trimmed(*sql).empty()) continue;
    db::QueryResult q;
    if (!rowsOf(*sql, q)) return {};
    // A query that was given but finds no rows still leaves its empty element, while one not given
    // leaves none.
    addRows(root.append_child(name), "R", q);
  }
  db::QueryResult details;
  const bool withDetails = !Trimmed(SQLDetails).empty();
  // The details are read once, before the loop, and do not depend on the main row: with 3 main
  // rows and 2 detail rows, each M carries the same 2.
  if (withDetails && !rowsOf(SQLDetails, details)) return {};
  // A result of a single row, refilled for each main row, so that addRows can write one M at a
  // time; it needs the column names to name the attributes.
  db::QueryResult one;
  one.columns = main.columns;
  for (const auto& row : main.rows) {
    one.rows = {row};
    pugi::xml_node m = root;
    addRows(m, "M", one);
    // The last child of the root is the M just added, so the details land under it. This holds
    // only while nothing else is appended to the root in between.
    if (withDetails) addRows(m.last_child(), "R", details);
  }
  return DocumentText(doc);
}
