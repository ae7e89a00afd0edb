#include "reports/prints/PrintedLines.h"

#include <map>
#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SessionConn.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"

std::vector<TPrintedLine> ReadPrintedLines(const std::string& sql, const db::Params& params) {
  std::vector<TPrintedLine> out;
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return out;
  const auto r = conn->Db()->query(sql, params);
  if (!r) RaiseDbError(conn->Db()->lastError());
  for (const auto& row : r.rows) {
    TPrintedLine l;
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
  for (const TPrintedLine& l : lines) goods.push_back(documents::LineGoods(l.Money));
  return documents::Spread(total, goods);
}

std::function<void(db::Dataset&)> PrintedLineFields(const std::vector<TPrintedLine>& lines,
                                                    const std::vector<Currency>& amounts) {
  struct Shown {
    std::string price, disc, net;
    Currency amount;
  };
  std::map<long long, Shown> rows;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const documents::TLineMoney& m = lines[i].Money;
    rows[lines[i].Row] = {documents::PriceText(m.Price), documents::PriceText(m.Disc_a + m.Disc_a_2),
                          documents::PriceText(documents::UnitNet(m)), i < amounts.size() ? amounts[i] : Currency{}};
  }
  return [rows = std::move(rows)](db::Dataset& d) {
    for (const char* f : {"PriceText", "DiscText", "NetText"}) d.AddCalcField(f, db::FieldType::Text, 24);
    d.AddCalcField("Amount", db::FieldType::Currency);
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
