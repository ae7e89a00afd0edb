// Deleting a voucher: its cash-box posting, its account-ledger posting, the paid amount of
// the invoice it settled and the invoice's link to it are reversed, and the voucher is
// marked deleted; all of it or, on any refusal or failure, none of it.
#include "engines/ledger/CashLedger.h"
#include "engines/ledger/LedgerSql.h"
#include "engines/ledger/MonthLedger.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/CashBoxTexts.h"
#include "platform/db/Connection.h"
#include "platform/ui/DatabaseFailure.h"

namespace {

const char* kIncorrectVoucherAr = "بيانات السند غير صحيحة.";
const char* kIncorrectVoucherEn = "Incorrect voucher information.";

struct Voucher {
  int type = 0, id = 0, date = 0;
  db::Value cust, vendor, sourceType, sourceId, sourceStore;
  Currency debits, credits;
  bool cash = false;
};

// " AND (Store_id = ?)" when the voucher names the store of its document: invoice numbers
// repeat between stores.
std::string StoreCondition(const Voucher& v, db::Params& p) {
  if (v.sourceStore.isNull()) return {};
  p.emplace_back(v.sourceStore);
  return " AND (Store_id = ?)";
}

}  // namespace

bool TCashLedger::DeleteVoucher(int Voucher_type, int Trans_id, bool ISRight) {
  // The database's own words go to the log; the user reads, in the session's language, that
  // nothing was saved.
  auto dbFail = [this](const std::string& databaseText) {
    return Fail(ui::DatabaseFailureText(databaseText, "DeleteVoucher"));
  };
  db::Connection* c = conn();
  if (!c) return dbFail(DBCashConn.ErrorMessage);
  auto r = c->query("SELECT Trans_date, Cust_id, Vendor_id, Debits, Credits, Pay_mode, Source_type, Source_id, "
                    "Source_Store_id, Deleted FROM Vouchers WHERE (Trans_type = ?) AND (Trans_id = ?)",
                    {Voucher_type, Trans_id});
  if (!r.ok) return dbFail(r.error);
  // A voucher already deleted was reversed once: a second reversal would count it twice.
  if (r.empty() || r.rows[0][9].AsInteger() != 0)
    return Fail(std::string("DeleteVoucher") + ledger::kCrLf + (ISRight ? kIncorrectVoucherAr : kIncorrectVoucherEn));
  const auto& row = r.rows[0];
  Voucher v;
  v.type = Voucher_type;
  v.id = Trans_id;
  v.date = static_cast<int>(row[0].AsInteger());
  v.cust = row[1];
  v.vendor = row[2];
  v.debits = row[3].AsCurrency();
  v.credits = row[4].AsCurrency();
  v.cash = row[5].AsInteger() == 0;
  v.sourceType = row[6];
  v.sourceId = row[7];
  v.sourceStore = row[8];

  const bool vendorVoucher = !v.vendor.isNull() && v.vendor.AsInteger() >= 1;
  const bool custVoucher = !vendorVoucher && !v.cust.isNull() && v.cust.AsInteger() >= 0 && v.type != 8;
  const bool movesCash = v.cash && (v.type == 0 || v.type == 1 || v.type == 3 || v.type == 4 || v.type == 8 ||
                                    ((v.type == 5 || v.type == 6) && PurchaseAffectsCashBox()));
  const int year = ledger::DateYear(v.date), month = ledger::DateMonth(v.date);

  // The cash check first, so a box that cannot give the money back refuses before any
  // other work; the posting itself checks again under the box's lock.
  if (movesCash) {
    ledger::MonthLedgerKey box;
    box.table = "Cash_ledger";
    bool fits = true;
    std::string error;
    if (!ledger::PostingKeepsNonNegative(*c, box, year, month, -v.credits, -v.debits, fits, error))
      return dbFail(error);
    if (!fits)
      return Fail(ISRight ? kMainCashShortA : kMainCashShortE);
  }

  ledger::Unit unit(c);
  if (!unit.Started()) return dbFail(c->lastError());
  if (vendorVoucher || custVoucher) {
    const int kind = vendorVoucher ? kVendorAccount : kCustomerAccount;
    const int account = static_cast<int>((vendorVoucher ? v.vendor : v.cust).AsInteger());
    if (!PostPartyLedger(kind, account, v.date, -v.debits, -v.credits)) return unit.Finish(false);
    if (!v.sourceId.isNull()) {
      // The invoice was paid by this voucher: a purchase by its debits, a sale by its credits.
      const Currency paid = vendorVoucher ? v.debits - v.credits : v.credits - v.debits;
      db::Params p{-paid, vendorVoucher ? 5 : 7, v.sourceId};
      const std::string sql = "UPDATE Trans_a SET Amount = ROUND(" + ledger::Z("Amount") +
                              " + ?, 4) WHERE (Trans_type = ?) AND (Trans_ID = ?)" + StoreCondition(v, p);
      auto u = c->exec(sql, p);
      if (!u.ok) {
        unit.Finish(false);
        return dbFail(u.error);
      }
    }
  }
  if (movesCash && !PostCashBox("Cash_ledger", "", year, month, -v.credits, -v.debits, ISRight, 0, "UpdateAccLedger: "))
    return unit.Finish(false);

  auto d = c->exec("UPDATE Vouchers SET Deleted = 1 WHERE (Trans_type = ?) AND (Trans_id = ?) AND (Deleted = 0)",
                   {Voucher_type, Trans_id});
  if (!d.ok || d.affected != 1) {
    unit.Finish(false);
    if (!d.ok) return dbFail(d.error);
    return Fail(std::string("DeleteVoucher") + ledger::kCrLf + (ISRight ? kIncorrectVoucherAr : kIncorrectVoucherEn));
  }

  // The invoice no longer points to a deleted voucher.
  if ((v.type == 0 || v.type == 6) && !v.sourceId.isNull()) {
    db::Params p{v.type == 0 ? 7 : 5, v.sourceId, Trans_id};
    std::string store = StoreCondition(v, p);
    p.emplace_back(v.sourceType);
    p.emplace_back(v.sourceId);
    p.emplace_back(Trans_id);
    std::string storeS;
    if (!v.sourceStore.isNull()) {
      storeS = " AND (s.Store_id = ?)";
      p.emplace_back(v.sourceStore);
    }
    auto u = c->exec("UPDATE Trans_a SET Voucher_id = 0 WHERE (Trans_type = ?) AND (Trans_ID = ?) AND "
                     "(Voucher_id = ?) AND (Deleted = 0)" + store +
                         " AND EXISTS (SELECT 1 FROM Trans_a s WHERE (s.Trans_type = ?) AND (s.Trans_ID = ?) AND "
                         "(s.Voucher_id = ?) AND (s.Deleted = 0)" + storeS + ")",
                     p);
    if (!u.ok) {
      unit.Finish(false);
      return dbFail(u.error);
    }
  }
  if (!unit.Finish(true)) return dbFail(c->lastError());
  return true;
}
