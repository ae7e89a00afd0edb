/*
 * Turns a document's stored lines and header into the money figures its print shows. Typically a
 * print reads its lines, sums them, makes the document's totals from its header and shares the
 * goods total out over the lines. Lines and amounts pair up by index until PrintedLineFields keys
 * them by Row_id and returns a function, which the print hands to TPrintRun::Open to add the
 * figures to its lines dataset. Nothing is kept between calls.
 */
#include "reports/prints/PrintedLines.h"

#include <map>
#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/SqlOrFail.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "reports/prints/PrintRun.h"

// Without a session connection the result is empty, just as for a document with no lines, so a
// caller can't tell the two apart.
std::vector<TPrintedLine> ReadPrintedLines(const std::string& sql, const db::Params& params) {
  std::vector<TPrintedLine> out;
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return out;
  const auto r = ReadOrFail(*conn->Db(), sql, params);
  for (const auto& row : r.rows) {
    TPrintedLine l;
    // Columns are read by position, so a statement with no second discount or VAT selects a
    // literal 0 in that place.
    l.Row = row[0].AsInteger();
    l.Money.Qty = db::ValueMoney(row[1]);
    l.Money.Price = db::ValueMoney(row[2]);
    l.Money.Disc_a = db::ValueMoney(row[3]);
    l.Money.Disc_a_2 = db::ValueMoney(row[4]);
    l.Money.TaxPercent = db::ValueMoney(row[5]);
    out.push_back(l);
  }
  return out;
}

documents::TLineSums PrintedLineSums(const std::vector<TPrintedLine>& lines) {
  documents::TLineSums s;
  for (const TPrintedLine& l : lines) s.Add(l.Money);
  return s;
}

std::vector<Currency> GoodsShares(const std::vector<TPrintedLine>& lines, Currency total) {
  std::vector<Currency> goods;
  goods.reserve(lines.size());
  // The order of lines is kept, since PrintedLineFields takes the i-th amount for the i-th line.
  for (const TPrintedLine& l : lines) goods.push_back(documents::LineGoods(l.Money));
  return documents::Spread(total, goods);
}

documents::TDocumentTotals HeaderTotals(const db::Dataset& header, const documents::TLineSums& lines, Currency paid) {
  if (header.IsEmpty()) return {};
  auto money = [&](const char* name) {
    const db::Field* f = header.FindField(name);
    return f ? db::FieldMoney(*f) : Currency{};
  };
  const db::Field* vat = header.FindField("TaxAmount");  // a float column
  return documents::StoredTotals(lines, money("Disc_a"), vat ? Currency::fromDouble(vat->AsFloat()) : Currency{},
                                 money("Extra_cost"), money("Net_cost"), paid);
}

documents::TDocumentTotals StoredReturnTotals(const db::Dataset& header) {
  if (header.IsEmpty()) return {};
  const Currency goods = db::FieldMoney(header.FieldByName("Items_cost"));
  // The one stored figure serves as both gross and goods: an Items_cost of 80 gives 80 and 80.
  return HeaderTotals(header, documents::TLineSums{goods, goods, {}}, Currency{});
}

void TotalsVariables(TPrintRun& p, const documents::TDocumentTotals& t) {
  p.Variable("Items", documents::MoneyText(t.Goods));
  p.Variable("Discount", documents::MoneyText(t.Discount));
  p.Variable("Vat", documents::MoneyText(t.Vat));
  p.Variable("Extra", documents::MoneyText(t.Extra));
  p.Variable("Rounding", documents::MoneyText(t.Rounding));
  p.Variable("Net", documents::MoneyText(t.Net));
  p.Variable("Paid", documents::MoneyText(t.Paid));
  p.Variable("Due", documents::MoneyText(t.Due));
}

std::function<void(db::Dataset&)> PrintedLineFields(const std::vector<TPrintedLine>& lines,
                                                    const std::vector<Currency>& amounts) {
  struct Shown {
    std::string price, disc, net;
    Currency amount;
  };
  // Keyed by Row_id because the calculation sees only the dataset's current row, not its index. A
  // repeated Row_id would keep the last line's figures.
  std::map<long long, Shown> rows;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const documents::TLineMoney& m = lines[i].Money;
    rows[lines[i].Row] = {documents::PriceText(m.Price), documents::PriceText(m.Disc_a + m.Disc_a_2),
                          documents::PriceText(documents::UnitNet(m)), i < amounts.size() ? amounts[i] : Currency{}};
  }
  return [rows = std::move(rows)](db::Dataset& d) {
    for (const char* f : {"PriceText", "DiscText", "NetText"}) d.AddCalcField(f, db::FieldType::Text, 24);
    d.AddCalcField("Amount", db::FieldType::Currency);
    // The handler takes its own copy of the map, so it doesn't depend on the caller's vectors or
    // on the outer function still existing.
    d.OnCalcFields = [rows](db::Dataset& ds) {
      const auto r = rows.find(ds.FieldByName("Row_id").AsInteger());
      const Shown none;
      const Shown& s = r == rows.end() ? none : r->second;
      ds.FieldByName("PriceText").setAsString(s.price);
      ds.FieldByName("DiscText").setAsString(s.disc);
      ds.FieldByName("NetText").setAsString(s.net);
      ds.FieldByName("Amount").setAsCurrency(s.amount);
    };
  };
}
