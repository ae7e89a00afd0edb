// The data collector's file read into a stocktaking.
#include "stock/StocktakingImport.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string_view>
#include <tuple>
#include <vector>

#include "engines/stock/ItemPrices.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/QuotedText.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"
#include "platform/db/Money.h"
#include "platform/ui/DatabaseFailure.h"
#include "stock/BatchPicker.h"

namespace {

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::vector<std::string> fields(const std::string& line) {
  std::vector<std::string> out;
  std::stringstream in(line);
  std::string f;
  while (std::getline(in, f, ',')) out.push_back(trim(f));
  if (!line.empty() && line.back() == ',') out.emplace_back();
  return out;
}

// A whole number, or false.
bool wholeNumber(const std::string& text, long long& out) {
  if (text.empty()) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
  return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

// A decimal with "." as its point, kept to four decimals: a number, or one that no quantity
// column holds, or no number at all.
enum class TQuantity { Read, OutOfRange, NotANumber };
TQuantity quantity(const std::string& text, Currency& out) {
  if (text.empty()) return TQuantity::NotANumber;
  std::size_t i = text[0] == '-' || text[0] == '+' ? 1 : 0;
  bool digits = false, point = false;
  for (std::size_t k = i; k < text.size(); ++k) {
    if (std::isdigit(static_cast<unsigned char>(text[k]))) digits = true;
    else if (text[k] == '.' && !point) point = true;
    else return TQuantity::NotANumber;
  }
  if (!digits) return TQuantity::NotANumber;
  const auto parsed = Currency::parse(text, db::Rounding::HalfEven);
  if (!parsed) return TQuantity::OutOfRange;
  out = *parsed;
  return TQuantity::Read;
}

// A batch or an expiry as its column holds it (a whole number of 32 bits), or false.
bool fits(long long n) { return n >= std::numeric_limits<int>::min() && n <= std::numeric_limits<int>::max(); }

// An expiry day (yyyymmdd) or an expiry month (yyyymm).
bool expiryOrMonth(long long n) {
  if (!fits(n)) return false;
  const int v = static_cast<int>(n);
  return n <= 999999 ? IsValidDateInt(v * 100 + 1) : IsValidDateInt(v);
}

// A file saved as UTF-8 by some editors starts with the byte-order mark: no part of its
// first line.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct TKey {
  std::string item;
  int batch = 0, exp = 0;
  bool operator<(const TKey& o) const { return std::tie(item, batch, exp) < std::tie(o.item, o.batch, o.exp); }
};

struct TLine {
  int unit = 0;
  Currency unitQty, qty;
  bool stored = false, changed = false;
  Currency cost, price;
};

}  // namespace

std::string CollectorLogPath(const std::string& folder, int store, int trans) {
  std::string f = folder;
  if (!f.empty() && f.back() != '/') f += '/';
  return f + std::to_string(store) + "_" + std::to_string(trans) + ".Tx11t";
}

TStocktakingImportResult ImportCollectorText(int store, int trans, const std::string& text, const std::string& logPath,
                                             const std::function<void(const std::string&)>& progress) {
  TStocktakingImportResult res;
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) {
    res.Ok = false;
    res.Error = LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection.");
    return res;
  }
  db::Connection& c = *conn->Db();
  // A refusal of the database reads as the bilingual "could not be saved"; its own text goes
  // to the log.
  auto refused = [](const std::string& databaseText) { return ui::DatabaseFailureText(databaseText, {}); };
  auto fail = [&](const std::string& why) {
    res.Ok = false;
    res.Error = why;
    return res;
  };

  // The stocktaking's lines, by item, batch and expiry (the first unit counted of each).
  std::map<TKey, TLine> lines;
  const auto r = c.query("SELECT Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty FROM Stock_b "
                         "WHERE Store_id = ? AND Trans_id = ? ORDER BY Item_id, Batch_id, Exp_date, Unit_id",
                         {store, trans});
  if (!r) return fail(refused(r.error));
  for (const auto& row : r.rows) {
    TKey k{row[0].AsString(), static_cast<int>(row[1].AsInteger()), static_cast<int>(row[2].AsInteger())};
    if (lines.count(k)) continue;
    lines[k] = {static_cast<int>(row[3].AsInteger()), ValueMoney(row[4]), ValueMoney(row[5]), true, false, {}, {}};
  }

  std::vector<std::string> fileLines;
  {
    std::stringstream in(text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? text.substr(kByteOrderMark.size())
                                                                                     : text);
    std::string l;
    while (std::getline(in, l)) fileLines.push_back(l);
  }
  if (progress) progress("Reset:" + std::to_string(fileLines.size()));
  std::ofstream log;
  auto logLine = [&](const std::string& s) {
    if (!log.is_open()) log.open(logPath, std::ios::app);
    log << s << "\r\n";
    log.flush();
  };

  int number = 0;
  for (std::string line : fileLines) {
    ++number;
    if (progress) progress("Update:1");
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::vector<std::string> f = fields(line);
    std::string code;
    for (char ch : f.empty() ? std::string() : f[0])
      if (ch != ' ' && ch != '\t') code += ch;
    if (code.empty()) continue;
    ++res.Read;
    // The line is quoted cut: a file may hold a line of any length.
    auto lineError = [&](const std::string& why) {
      return fail(LangText("السطر ", "Line ") + std::to_string(number) + " (" + QuotedText(line) + "): " + why);
    };
    if (f.size() < 2 || f[1].empty()) {
      ++res.Rejected;
      continue;
    }
    Currency qty;
    switch (quantity(f[1], qty)) {
      case TQuantity::Read: break;
      case TQuantity::OutOfRange:
        return lineError(LangText("الكمية خارج المدى المسموح.", "The quantity is out of range."));
      case TQuantity::NotANumber: return lineError(LangText("الكمية ليست رقما.", "The quantity is not a number."));
    }
    const auto batchOutOfRange = [&] {
      return lineError(LangText("رقم التشغيلة خارج المدى المسموح.", "The batch number is out of range."));
    };
    const auto noExpiry = [&] {
      return lineError(LangText("تاريخ الصلاحية ليس تاريخا صحيحا.", "The expiry date is not a valid date."));
    };

    // The code: a barcode of one item, a batch label, or the item number.
    int batch = 0, exp = 0;
    bool known = true;
    const auto bc = c.query("SELECT Item_ID FROM Items_Barcode WHERE BarCode = ?", {code});
    if (!bc) return lineError(refused(bc.error));
    if (bc.size() == 1) code = bc.rows[0][0].AsString();
    else if (bc.size() > 1) known = false;  // a barcode of several items names none of them
    std::string item = code;
    if (known) {
      std::string labelItem;
      int b = 0, e = 0;
      if (ParseBatchCode(code, labelItem, b, e)) {
        item = labelItem;
        batch = b;
        exp = e;
      }
    }
    // Field 3: an expiry month (yyyymm) or a batch; field 4: a small number clears the
    // expiry, a larger one is the expiry when there is none yet, else the batch.
    // A value past what its column holds (a barcode scanned into the batch field) is refused,
    // never cut to 32 bits; an expiry given whole must be a day.
    long long n = 0;
    if (f.size() > 2 && wholeNumber(f[2], n)) {
      if (n >= 100000 && n <= 999999 && IsValidDateInt(static_cast<int>(n) * 100 + 1)) exp = static_cast<int>(n);
      else if (!fits(n)) return batchOutOfRange();
      else batch = static_cast<int>(n);
    }
    if (f.size() > 3 && wholeNumber(f[3], n)) {
      if (n <= 100000) {
        exp = 0;
      } else if (exp == 0) {
        if (!expiryOrMonth(n)) return noExpiry();
        exp = static_cast<int>(n);
      } else {
        if (!fits(n)) return batchOutOfRange();
        batch = static_cast<int>(n);
      }
    }
    const auto it = known ? c.query("SELECT Use_date, Unit_id, Stocktaking_Unit FROM Items WHERE Item_id = ?", {item})
                          : db::QueryResult{};
    if (known && !it) return lineError(refused(it.error));
    if (!known || it.empty()) {
      ++res.Rejected;
      logLine("Barcode:" + item + ",StrLine:" + line);
      continue;
    }
    bool dated = !it.rows[0][0].isNull() && it.rows[0][0].AsInteger() != 0;
    if (!dated && (batch > 0 || exp > 0)) {
      if (const auto u = c.exec("UPDATE Items SET Use_date = 1 WHERE Item_id = ?", {item}); !u) return lineError(refused(u.error));
      dated = true;
    }
    if (!dated) batch = exp = 0;
    if (dated && exp >= 100000 && exp <= 999999) {
      // A month: the store's batch of that month (the given batch's, when one was given),
      // else the 28th of it.
      if (batch > 0) {
        const auto d = c.query("SELECT MIN(Exp_date) FROM Items_stock WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? "
                               "AND Exp_date BETWEEN ? AND ?",
                               {store, item, batch, exp * 100 + 1, exp * 100 + 31});
        if (!d) return lineError(refused(d.error));
        exp = d.scalar().isNull() ? exp * 100 + 28 : static_cast<int>(d.scalar().AsInteger());
      } else {
        Currency price;
        int b = 0, e = exp;
        if (FindItemStockBatchByExpiry(store, item, b, price, e) > Currency{}) {
          batch = b;
          exp = e;
        } else {
          exp = exp * 100 + 28;
        }
      }
    }

    const TKey key{item, batch, exp};
    auto found = lines.find(key);
    if (found != lines.end()) {
      found->second.qty += qty;
      found->second.changed = true;
      continue;
    }
    TLine l;
    const int baseUnit = ValueInt(it.rows[0][1]);
    const int countUnit = ValueInt(it.rows[0][2]);
    l.unit = countUnit > 0 ? countUnit : baseUnit;
    const auto f2 = c.query("SELECT Qty FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {item, l.unit});
    if (!f2) return lineError(refused(f2.error));
    l.unitQty = f2.empty() || f2.scalar().isNull() ? Currency::fromInt(1) : f2.scalar().AsCurrency();
    l.qty = qty;
    l.changed = true;
    GetItemPrices(item, l.unit, batch, exp, l.cost, l.price);
    lines.emplace(key, l);
  }

  // The counted keys written back with their book quantity and difference.
  for (const auto& [k, l] : lines) {
    if (!l.changed) continue;
    const auto b = c.query("SELECT Qty_in - Qty_out FROM Items_stock WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? "
                           "AND Exp_date = ?",
                           {store, k.item, k.batch, k.exp});
    if (!b) return fail(refused(b.error));
    const Currency book = b.empty() || b.scalar().isNull() ? Currency{} : b.scalar().AsCurrency();
    const Currency diff = book - l.qty.mul(l.unitQty, db::Rounding::HalfEven);
    const auto w =
        l.stored ? c.exec("UPDATE Stock_b SET Qty = ?, Qty_Stock = ?, Difference = ? WHERE Store_id = ? AND Trans_id = ? "
                          "AND Item_id = ? AND Batch_id = ? AND Exp_date = ? AND Unit_id = ?",
                          {l.qty, book, diff, store, trans, k.item, k.batch, k.exp, l.unit})
                 : c.exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty, "
                          "Qty_Stock, Difference, cost, Price) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
                          {store, trans, k.item, k.batch, k.exp, l.unit, l.unitQty, l.qty, book, diff, l.cost, l.price});
    if (!w) return fail(k.item + ": " + refused(w.error));
  }
  return res;
}
