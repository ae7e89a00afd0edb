#include "frame/vouchers/VoucherPosting.h"

#include <algorithm>
#include <vector>

#include "engines/ledger/CashLedger.h"
#include "platform/db/Connection.h"

namespace {

// The cash-box posting of one voucher: money in (Debits of the box) and out (Credits).
struct CashMove {
  int date = 0;
  Currency in, out;
};

int MonthOf(int date) { return date / 100; }

}  // namespace

bool IsVendorVoucher(int Trans_type) { return Trans_type == 5 || Trans_type == 6 || Trans_type == 7; }
bool IsCashBoxVoucher(int Trans_type) { return Trans_type == 3 || Trans_type == 4; }
int SettledInvoiceType(int Trans_type) { return IsVendorVoucher(Trans_type) ? 5 : 7; }

TVoucherPosting::TVoucherPosting(TCashLedger& ledger, db::Connection& conn, bool arabic)
    : ledger_(ledger), conn_(conn), arabic_(arabic) {}

// A database refusal in the user's words: its own text is for the log, not for the user.
std::string TVoucherPosting::unsaved() const {
  return arabic_ ? "تعذر حفظ السند، حاول مرة أخرى." : "The voucher could not be saved; please try again.";
}

bool TVoucherPosting::fail(const std::string& text) {
  ErrorMsg = text;
  return false;
}

bool TVoucherPosting::movesCash(const TVoucherValues& v) {
  if (v.Trans_type == 3 || v.Trans_type == 4) return true;
  if (v.Pay_mode != 0) return false;
  if (v.Trans_type == 0 || v.Trans_type == 1) return true;
  return (v.Trans_type == 5 || v.Trans_type == 6) && ledger_.PurchaseAffectsCashBox();
}

bool TVoucherPosting::partyLedger(const TVoucherValues& v, int sign) {
  if (IsCashBoxVoucher(v.Trans_type)) return true;
  const Currency d = sign > 0 ? v.Debits : -v.Debits;
  const Currency c = sign > 0 ? v.Credits : -v.Credits;
  // Each kind moves only its own side (a receipt its credits, a payment its debits).
  const Currency debits = (v.Trans_type == 0 || v.Trans_type == 5) ? Currency() : d;
  const Currency credits = (v.Trans_type == 1 || v.Trans_type == 6) ? Currency() : c;
  const bool ok = IsVendorVoucher(v.Trans_type)
                      ? ledger_.UpdateVendorLedger(v.Party, v.Party, v.Trans_date, v.Trans_date, debits, credits, false)
                      : ledger_.UpdateCustLedger(v.Party, v.Party, v.Trans_date, v.Trans_date, debits, credits, false);
  return ok || fail(ledger_.ErrorMsg);
}

bool TVoucherPosting::invoiceAmount(const TVoucherValues& v, int sign) {
  if (v.Source_id <= 0 || IsCashBoxVoucher(v.Trans_type)) return true;
  Currency paid;
  switch (v.Trans_type) {
    case 0: paid = v.Credits; break;
    case 1: paid = -v.Debits; break;
    case 2: paid = v.Credits - v.Debits; break;
    case 5: paid = -v.Credits; break;
    case 7: paid = v.Debits - v.Credits; break;
    default: paid = v.Debits; break;
  }
  if (sign < 0) paid = -paid;
  db::Params key{SettledInvoiceType(v.Trans_type), v.Source_id};
  std::string where = " WHERE (Trans_type = ?) AND (Trans_ID = ?)";
  // Invoice numbers repeat between stores: the voucher's store, where it records one.
  if (v.Source_Store_id >= 0) {
    where += " AND (Store_id = ?)";
    key.emplace_back(v.Source_Store_id);
  }
  const std::string failed = arabic_ ? "تعذر تحديث المدفوع من الفاتورة." : "The invoice's paid amount could not be updated.";
  if (sign < 0) {
    // Taking a stored voucher back returns the invoice to what it was before it.
    db::Params p{paid};
    p.insert(p.end(), key.begin(), key.end());
    return conn_.exec("UPDATE Trans_a SET Amount = ROUND(COALESCE(Amount, 0) + ?, 4)" + where, p).ok || fail(failed);
  }
  // What the voucher settles stays between nothing paid and the invoice's net: a voucher
  // that raises the paid amount stops at the net, one that lowers it stops at nothing (an
  // invoice a return has credited beyond its net can still be settled back towards it).
  // One conditional statement, so two sessions paying one invoice cannot pass it together.
  const auto n = conn_.query("SELECT COUNT(*) FROM Trans_a" + where, key);
  if (!n.ok) return fail(failed);
  db::Params p{paid};
  p.insert(p.end(), key.begin(), key.end());
  std::string bound;
  if (paid != Currency{}) {
    bound = paid > Currency{} ? " AND ROUND(COALESCE(Amount, 0) + ?, 4) <= ROUND(COALESCE(Net_cost, 0), 4)"
                              : " AND ROUND(COALESCE(Amount, 0) + ?, 4) >= 0";
    p.emplace_back(paid);
  }
  const auto r = conn_.exec("UPDATE Trans_a SET Amount = ROUND(COALESCE(Amount, 0) + ?, 4)" + where + bound, p);
  if (!r.ok) return fail(failed);
  if (r.affected != n.scalar().AsInteger()) {
    const std::string no = std::to_string(v.Source_id);
    return fail(arabic_ ? "لا يمكن أن يصبح المدفوع من الفاتورة رقم (" + no + ") أقل من صفر أو أكبر من صافيها."
                        : "The paid amount of invoice no. (" + no + ") cannot go below 0 or above its net.");
  }
  return true;
}

bool TVoucherPosting::post(const TVoucherValues* takeBack, const TVoucherValues* apply) {
  ErrorMsg.clear();
  CashRefused = false;
  if (!conn_.BeginTrans()) return fail(unsaved());
  auto undo = [&] {
    conn_.RollbackTrans();
    return false;
  };
  if (takeBack && (!partyLedger(*takeBack, -1) || !invoiceAmount(*takeBack, -1))) return undo();
  if (apply && (!partyLedger(*apply, +1) || !invoiceAmount(*apply, +1))) return undo();

  // The cash box: the money coming in is posted before the money going out, and the two
  // postings of one month as one, so an edit is never refused for a balance it only
  // passes through. The engine refuses a month, or a later one, that would close negative.
  std::vector<CashMove> moves;
  auto add = [&](const TVoucherValues& v, int sign) {
    if (!movesCash(v)) return;
    CashMove m{v.Trans_date, v.Credits, v.Debits};
    if (sign < 0) {
      m.in = -m.in;
      m.out = -m.out;
    }
    for (CashMove& o : moves)
      if (MonthOf(o.date) == MonthOf(m.date)) {
        o.in += m.in;
        o.out += m.out;
        return;
      }
    moves.push_back(m);
  };
  if (takeBack) add(*takeBack, -1);
  if (apply) add(*apply, +1);
  std::stable_sort(moves.begin(), moves.end(),
                   [](const CashMove& a, const CashMove& b) { return a.in - a.out > b.in - b.out; });
  for (const CashMove& m : moves) {
    if (m.in == Currency() && m.out == Currency()) continue;
    if (!ledger_.UpdateCashLedger(m.date, m.date, m.in, m.out, arabic_, false)) {
      CashRefused = true;
      fail(ledger_.ErrorMsg);
      return undo();
    }
  }
  if (!conn_.CommitTrans()) {
    fail(unsaved());
    return undo();
  }
  return true;
}

bool TVoucherPosting::Save(const TVoucherValues* Stored, const TVoucherValues& Current) {
  return post(Stored, &Current);
}

bool TVoucherPosting::TakeBack(const TVoucherValues& Stored) { return post(&Stored, nullptr); }
