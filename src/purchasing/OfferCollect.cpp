// The offer collection screen: collecting offers, removing the dearer quotations and
// generating the purchase orders.
#include "purchasing/OfferCollect.h"

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/DocumentOpeners.h"
#include "frame/forms/FormSetup.h"
#include "frame/mainform/UniFormSelectStore.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "purchasing/OfferLineShares.h"
#include "purchasing/PurchaseItemLines.h"
#include "purchasing/PurchaseOfferSearches.h"

namespace {

// The declaration's ScreenKey and RegisterScreen at the end of the code both take this constant,
// so the form and its registered entry share one key.
const char* const kKey = "Purchase_Offer_Collect";

TDocumentDecl OfferCollectDecl() {
  TDocumentDecl s;
  s.FormName = "OfferPurchaseCollect";
  s.Caption = {"تجميع عروض أسعار مشتريات", "Collecting purchase offers"};
  s.ScreenKey = kKey;
  s.Opener = TDocumentOpener::SingleWindow;
  s.HeaderTable = "Purchase_Offer_Collect_a";
  s.LineTable = "Purchase_Offer_Collect_b";
  // With the store and type fields cleared, a collection is identified by Trans_id alone, which is
  // why the statements below filter on it without a store.
  s.StoreField.clear();
  s.TypeField.clear();
  s.Locks.Posted = true;
  s.Locks.StoreFixedOnceLines = false;
  // These numbers pick texts from the Fx.SetItems list in the constructor, so a number changed
  // here needs its text renumbered there.
  s.Messages.NotFound = 1;
  s.Messages.AlreadyDeleted = 11;
  s.Messages.ConfirmDelete = 12;
  s.Messages.GotoPrompt = 112;
  // A collected row is written without item, cost or discount: AddOffer stores only its number,
  // the offer line it points at and the vendor, and OpenLookups reads the rest from the offer.
  s.LineItemField.clear();
  s.ItemsCostField.clear();
  s.DiscAField.clear();
  s.DiscBField.clear();
  s.HeaderFollowsLines = false;
  s.PrintName = "PrintRep464";
  s.PrintKeys = {"Trans_id"};
  return s;
}

// Joins the unit of work already open on the session's connection or starts one, so several calls
// within one action share the same unit. It raises when there is no connection or the unit cannot
// start, and it does not commit.
db::Connection& unitOfWork() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  db::Connection& c = *conn->Db();
  if (!c.inUnitOfWork() && !c.beginUnit()) RaiseDbError(c.lastError());
  return c;
}

// The offer line's columns a collected row shows.
const char* const kLineColumns[] = {"Item_id", "Unit_id", "Unit_qty", "Qty", "Bonus_Qty", "Cost", "Price",
                                    "Disc_a", "Disc_b", "Item_Cost"};

}  // namespace

TOfferPurchaseCollect::TOfferPurchaseCollect() : TDocumentScreen(OfferCollectDecl()) {
  Fx.SetItems({
      {1, "السند المحدد غير موجود.", "Specified voucher not found."},
      {11, "لايمكن تعديل أو إلغاء سجل ملغي.", "Can't edit or deleted a deleted record."},
      {12, "سيتم إلغاء الحركة رقم (@).", "Attempt to delete transaction number (@)."},
      {112, "رقم التجميع", "Collection no."},
      {116, "هذا العرض مضاف من قبل", "This offer alreay added"},
      {117, "سيتم التحويل إلى طلبات شراء", "It will be converted to purchase order"},
      {121, "تم التحويل إلى طلبات الشراء أرقام :\r\n", "Convert completed to purchase orders number :\r\n"},
  });
  AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks"}, 300);
  ui::Toolbar& bar = LineBar();
  auto button = [this, &bar](const char* name, ui::BiStr caption, std::function<void()> fn) {
    auto& b = add<ui::Button>(name, &bar);
    b.Caption = std::move(caption);
    b.OnClick = std::move(fn);
  };
  button("btnAddOffer", {"إضافة عرض", "Add Offer"}, [this] { AddPurchaseOffer(); });
  button("btnDeleteHighest", {"حذف الأعلى تكلفة", "Delete highest cost"}, [this] { DeleteHigherCostOffers(); });
  button("btnCreateOrder", {"إنشاء طلب شراء", "Create Order"}, [this] { GeneratePurchaseOrder(); });
  lblVendor_ = &add<ui::Label>("lblVendor", &bar);
  // Rows come from offers rather than typing, so the row bar's add, save and cancel buttons are
  // hidden. Delete stays and is pointed at DeleteRow.
  for (const char* name : {"btnAdd_db2", "btnSave_db2", "btnCancel_db2"})
    if (auto* b = findComponent(name)) b->Visible = false;
  if (auto* b = dynamic_cast<ui::Button*>(findComponent("btnDel_db2"))) b->OnClick = [this] { DeleteRow(); };
  if (auto* b = dynamic_cast<ui::Button*>(findComponent("btnAdd_db1"))) b->OnClick = [this] { AddCollection(); };

  ui::DBGrid& g = Grid();
  g.RowSelect = true;
  g.addColumn("Item_id", ui::BiStr("رقم الصنف", "Item code"), 90).ReadOnly = true;
  g.addColumn("ItemName", ui::BiStr("اسم الصنف", "Item name"), 200).ReadOnly = true;
  g.addColumn("UnitName", ui::BiStr("الوحدة", "Unit"), 70).ReadOnly = true;
  g.addColumn("Unit_id", ui::BiStr("رقم الوحدة", "Unit No"), 50).ReadOnly = true;
  g.addColumn("Qty", ui::BiStr("الكمية", "Qty"), 60).ReadOnly = true;
  g.addColumn("Bonus_Qty", ui::BiStr("البونص", "Bonus"), 60).ReadOnly = true;
  g.addColumn("Cost", ui::BiStr("سعر شراء الوحدة", "Purchase Unit Price"), 80).ReadOnly = true;
  g.addColumn("Price", ui::BiStr("سعر بيع الوحدة", "Sales Unit Price"), 80).ReadOnly = true;
  g.addColumn("Disc_a", ui::BiStr("خصم قيمة", "Disc.A"), 60).ReadOnly = true;
  g.addColumn("Disc_b", ui::BiStr("خصم %", "Disc.%"), 60).ReadOnly = true;
  g.addColumn("Gross", ui::BiStr("الإجمالي", "Gross"), 80).ReadOnly = true;
  g.addColumn("Item_Cost", ui::BiStr("التكلفة", "Cost"), 80).ReadOnly = true;

  // Rows are never typed: starting one saves a pending header and stops there.
  db::Dataset& l = Lines();
  auto refuseTyping = [this](db::Dataset&) {
    if (Header().IsEditing()) Header().Post();
    throw ui::Abort{};
  };
  // The Abort stops inserts and edits alike, so rows change through SQL statements instead, and
  // AddOffer, DeleteRow and DeleteHigherCostOffers call ReopenList afterwards to show the result.
  l.BeforeInsert = refuseTyping;
  l.BeforeEdit = refuseTyping;
  KeyPreview = true;
  OnKeyDown = [this](ui::KeyEvent& k) { DocumentKeys(k); };
}

void TOfferPurchaseCollect::OpenLookups() {
  db::Dataset& l = Lines();
  // ItemName doubles as the sign that the setup has run. Without this return a second call would
  // add the fields again and wrap the AfterScroll handler around itself.
  if (l.FindField("ItemName")) return;
  for (const char* c : kLineColumns)
    l.AddCalcField(c, std::string(c) == "Item_id" ? db::FieldType::Text : db::FieldType::Currency, 35);
  l.AddCalcField("ItemName", db::FieldType::Text, 100);
  l.AddCalcField("UnitName", db::FieldType::Text, 50);
  l.AddCalcField("Gross", db::FieldType::Currency, 0);
  l.OnCalcFields = [](db::Dataset& ds) {
    db::Connection* c = SessionConn() ? SessionConn()->Db() : nullptr;
    if (!c) return;
    // Runs once for each calculated row. The first ten columns follow kLineColumns in order, so
    // index i serves both lists and a change to one must be made in the other; columns 10 to 13
    // are the Arabic and English names of item and unit. The LEFT JOINs keep an offer line whose
    // item or unit record is gone.
    const auto r = c->query("SELECT b.Item_id, b.Unit_id, b.Unit_qty, b.Qty, b.Bonus_Qty, b.Cost, b.Price, b.Disc_a, "
                            "b.Disc_b, b.Item_Cost, i.Name_a, i.Name_e, u.Name_a, u.Name_e FROM Purchase_Offers_b b "
                            "LEFT JOIN Items i ON i.Item_id = b.Item_id LEFT JOIN LUnit u ON u.Item_id = b.Unit_id "
                            "WHERE b.Trans_id = ? AND b.Row_id = ?",
                            {ds.FieldByName("Source_Trans_ID").AsValue(), ds.FieldByName("SourceRow_ID").AsValue()});
    const bool found = r && !r.empty();
    for (std::size_t i = 0; i < std::size(kLineColumns); ++i) {
      db::Field& f = ds.FieldByName(kLineColumns[i]);
      // A row whose offer line no longer exists shows empty columns here instead of failing;
      // CreateOrders is where such a row is refused.
      if (!found) f.setValue(db::Value());
      else if (i == 0) f.setAsString(r.rows[0][i].AsString());
      else f.setAsCurrency(ValueMoney(r.rows[0][i]));
    }
    ds.FieldByName("ItemName").setAsString(found ? LangText(r.rows[0][10].AsString(), r.rows[0][11].AsString()) : "");
    ds.FieldByName("UnitName").setAsString(found ? LangText(r.rows[0][12].AsString(), r.rows[0][13].AsString()) : "");
    // Unit cost times quantity before any line discount: Qty 10 at Cost 2.50 shows 25.00 whatever
    // Disc_a and Disc_b hold.
    ds.FieldByName("Gross").setAsCurrency(found ? ValueMoney(r.rows[0][5]).mul(ValueMoney(r.rows[0][3])) : Currency{});
  };
  // The handler already installed is kept and called first, since assigning AfterScroll replaces
  // it.
  auto afterScroll = l.AfterScroll;
  l.AfterScroll = [this, afterScroll](db::Dataset& ds) {
    if (afterScroll) afterScroll(ds);
    showVendor();
  };
}

// Deleted collections are listed only when the setup asks for them; without a module or setup data
// the filtered list is used. Neither statement has a placeholder, so the parameters stay
// untouched.
void TOfferPurchaseCollect::ListStatement(std::string& sql, db::Params&) const {
  const TUniMainModule* m = UniMainModule();
  sql = m && m->SetupData && m->SetupData->Show_Del_Document
            ? "SELECT * FROM Purchase_Offer_Collect_a ORDER BY Trans_id"
            : "SELECT * FROM Purchase_Offer_Collect_a WHERE Deleted = 0 ORDER BY Trans_id";
}

bool TOfferPurchaseCollect::open() const { return HasDocument() && !IsDeleted() && !IsPosted(); }

void TOfferPurchaseCollect::AddCollection() {
  db::Dataset& h = Header();
  if (!h.Active()) return;
  // Stops empty collections from piling up: Add does nothing while the current one is still an
  // unsaved insert or has no rows. An empty list skips the test, so the first collection can
  // always be started.
  if (!h.IsEmpty() && (h.State() == db::DatasetState::Insert || !HasLines(CurrentKey()))) return;
  h.Append();
}

// The caption follows the current row's vendor and goes blank when there are no rows, when
// Vendor_id is not positive or when the vendor is not found, so a previous row's name never
// lingers.
void TOfferPurchaseCollect::showVendor() {
  if (!lblVendor_) return;
  const db::Dataset& l = Lines();
  std::string name;
  if (l.Active() && !l.IsEmpty() && FieldInt(l.FieldByName("Vendor_id")) > 0) {
    const auto r = BuyingQuery("SELECT Vendor_name, Vendor_nameE FROM Vendors WHERE Vendor_id = ?",
                               {l.FieldByName("Vendor_id").AsValue()});
    if (!r.empty()) name = LangText(r.rows[0][0].AsString(), r.rows[0][1].AsString());
  }
  lblVendor_->Caption = ui::BiStr(name);
}

void TOfferPurchaseCollect::DocumentChanged() {
  showVendor();
  SetDBButtons(*this);
}

// ---------------------------------------------------------------------------------------
// Collecting

void TOfferPurchaseCollect::AddPurchaseOffer() {
  // The checks are spelled out instead of calling open(), because a header still being edited is
  // accepted here and posted first; only then must HasDocument hold.
  db::Dataset& h = Header();
  if (!h.Active() || IsDeleted() || IsPosted()) return;
  // The rows carry the collection's number.
  if (h.IsEditing()) h.Post();
  if (!HasDocument()) return;
  auto later = Later(*this);
  // The chosen offer arrives in a callback, so its number is copied out and the screen is reached
  // through later instead of a captured pointer. The cast relies on later handing back the screen
  // it was made from, and AddOffer tests open() again because the state may have changed
  // meanwhile.
  ShowSearchPurchaseOffers([later](TSearchPurchaseOffers& search, int result) {
    if (result != ui::mrOk || search.SelTrans_id == 0) return;
    const int offer = search.SelTrans_id;
    later([offer](TDocumentScreen& s) { static_cast<TOfferPurchaseCollect&>(s).AddOffer(offer); });
  });
}

// Checks for a repeat, then adds one row per offer line, all in one unit of work. An offer without
// lines adds nothing.
void TOfferPurchaseCollect::AddOffer(int Offer_id) {
  if (!open()) return;
  const int coll = CurrentKey().Trans_id;
  unitOfWork();
  // The test covers this collection only. One remaining row of the offer is enough to refuse it,
  // so an offer thinned out by DeleteHigherCostOffers cannot be added again until its last row is
  // deleted.
  if (BuyingQuery("SELECT COUNT(*) FROM Purchase_Offer_Collect_b WHERE Source_Trans_ID = ? AND Trans_id = ?",
                  {Offer_id, coll})
          .scalar()
          .AsInteger() > 0)
    RaiseError(Fx.GetItem(116), this);
  const auto lines = BuyingQuery("SELECT b.Row_id, a.Vendor_ID FROM Purchase_Offers_a a INNER JOIN Purchase_Offers_b b "
                                 "ON b.Trans_id = a.Trans_id WHERE a.Trans_id = ? ORDER BY b.Row_id",
                                 {Offer_id});
  // Numbering goes on from the highest row present: with a maximum of 7, three offer lines become
  // rows 8, 9 and 10, and an empty collection starts at 1.
  long long row =
      BuyingQuery("SELECT COALESCE(MAX(Row_id), 0) FROM Purchase_Offer_Collect_b WHERE Trans_id = ?", {coll}).scalar().AsInteger();
  for (const auto& l : lines.rows)
    BuyingExec("INSERT INTO Purchase_Offer_Collect_b (Trans_id, Row_id, Source_Trans_ID, SourceRow_ID, Vendor_id) "
               "VALUES (?, ?, ?, ?, ?)",
               {coll, ++row, Offer_id, l[0], l[1]});
  ReopenList(CurrentKey());
}

// Removes the reference only; the offer line itself is untouched. The remaining rows keep their
// numbers, so gaps are normal.
void TOfferPurchaseCollect::DeleteRow() {
  db::Dataset& l = Lines();
  if (!open() || !l.Active() || l.IsEmpty()) return;
  unitOfWork();
  BuyingExec("DELETE FROM Purchase_Offer_Collect_b WHERE Trans_id = ? AND Row_id = ?",
             {CurrentKey().Trans_id, l.FieldByName("Row_id").AsValue()});
  ReopenList(CurrentKey());
}

// Judges rows by the offer line's Item_Cost, not its unit price. Rows whose offer line is gone
// drop out of the inner join and so are kept, like the unpriced ones.
void TOfferPurchaseCollect::DeleteHigherCostOffers() {
  if (!open()) return;
  const int coll = CurrentKey().Trans_id;
  unitOfWork();
  // Per item and unit the cheapest priced quotation sets the bar; ties stay, and rows not
  // priced yet neither set it nor go.
  const auto rows = BuyingQuery("SELECT c.Row_id, b.Item_id, b.Unit_id, b.Item_Cost FROM Purchase_Offer_Collect_b c "
                                "INNER JOIN Purchase_Offers_b b ON b.Trans_id = c.Source_Trans_ID AND "
                                "b.Row_id = c.SourceRow_ID WHERE c.Trans_id = ? AND b.Item_Cost > 0 "
                                "ORDER BY b.Item_id, b.Unit_id, b.Item_Cost, c.Row_id",
                                {coll});
  // Depends on the query's ascending Item_Cost within item and unit: the first row met for a key
  // is its cheapest. Costs 9, 9 and 12 set the bar at 9, keep the second 9 because it is not
  // greater, and mark only the 12.
  std::map<std::tuple<std::string, long long>, Currency> lowest;
  std::vector<db::Value> dearer;
  for (const auto& r : rows.rows) {
    // The unit is part of the key, so quotations of one item in different units are not compared:
    // a box at 60 does not lose to a piece at 6.
    const auto key = std::make_tuple(r[1].AsString(), r[2].AsInteger());
    const Currency cost = ValueMoney(r[3]);
    const auto it = lowest.find(key);
    if (it == lowest.end()) lowest.emplace(key, cost);
    else if (cost > it->second) dearer.push_back(r[0]);
  }
  for (const db::Value& row : dearer)
    BuyingExec("DELETE FROM Purchase_Offer_Collect_b WHERE Trans_id = ? AND Row_id = ?", {coll, row});
  ReopenList(CurrentKey());
}

// ---------------------------------------------------------------------------------------
// Orders

void TOfferPurchaseCollect::GeneratePurchaseOrder() {
  // Works in three steps, each continuing in the previous one's callback: pick a store, confirm,
  // create. Nothing is written before the last.
  if (!open()) return;
  const int coll = CurrentKey().Trans_id;
  auto later = Later(*this);
  const bool rows = HasLines(CurrentKey());
  ShowSelectStore(
      [later, coll, rows](int result, const TSelectedStore& store) {
        // CreateOrders does not test for rows itself and would post an empty collection, so a
        // collection without rows is stopped here.
        if (result != ui::mrOk || store.SelStore_id == 0 || !rows) return;
        const int s = store.SelStore_id;
        later([&](TDocumentScreen& f) {
          // later, the collection number and the store are copied into the callback, so it holds
          // its own values when the answer comes.
          ui::Confirm(f.Fx.GetItem(117), [later, coll, s](int answer) {
            if (answer != ui::mrYes) return;
            later([&](TDocumentScreen& g) {
              // CreateOrders works on the current record, and the user may have moved to another
              // collection while the dialogs were open. The screen therefore goes back to the
              // number the action began with, and nothing is created if that fails.
              if (g.GotoNumber(coll)) static_cast<TOfferPurchaseCollect&>(g).CreateOrders(s);
            });
          });
        });
      },
      "");
}

// The order of steps matters: the collection is claimed first, then its rows and offers are
// checked, then the number locks are taken, and only then are orders written, one vendor at a
// time.
void TOfferPurchaseCollect::CreateOrders(int Store_id) {
  if (!open()) return;
  const int coll = CurrentKey().Trans_id;
  db::Connection& c = unitOfWork();
  // Taken by one statement that needs it still open: of two sessions converting it at
  // once, the second writes nothing.
  if (BuyingExec("UPDATE Purchase_Offer_Collect_a SET Posted = 1 WHERE Trans_id = ? AND Posted = 0 AND Deleted = 0",
                 {coll}) != 1)
    RaiseError(Text(0, "تم تحويل هذا التجميع من قبل.", "This collection is already converted."), this);
  // Vendor_id leads the sort because the loop below starts a new order whenever it changes. The
  // LEFT JOIN lets a row whose offer line is gone come back with a null b.Row_id, to be refused
  // below; an inner join would silently leave it out of the orders.
  const auto rows = BuyingQuery("SELECT c.Row_id, c.Vendor_id, b.Row_id, b.Item_id, b.Qty, b.Unit_id, b.Unit_qty, "
                                "b.Cost, b.Disc_a, c.Source_Trans_ID FROM Purchase_Offer_Collect_b c LEFT JOIN "
                                "Purchase_Offers_b b ON "
                                "b.Trans_id = c.Source_Trans_ID AND b.Row_id = c.SourceRow_ID WHERE c.Trans_id = ? "
                                "ORDER BY c.Vendor_id, b.Item_id, b.Unit_id, b.Item_Cost, c.Row_id",
                                {coll});
  // Each row takes its own offer's shares of that offer's header discount and extra cost
  // for its line.
  std::map<long long, std::map<int, TOfferLineShare>> offerShares;
  // Shares are worked out once per offer, over all its lines and not just the collected ones, and
  // looked up by offer number below.
  for (const auto& r : rows.rows)
    if (!r[9].isNull() && !offerShares.count(r[9].AsInteger()))
      offerShares[r[9].AsInteger()] = OfferLineShares(static_cast<int>(r[9].AsInteger()));
  for (const auto& r : rows.rows)
    if (r[2].isNull())
      RaiseError(LangText("سطر عرض السعر المجمع لم يعد موجودا: لم يتم إنشاء أي طلب.",
                          "A collected offer line no longer exists: no order was made."),
                 this);
  // An offer converted to an order on its own is not ordered a second time.
  const auto converted = BuyingQuery("SELECT MIN(o.Trans_id) FROM Purchase_Offer_Collect_b c JOIN Purchase_Offers_a o ON "
                                     "o.Trans_id = c.Source_Trans_ID WHERE c.Trans_id = ? AND o.Posted <> 0",
                                     {coll});
  // MIN over no matching rows is null, which means none of the offers is converted; otherwise it
  // names the lowest such offer. The query has to run before the loop, which posts these offers
  // itself.
  if (!converted.scalar().isNull())
    RaiseError(LangText("عرض السعر رقم (" + converted.scalar().AsString() + ") تم تحويله إلى طلب شراء من قبل: لم يتم إنشاء أي طلب.",
                        "Offer no. (" + converted.scalar().AsString() + ") is already converted to an order: no order was made."),
               this);
  // Order numbers are drawn under the lock the order screen draws its numbers under.
  for (const char* key : {"Trans_id#1", "Trans_id#2"})
    if (!c.lockNextKey("Purchase_a", key)) RaiseDbError(c.lastError());
  // Read after the locks, or another session could draw the same number. The maximum is taken over
  // every Trans_Type, and an empty table gives 1 as the first order.
  long long next = BuyingQuery("SELECT COALESCE(MAX(Trans_id), 0) FROM Purchase_a", {}).scalar().AsInteger();
  const int today = TodayIntDate();
  std::string list;
  std::size_t i = 0;
  // Each pass makes one order; the inner loop moves i past that vendor's rows, so the next pass
  // starts at the next vendor.
  while (i < rows.rows.size()) {
    const db::Value vendor = rows.rows[i][1];
    // The number is counted in 64 bits so that going past the largest 32-bit integer is caught
    // before the cast to int below.
    if (++next > 2147483647) RaiseError(LangText("لا توجد أرقام متاحة.", "No document numbers are left."));
    const int order = static_cast<int>(next);
    BuyingExec("INSERT INTO Purchase_a (Trans_Type, Trans_id, Store_id, Trans_date, Vendor_id, User_id, Deleted, Posted, "
               "P_Offer_Coll_ID) VALUES (1, ?, ?, ?, ?, ?, 0, 0, ?)",
               {order, Store_id, today, vendor, SessionUserId(), coll});
    // Builds the text shown after message 121: orders 12 and 13 give "(12 )(13 )".
    list += "(" + std::to_string(order) + " )";
    // Order lines are numbered from 1 in each order and do not keep the collection's Row_id.
    int line = 0;
    for (; i < rows.rows.size() && rows.rows[i][1] == vendor; ++i) {
      const auto& r = rows.rows[i];
      // The order line carries the chosen vendor's unit price after its discount, and what
      // the offer's header gave off and added to the line.
      const auto& shares = offerShares[r[9].AsInteger()];
      // An offer with neither header discount nor extra cost has an empty share map, so a line not
      // found gets zero for both.
      const auto found = shares.find(ValueInt(r[2]));
      const TOfferLineShare share = found == shares.end() ? TOfferLineShare{} : found->second;
      // Cost is net of the line's own discount: 10.00 less 1.50 is stored as 8.50. The header
      // shares go to Offer_disc and Offer_extra and are not worked into it.
      BuyingExec("INSERT INTO Purchase_b (Trans_Type, Trans_id, Store_id, Row_id, Item_id, Qty, Delivered, Unit_id, "
                 "Unit_qty, Posted, CurrentItemQty, LastMonthSoldItemQty, Cost, Offer_disc, Offer_extra) VALUES (1, "
                 "?, ?, ?, ?, ?, 0, ?, ?, 0, 0, 0, ?, ?, ?)",
                 {order, Store_id, ++line, r[3], ValueMoney(r[4]), r[5], ValueMoney(r[6]),
                  ValueMoney(r[7]) - ValueMoney(r[8]), share.Disc, share.Extra});
      // Marks just the offer line that was ordered; lines removed from the collection are not
      // marked, though their offer's header is closed below.
      BuyingExec("UPDATE Purchase_Offers_b SET Posted = 1 WHERE Trans_id = ? AND Row_id = ?", {r[9], r[2]});
    }
    // The vendor's offers whose lines were ordered are closed with this order: no one
    // converts them again.
    BuyingExec(std::string("UPDATE Purchase_Offers_a SET Posted = 1, Invoice_id = ?, Inv_trans_type = 1, "
                           "Inv_Store_ID = ? WHERE Posted = 0 AND Trans_id IN (SELECT Source_Trans_ID FROM "
                           "Purchase_Offer_Collect_b WHERE Trans_id = ? AND ") +
                   (vendor.isNull() ? "Vendor_id IS NULL)" : "Vendor_id = ?)"),
               vendor.isNull() ? db::Params{order, Store_id, coll} : db::Params{order, Store_id, coll, vendor});
    // In SQL a comparison with NULL matches nothing, so a missing vendor needs IS NULL and one
    // parameter fewer; the text and the parameter list must switch together.
    BuyingExec(std::string("UPDATE Purchase_Offer_Collect_b SET Invoice_id = ?, Inv_Trans_type = 1, Inv_Store_Id = ? "
                           "WHERE Trans_id = ? AND ") +
                   (vendor.isNull() ? "Vendor_id IS NULL" : "Vendor_id = ?"),
               vendor.isNull() ? db::Params{order, Store_id, coll} : db::Params{order, Store_id, coll, vendor});
  }
  OperationDone(Fx.GetItem(121) + list);
}

// Cancelling only flags the header; the collected rows stay. A collection already deleted or
// posted matches no record, so the count is not 1 and message 11 is raised.
void TOfferPurchaseCollect::CancelDocument(const TDocumentKey& key) {
  if (BuyingExec("UPDATE Purchase_Offer_Collect_a SET Deleted = 1 WHERE Trans_id = ? AND Deleted = 0 AND Posted = 0",
                 {key.Trans_id}) != 1)
    RaiseError(Fx.GetItem(11), this);
}

void RegisterOfferCollect() {
  RegisterProc("PurchaseOfferCollectAndCompare", [] { ShowDocumentScreen<TOfferPurchaseCollect>(true); });
  RegisterScreen(kKey, "Purchase Offer Collecting", "تجميع عروض أسعار مشتريات");
}
