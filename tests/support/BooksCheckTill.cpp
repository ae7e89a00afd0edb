// A till's money against its documents: each live sale's cash (what it kept, plus the
// refunds its returns paid out of it) against its cash vouchers, its card amount against its
// card vouchers, and each return's refund against its refund vouchers (a cancelled return's
// vouchers add up to nothing). A payment or refund booked on a later day has a voucher of
// that day beside the earlier ones; each document adds up all of its own.
#include <string>
#include <vector>

#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"
#include "support/BooksCheck.h"

namespace books {

namespace {

// The live vouchers of one till document: type, source type and payment kind.
// A return's vouchers include the one its header links, which a row an older version wrote
// may leave without a source.
std::string VoucherSum(const char* amount, const char* type, const char* source, const char* payMode,
                       const char* doc, const char* linked = nullptr) {
  const std::string d = doc;
  std::string mine = "v.Source_type = " + std::string(source) + " AND v.Source_id = " + d + ".Trans_id AND v.POS_id = " +
                     d + ".Cashier_id AND v.Store_id = " + d + ".Store_id";
  if (linked)
    mine = "((" + mine + ") OR (v.POS_id = " + d + "." + linked + "_POS AND v.Trans_id = " + d + "." + linked + "_Id))";
  return std::string("(SELECT COALESCE(SUM(") + amount + "), 0) FROM POS_Vouchers v WHERE v.Deleted = 0 AND v.Trans_type = " +
         type + " AND " + mine + " AND " + payMode + ")";
}

}  // namespace

std::vector<Figure> TillFigures(db::Connection& conn) {
  std::vector<Figure> out;
  const char* cash = "COALESCE(v.Pay_mode, 0) = 0";
  const char* card = "COALESCE(v.Pay_mode, 0) <> 0";
  const std::string sales =
      "SELECT a.Store_id, a.Cashier_id, a.Trans_id, COALESCE(a.Amount_Cash, 0) + (SELECT COALESCE(SUM(r.Amount_Cash), 0) "
      "FROM Trans_pos_a r WHERE r.Trans_type = 8 AND r.Deleted = 0 AND r.Rej_Store_id = a.Store_id AND r.Rej_Trans_id = "
      "a.Trans_id AND r.Rej_Cashier_id = a.Cashier_id), " +
      VoucherSum("v.Credits - v.Debits", "0", "7", cash, "a") + ", COALESCE(a.Amount_Credit, 0), " +
      VoucherSum("v.Credits - v.Debits", "0", "7", card, "a") +
      " FROM Trans_pos_a a WHERE a.Trans_type = 7 AND a.Deleted = 0 ORDER BY 1, 2, 3";
  const auto s = conn.query(sales);
  if (!s.ok) {
    out.push_back({"cannot read the till sales (" + s.error + ")", Currency::fromInt(1), Currency()});
    return out;
  }
  // Named as the till documents' other figures: store/type/terminal/number.
  auto name = [](const char* what, const char* type, const std::vector<db::Value>& r) {
    return std::string(what) + " (Trans_pos_a) " + r[0].AsString() + "/" + type + "/" + r[1].AsString() + "/" +
           r[2].AsString();
  };
  for (const auto& r : s.rows) {
    out.push_back({name("till sale", "7", r) + ": cash kept and refunded, against its cash vouchers", ValueMoney(r[3]),
                   ValueMoney(r[4])});
    out.push_back({name("till sale", "7", r) + ": card, against its card vouchers", ValueMoney(r[5]), ValueMoney(r[6])});
  }
  const auto rets = conn.query("SELECT a.Store_id, a.Cashier_id, a.Trans_id, CASE WHEN a.Deleted = 0 THEN "
                               "COALESCE(a.Amount_Cash, 0) ELSE 0 END, " +
                               VoucherSum("v.Debits - v.Credits", "1", "8", cash, "a", "V_Cash") +
                               " FROM Trans_pos_a a WHERE a.Trans_type = 8 ORDER BY 1, 2, 3");
  if (!rets.ok) {
    out.push_back({"cannot read the till returns (" + rets.error + ")", Currency::fromInt(1), Currency()});
    return out;
  }
  for (const auto& r : rets.rows)
    out.push_back({name("till return", "8", r) + ": refund, against its refund vouchers", ValueMoney(r[3]), ValueMoney(r[4])});
  return out;
}

}  // namespace books
