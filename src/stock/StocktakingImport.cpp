// The data collector's file read into a stocktaking.
#include "stock/StocktakingImport.h"

#include <cctype>
#include <charconv>
#include <fstream>
#include <limits>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string_view>
#include <tuple>
#include <vector>

#include "engines/stock/ItemPrices.h"
#include "engines/stock/SheetValue.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/QuotedText.h"
#include "frame/data/SessionConn.h"
#include "frame/data/TaskMarks.h"
#include "platform/db/LongTask.h"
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
  bool operator<=(const TKey& o) const { return !(o < *this); }
};

// What the file counted of one key, and what a new line of it needs.
struct TCount {
  Currency qty;
  int lines = 0;  // the file's lines that count it
  bool switchToDates = false;  // the item had no dates and the file gave it a batch or expiry
  int baseUnit = 0, countUnit = 0;
};

// Keys written per slice: the reads and writes of a couple of thousand counted batches, a
// fraction of a second.
constexpr int kSliceKeys = 2000;

// The file's identity in the mark: the same file read again goes on where it stopped.
std::string fileHash(const std::string& text) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char ch : text) {
    h ^= ch;
    h *= 1099511628211ull;
  }
  return std::to_string(h) + "/" + std::to_string(text.size());
}

// The mark's note: the file, then the last key written (its item last: a code may hold
// anything but a line break).
std::string progressNote(const std::string& hash, const TKey& k) {
  return hash + "\n" + std::to_string(k.batch) + "\n" + std::to_string(k.exp) + "\n" + k.item;
}

// The last key written of the file noted, when the note is of that file.
std::optional<TKey> resumeAfter(const std::string& note, const std::string& hash) {
  std::stringstream in(note);
  std::string h, batch, exp, item;
  if (!std::getline(in, h) || h != hash || !std::getline(in, batch) || !std::getline(in, exp)) return std::nullopt;
  std::getline(in, item, '\0');
  long long b = 0, e = 0;
  if (!wholeNumber(batch, b) || !wholeNumber(exp, e) || !fits(b) || !fits(e)) return std::nullopt;
  return TKey{item, static_cast<int>(b), static_cast<int>(e)};
}

}  // namespace

std::string CollectorLogPath(const std::string& folder, int store, int trans) {
  std::string f = folder;
  if (!f.empty() && f.back() != '/') f += '/';
  return f + std::to_string(store) + "_" + std::to_string(trans) + ".Tx11t";
}

std::string CollectorImportTaskName(int store, int trans) {
  return "StocktakingImport " + std::to_string(store) + "/" + std::to_string(trans);
}

std::string CollectorImportCutText() {
  return LangText("توقفت قراءة ملف الجرد قبل نهايتها. الكميات المقروءة حتى الآن محفوظة؛ اقرأ الملف نفسه ثانية "
                  "(«قراءة ملف») لمتابعة القراءة من حيث توقفت دون أن تضاف كمية مرتين.",
                  "The reading of a collector's file stopped before its end. The counts read so far are saved; read "
                  "the same file again (Read file) to go on where it stopped, without adding any count twice.");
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

  std::vector<std::string> fileLines;
  {
    std::stringstream in(text.compare(0, kByteOrderMark.size(), kByteOrderMark) == 0 ? text.substr(kByteOrderMark.size())
                                                                                     : text);
    std::string l;
    while (std::getline(in, l)) fileLines.push_back(l);
  }
  // Each line is read, then written: the bar runs over both.
  if (progress) progress("Reset:" + std::to_string(2 * fileLines.size()));

  // First the whole file is read and placed, writing nothing.
  std::map<TKey, TCount> counts;
  std::vector<std::string> rejectedLog;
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
      rejectedLog.push_back("Barcode:" + item + ",StrLine:" + line);
      continue;
    }
    bool dated = !it.rows[0][0].isNull() && it.rows[0][0].AsInteger() != 0;
    bool switchToDates = false;
    if (!dated && (batch > 0 || exp > 0)) {
      // An earlier line of the file may have given the item its dates already.
      switchToDates = true;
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
    TCount& counted = counts[TKey{item, batch, exp}];
    counted.qty += qty;
    ++counted.lines;
    counted.switchToDates = counted.switchToDates || switchToDates;
    counted.baseUnit = ValueInt(it.rows[0][1]);
    counted.countUnit = ValueInt(it.rows[0][2]);
  }

  // The same file's import cut short goes on after the last key it wrote; its rejected
  // codes are logged already.
  const std::string task = CollectorImportTaskName(store, trans);
  const std::string hash = fileHash(text);
  const std::optional<TKey> after = resumeAfter(TaskProgressNote(c, task), hash);
  res.Resumed = after.has_value();
  if (!res.Resumed && !rejectedLog.empty()) {
    std::ofstream log(logPath, std::ios::app);
    for (const std::string& l : rejectedLog) log << l << "\r\n";
  }
  auto next = after ? counts.upper_bound(*after) : counts.begin();
  // The lines that write nothing (blank, rejected) and those a cut run wrote are done.
  std::size_t toWrite = 0;
  for (auto k = next; k != counts.end(); ++k) toWrite += static_cast<std::size_t>(k->second.lines);
  if (progress && fileLines.size() > toWrite) progress("Update:" + std::to_string(fileLines.size() - toWrite));

  // Then the counted keys are written with their book quantity and difference, a slice at a
  // time.
  auto write = [&](const TKey& k, const TCount& n, std::string& why) {
    if (n.switchToDates) {
      if (const auto u = c.exec("UPDATE Items SET Use_date = 1 WHERE Item_id = ? AND (Use_date IS NULL OR Use_date = 0)",
                                {k.item});
          !u) {
        why = u.error;
        return false;
      }
    }
    const auto held = c.query("SELECT Unit_id, Unit_qty, Qty, cost, Price FROM Stock_b WHERE Store_id = ? AND Trans_id = ? AND "
                              "Item_id = ? AND Batch_id = ? AND Exp_date = ? ORDER BY Unit_id LIMIT 1",
                              {store, trans, k.item, k.batch, k.exp});
    const auto b = c.query("SELECT Qty_in - Qty_out FROM Items_stock WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? "
                           "AND Exp_date = ?",
                           {store, k.item, k.batch, k.exp});
    if (!held || !b) {
      why = !held ? held.error : b.error;
      return false;
    }
    const Currency book = b.empty() || b.scalar().isNull() ? Currency{} : b.scalar().AsCurrency();
    db::ExecResult w;
    if (!held.empty()) {
      // A key the sheet counts already: the file's count is added in the line's unit.
      const int unit = ValueInt(held.rows[0][0]);
      const Currency unitQty = ValueMoney(held.rows[0][1]);
      const Currency qty = ValueMoney(held.rows[0][2]) + n.qty;
      const TSheetLineRead worth = ReadSheetLineValues(
          c, k.item, k.batch, k.exp, {qty, unitQty, ValueMoney(held.rows[0][3]), ValueMoney(held.rows[0][4]), {}, {}});
      if (!worth.Ok) {
        why = worth.Error;
        return false;
      }
      w = c.exec("UPDATE Stock_b SET Qty = ?, Qty_Stock = ?, Difference = ?, Count_cost = ?, Count_price = ? WHERE "
                 "Store_id = ? AND Trans_id = ? AND Item_id = ? AND Batch_id = ? AND Exp_date = ? AND Unit_id = ?",
                 {qty, book, book - qty.mul(unitQty, db::Rounding::HalfEven), worth.Values.CurCost,
                  worth.Values.CurPrice, store, trans, k.item, k.batch, k.exp, unit});
    } else {
      const int unit = n.countUnit > 0 ? n.countUnit : n.baseUnit;
      const auto f2 = c.query("SELECT Qty FROM Items_units WHERE Item_id = ? AND Unit_id = ?", {k.item, unit});
      if (!f2) {
        why = f2.error;
        return false;
      }
      const Currency unitQty = f2.empty() || f2.scalar().isNull() ? Currency::fromInt(1) : f2.scalar().AsCurrency();
      Currency cost, price;
      GetItemPrices(k.item, unit, k.batch, k.exp, cost, price);
      const TSheetLineRead worth = ReadSheetLineValues(c, k.item, k.batch, k.exp, {n.qty, unitQty, cost, price, {}, {}});
      if (!worth.Ok) {
        why = worth.Error;
        return false;
      }
      w = c.exec("INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty, "
                 "Qty_Stock, Difference, cost, Price, Count_cost, Count_price) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                 "?, ?, ?, ?)",
                 {store, trans, k.item, k.batch, k.exp, unit, unitQty, n.qty, book,
                  book - n.qty.mul(unitQty, db::Rounding::HalfEven), cost, price, worth.Values.CurCost,
                  worth.Values.CurPrice});
    }
    if (!w) why = w.error;
    return static_cast<bool>(w);
  };

  TTaskRun run(c, task);
  const int perSlice = db::SliceRows(kSliceKeys);
  bool written = false;  // a slice of this run is committed
  std::string failedItem, databaseText, commitError;
  const db::SliceEnd end = db::RunSlices(
      c,
      [&] {
        if (next == counts.end()) return db::SliceEnd::Done;
        auto last = next;
        for (int i = 1; i < perSlice && std::next(last) != counts.end(); ++i) ++last;
        // The note first: the slice holds the sheet's lock from its start, and a cut after
        // its commit goes on after its last key.
        if (!NoteTaskProgress(c, task, progressNote(hash, last->first))) {
          databaseText = c.lastError();
          return db::SliceEnd::Failed;
        }
        int lines = 0;
        for (auto k = next;; ++k) {
          if (!write(k->first, k->second, databaseText)) {
            failedItem = k->first.item;
            return db::SliceEnd::Failed;
          }
          lines += k->second.lines;
          if (k == last) break;
        }
        next = std::next(last);
        written = true;
        if (progress) progress("Update:" + std::to_string(lines));
        return next == counts.end() ? db::SliceEnd::Done : db::SliceEnd::More;
      },
      commitError);
  if (end == db::SliceEnd::Done) {
    run.Ended();
    return res;
  }
  // The database's own words go to the log; the user reads what it means for the sheet.
  // It names the item whose line the database would not take.
  const std::string why = (failedItem.empty() ? std::string() : failedItem + ": ") +
                          refused(commitError.empty() ? databaseText : commitError);
  if (!written && !res.Resumed) {
    // Nothing of the file is on the sheet: read again, it starts from its first line.
    run.Ended();
    return fail(why);
  }
  res.Stopped = true;
  return fail(why + "\r\n" + CollectorImportCutText());
}
