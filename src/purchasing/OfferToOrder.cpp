/*
 * Converts one open vendor offer into one purchase order and returns the order's number. It checks
 * the offer, draws a number under lock, claims the offer with that number, then writes the order's
 * header and its lines. The caller supplies the refusal text, and the work joins a unit already
 * open on the connection or starts one, without committing it here.
 */
#include "purchasing/OfferToOrder.h"

#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"
#include "purchasing/OfferLineShares.h"
#include "purchasing/PurchaseItemLines.h"

int ConvertOfferToOrder(int Offer_id, int Store_id, const std::string& AlreadyPosted) {
  db::Connection& c = BuyingConnection();
  if (!c.inUnitOfWork() && !c.beginUnit()) RaiseDbError(c.lastError());
  TTStock* stock = SessionStock();
  if (!stock) RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  // This read supplies the vendor and refuses early, before a number is drawn. It does not settle
  // who converts the offer; the conditional update below does.
  const auto offer = BuyingQuery("SELECT Vendor_ID FROM Purchase_Offers_a WHERE Trans_id = ? AND Deleted = 0 AND "
                                 "Posted = 0",
                                 {Offer_id});
  if (offer.empty()) RaiseError(AlreadyPosted);
  // Drawn under the lock the order screen draws its numbers under; this conversion counts
  // orders only.
  for (const char* key : {"Trans_id#1", "Trans_id#2"})
    if (!c.lockNextKey("Purchase_a", key)) RaiseDbError(c.lastError());
  // The number has to be known before the offer is claimed, because the claiming update stores it
  // as Invoice_id.
  const long long next =
      BuyingQuery("SELECT MAX(Trans_id) FROM Purchase_a WHERE Trans_Type = 1", {}).scalar().AsInteger() + 1;
  if (next > 2147483647) RaiseError(LangText("لا توجد أرقام متاحة.", "No document numbers are left."));
  const int N = static_cast<int>(next);
  // The offer is taken by one statement that requires it still open: of two sessions
  // converting it at once, the second writes nothing.
  if (BuyingExec("UPDATE Purchase_Offers_a SET Posted = 1, Invoice_id = ?, Inv_trans_type = 1, Inv_Store_ID = ? "
                 "WHERE Trans_id = ? AND Deleted = 0 AND Posted = 0",
                 {N, Store_id, Offer_id}) != 1)
    RaiseError(AlreadyPosted);
  const int today = TodayIntDate();
  BuyingExec("INSERT INTO Purchase_a (Trans_Type, Trans_id, Store_id, Trans_date, Vendor_id, User_id, Deleted, "
             "Posted, Remarks) VALUES (1, ?, ?, ?, ?, ?, 0, 0, ?)",
             {N, Store_id, today, offer.rows[0][0], SessionUserId(),
              "محول من عرض سعر رقم (" + std::to_string(Offer_id) + ")"});
  const auto lines = BuyingQuery("SELECT Item_id, Qty, Unit_id, Unit_qty, Cost, Disc_a, Row_id FROM Purchase_Offers_b "
                                 "WHERE Trans_id = ? ORDER BY Row_id",
                                 {Offer_id});
  // Every line is taken, so the order carries the offer's whole header discount and extra
  // cost.
  const std::map<int, TOfferLineShare> shares = OfferLineShares(Offer_id);
  int row = 0;
  for (const auto& l : lines.rows) {
    const std::string item = l[0].AsString();
    const auto found = shares.find(ValueInt(l[6]));
    // The map is empty when the offer has no header discount or extra cost, so a line not found
    // carries zero shares.
    const TOfferLineShare share = found == shares.end() ? TOfferLineShare{} : found->second;
    // Cost is stored net of the line discount, 10.00 less 1.50 giving 8.50, with the header shares
    // in their own columns. The two stock figures are read for the receiving store as each line is
    // written, and lines are renumbered from 1.
    BuyingExec("INSERT INTO Purchase_b (Trans_Type, Trans_id, Store_id, Row_id, Item_id, Qty, Delivered, Unit_id, "
               "Unit_qty, Posted, CurrentItemQty, LastMonthSoldItemQty, Cost, Offer_disc, Offer_extra) VALUES (1, ?, "
               "?, ?, ?, ?, 0, ?, ?, 0, ?, ?, ?, ?, ?)",
               {N, Store_id, ++row, item, ValueMoney(l[1]), l[2], ValueMoney(l[3]),
                stock->GetCurItemQty(item, Store_id), stock->GetLastMonthItemConsumedQty(item, Store_id), ValueMoney(l[4]) - ValueMoney(l[5]),
                share.Disc, share.Extra});
  }
  return N;
}
