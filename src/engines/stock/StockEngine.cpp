// The engine object, its texts and the small reads every part of it shares.
#include <utility>

#include "engines/ledger/CashLedger.h"
#include "engines/stock/StockInternal.h"
#include "engines/stock/ItemFacts.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "platform/db/ReadFailure.h"
#include "platform/db/Value.h"

TTStock::TTStock(Tx11AdoConnection& Conn1) : CashAdm(TCashLedger::CreateUser(Conn1)), DBStockCon(Conn1) {
  // By default follow the settings record of the session making the call.
  UseExpireDate = [] {
    const TUniMainModule* m = UniMainModule();
    return m && m->SetupData && m->SetupData->UseExpireDate;
  };
}

std::unique_ptr<TTStock> TTStock::CreateUser(Tx11AdoConnection& Conn1) { return std::make_unique<TTStock>(Conn1); }

TTStock::~TTStock() = default;

db::Connection& TTStock::Db() const { return *DBStockCon.Db(); }

bool TTStock::storeNumber(const std::string& text, int& store) {
  // The store travels as text in the movement calls; only a whole number names a store.
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  size_t end = text.size();
  while (end > i && text[end - 1] == ' ') --end;
  const std::string t = text.substr(i, end - i);
  bool ok = !t.empty() && t.size() <= 10;
  for (size_t k = 0; ok && k < t.size(); ++k) ok = (t[k] >= '0' && t[k] <= '9') || (k == 0 && t[k] == '-' && t.size() > 1);
  if (ok) {
    const long long v = std::stoll(t);
    ok = v >= INT32_MIN && v <= INT32_MAX;
    if (ok) store = static_cast<int>(v);
  }
  if (!ok) ErrorMsg = TStockText::BadStore(text);
  return ok;
}

// ---- texts ----

std::string TStockText::Pick(const char* arabic, const char* english) { return LangTextGlobal(arabic, english); }

std::string TStockText::BalanceTemplate() {
  return Pick("رصيد الصنف (@1 - @2 ) الحالى هو (@3) لا يسمح باتمام العملية",
              "Balance of item (@1 - @2 ) is (@3) disallow operation to be completed. ");
}

namespace {
void ReplaceAll(std::string& s, const std::string& what, const std::string& with) {
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size())) s.replace(p, what.size(), with);
}
}  // namespace

std::string TStockText::BalanceRefusal(TTStock& e, const std::string& item, Currency balance) {
  std::string t = BalanceTemplate();
  const std::string name = stockdb::ItemName(e.Db(), item);
  // Placeholders are replaced one after the other on the template only, so an item name
  // that itself holds "@3" stays as it is.
  const size_t p1 = t.find("@1");
  if (p1 != std::string::npos) t.replace(p1, 2, item);
  const size_t p2 = t.find("@2", p1 == std::string::npos ? 0 : p1 + item.size());
  if (p2 != std::string::npos) t.replace(p2, 2, name);
  const size_t p3 = t.find("@3", p2 == std::string::npos ? 0 : p2 + name.size());
  const int unit = TRefusalUnit::unitFor(item);
  if (p3 != std::string::npos)
    t.replace(p3, 2, unit ? stockdb::BalanceInUnit(e.Db(), item, unit, balance) : balance.toString());
  return t;
}

thread_local TRefusalUnit::Line TRefusalUnit::current_;

std::string TStockText::OutOfStock() { return Pick("لايوجد رصيد للصنف.", "Out of stock for item."); }

std::string TStockText::KitTooDeep(const std::string& item) {
  std::string t = Pick("مكونات الصنف المجمع (@1) متداخلة بلا نهاية.", "The components of kit (@1) contain the kit itself.");
  ReplaceAll(t, "@1", item);
  return t;
}

namespace {

// The name of the item's base unit in the session's language (the other when it has none).
std::string BaseUnitName(TTStock& e, const std::string& item) {
  const std::string mine = LangTextGlobal("Name_a", "Name_e"), other = LangTextGlobal("Name_e", "Name_a");
  const auto u = e.Db().query("SELECT COALESCE(NULLIF(lu." + mine + ", ''), lu." + other +
                                  ") FROM Items i LEFT JOIN LUnit lu ON lu.Item_id = i.Unit_id WHERE i.Item_id = ?",
                              {item});
  return u.ok && !u.rows.empty() && !u.rows[0][0].isNull() ? u.rows[0][0].AsString() : std::string();
}

// "2 " before an empty unit name reads "2 and", "2:" or "2."; no double space is left, nor a
// space before a colon or a full stop.
std::string Tidy(const std::string& text) {
  std::string tidy;
  for (char ch : text) {
    if (ch == ' ' && !tidy.empty() && tidy.back() == ' ') continue;
    if ((ch == ':' || ch == '.') && !tidy.empty() && tidy.back() == ' ') tidy.pop_back();
    tidy += ch;
  }
  return tidy;
}

}  // namespace

std::string TStockText::KitPartShort(TTStock& e, const std::string& kit, const std::string& part, Currency need,
                                     Currency held) {
  std::string t = Pick("لا يكفي رصيد المكوّن (@1 - @2) من الطقم (@3) في هذا المستودع: يحتاج الطقم @4 @5 وفي المستودع @6 @5.",
                       "Not enough of part (@1 - @2) of kit (@3) in this store: the kit needs @4 @5 and the store "
                       "holds @6 @5.");
  return Tidy(
      Fill(t, {part, stockdb::ItemName(e.Db(), part), kit, need.toString(), BaseUnitName(e, part), held.toString()}));
}

namespace {
// The batch a return's goods came back to, as its text names it.
std::string ReturnedBatch(int batch, int exp) {
  std::string where = batch != 0 ? std::to_string(batch) : TStockText::Pick("بلا رقم", "with no number");
  if (exp != 0) where += TStockText::Fill(TStockText::Pick(" (تنتهي صلاحيتها @1)", " (expiring @1)"), {IntDateToStr(exp)});
  return where;
}
}  // namespace

std::string TStockText::ReturnedPartsGone(TTStock& e, const std::string& part, int batch, int exp, Currency held) {
  const std::string t =
      Pick("المكونات التي أعادها هذا المرتجع من الصنف (@1 - @2) دخلت تشغيلته @3، وفيها الآن @4 @5: بيعت أو نُقلت "
           "منها بعد ذلك، فلا يمكن للمرتجع أن يعيدها.",
           "The parts this return brought back of item (@1 - @2) went into its batch @3, which now holds @4 @5: "
           "they have been sold or moved since, so the return cannot give them back.");
  return Tidy(
      Fill(t, {part, stockdb::ItemName(e.Db(), part), ReturnedBatch(batch, exp), held.toString(), BaseUnitName(e, part)}));
}

std::string TStockText::ReturnedGoodsGone(TTStock& e, const std::string& item, int batch, int exp, Currency held) {
  // An item kept without batches has one row in the store: its stock.
  const bool batched = batch != 0 || exp != 0;
  const std::string t =
      batched ? Pick("ما أعاده هذا المرتجع من الصنف (@1 - @2) دخل تشغيلته @3، وفيها الآن @4 @5: بيع أو نُقل منها بعد "
                     "ذلك، فلا يمكن للمرتجع أن يعيده.",
                     "What this return brought back of item (@1 - @2) went into its batch @3, which now holds @4 @5: it "
                     "has been sold or moved since, so the return cannot give it back.")
              : Pick("ما أعاده هذا المرتجع من الصنف (@1 - @2) دخل رصيده في المستودع، وفيه الآن @4 @5: بيع أو نُقل بعد "
                     "ذلك، فلا يمكن للمرتجع أن يعيده.",
                     "What this return brought back of item (@1 - @2) went into its stock in the store, which now "
                     "holds @4 @5: it has been sold or moved since, so the return cannot give it back.");
  return Tidy(
      Fill(t, {item, stockdb::ItemName(e.Db(), item), ReturnedBatch(batch, exp), held.toString(), BaseUnitName(e, item)}));
}

std::string TStockText::Fill(const std::string& t, const std::vector<std::string>& with) {
  std::string out;
  for (size_t i = 0; i < t.size(); ++i) {
    const size_t n = i + 1 < t.size() && t[i] == '@' && t[i + 1] >= '1' && t[i + 1] <= '9' ? t[i + 1] - '1' : with.size();
    if (n < with.size()) {
      out += with[n];
      ++i;
    } else {
      out += t[i];
    }
  }
  return out;
}

std::string TStockText::BadStore(const std::string& store) {
  std::string t = Pick("رقم المستودع غير صحيح: @1", "Incorrect store number: @1");
  ReplaceAll(t, "@1", store);
  return t;
}

std::string TStockText::DbFailure(const std::string& prefix, const db::Connection& c) {
  return prefix + c.lastError();
}

// ---- small reads ----

namespace stockdb {

Currency Money(const db::Value& v) { return v.AsCurrency(); }

bool IsKit(db::Connection& c, const std::string& item) { return ItemFactsRead(c, item).IsKit; }

bool KitParts(db::Connection& c, const std::string& kit, std::vector<TKitPart>& parts) {
  parts.clear();
  const auto r = c.query("SELECT Asm_id, Qty FROM Items_asm WHERE Item_id = ? ORDER BY Asm_id", {kit});
  if (!r.ok) return false;
  for (const auto& row : r.rows) parts.push_back({row[0].AsString(), row[1].AsCurrency()});
  return true;
}

std::string ItemName(db::Connection& c, const std::string& item) {
  TItemFacts f;
  if (!ReadItemFacts(c, item, f)) return {};
  const bool arabic = LangTextGlobal("Name_a", "Name_e") == "Name_a";
  const std::string& mine = arabic ? f.Name_a : f.Name_e;
  return mine.empty() ? (arabic ? f.Name_e : f.Name_a) : mine;
}

std::string BalanceInUnit(db::Connection& c, const std::string& item, int unit, Currency balance) {
  const std::string mine = LangTextGlobal("Name_a", "Name_e"), other = LangTextGlobal("Name_e", "Name_a");
  auto name = [&](const char* u) {
    return std::string("COALESCE(NULLIF(") + u + "." + mine + ", ''), " + u + "." + other + ")";
  };
  const auto r = c.query("SELECT iu.Qty, " + name("lu") + ", " + name("bu") +
                             " FROM Items i JOIN Items_units iu ON iu.Item_id = i.Item_id AND iu.Unit_id = ?"
                             " LEFT JOIN LUnit lu ON lu.Item_id = iu.Unit_id LEFT JOIN LUnit bu ON bu.Item_id = i.Unit_id"
                             " WHERE i.Item_id = ? AND i.Unit_id <> iu.Unit_id",
                         {unit, item});
  if (!r.ok || r.rows.empty()) return balance.toString();
  const Currency per = Money(r.rows[0][0]);
  if (per <= Currency::fromInt(1)) return balance.toString();
  return balance.div(per).toString() + " " + r.rows[0][1].AsString() + " = " + balance.toString() + " " +
         r.rows[0][2].AsString();
}

bool RowBalance(db::Connection& c, int store, const std::string& item, int batch, int exp, Currency& balance) {
  constexpr const char* sql =
      "SELECT Qty_in, Qty_out FROM Items_stock WHERE Store_id = ? AND Item_id = ? AND Batch_id = ? AND Exp_date = ?";
  const auto r = c.query(sql, {store, item, batch, exp});
  if (db::Answered(r, sql).empty()) return false;
  balance = r.rows[0][0].AsCurrency() - r.rows[0][1].AsCurrency();
  return true;
}

}  // namespace stockdb
