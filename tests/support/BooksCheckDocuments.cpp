// Each document equals its own arithmetic: for every live document of every kind whose
// header is drawn from its lines (documents::MoneyKinds), the goods, discount, VAT, extra
// cost and net stored on the header against the same figures recomputed from its stored
// lines by the documents' one arithmetic (DocumentMoney.h). The net may carry any of the
// totals roundings the settings offer: a document keeps the rounding it was saved under.
// Each line's VAT column holds what the line was charged (after its share of the header
// discount), so the lines' stored VAT adds up to the header's.
#include <map>
#include <string>
#include <vector>

#include "frame/documents/DocumentMoney.h"
#include "frame/documents/DocumentMoneyFields.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldReads.h"
#include "support/BooksCheck.h"

namespace books {
namespace {

using documents::TLineMoney;
using documents::TMoneyDocument;

std::string List(const std::vector<int>& v) {
  std::string s;
  for (int x : v) s += (s.empty() ? "" : ", ") + std::to_string(x);
  return s;
}

// The net the arithmetic allows for these figures: the rounding the settings ask for now, or
// any other they offer, whichever the stored net is.
Currency AllowedNet(Currency before, Currency stored) {
  const documents::TTotalsRounding options[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const auto& r : options)
    if (documents::RoundTotal(before, r) == stored) return stored;
  return documents::RoundTotal(before, {});
}

void KindFigures(db::Connection& c, const TMoneyDocument& kind, std::vector<Figure>& out) {
  const documents::TMoneyFields& f = kind.Fields;
  std::string keys, on;
  for (size_t i = 0; i < kind.Keys.size(); ++i) {
    keys += (i ? ", " : "") + std::string("h.") + kind.Keys[i];
    on += (i ? " AND " : "") + std::string("l.") + kind.Keys[i] + " = h." + kind.Keys[i];
  }
  const std::string live = "h.Deleted = 0 AND h.Trans_type IN (" + List(kind.Types) + ")";
  const std::string name = kind.Name + " (" + kind.HeaderTable + ")";
  // Headers: keys, then goods, discount, VAT, extra cost, net.
  const std::string headerSql = "SELECT " + keys + ", h." + f.Goods + ", h." + f.Discount + ", h." + f.Vat + ", h." +
                                f.Extra + ", h." + f.Net + " FROM " + kind.HeaderTable + " h WHERE " + live;
  const auto headers = c.query(headerSql);
  if (!headers.ok) {
    out.push_back({"cannot read the " + name + " headers (" + headers.error + ")", Currency::fromInt(1), Currency()});
    return;
  }
  // Lines of the live documents, grouped by their document's key.
  std::string lineSql = "SELECT " + keys;
  for (const std::string& col : documents::LineMoneyColumns(f)) lineSql += ", " + (col == "0" ? col : "l." + col);
  lineSql += " FROM " + kind.LineTable + " l JOIN " + kind.HeaderTable + " h ON " + on + " WHERE " + live +
             " ORDER BY " + keys + ", l.Row_id";
  const auto lines = c.query(lineSql);
  if (!lines.ok) {
    out.push_back({"cannot read the " + name + " lines (" + lines.error + ")", Currency::fromInt(1), Currency()});
    return;
  }
  const size_t n = kind.Keys.size();
  auto keyText = [&](const std::vector<db::Value>& row) {
    std::string k;
    for (size_t i = 0; i < n; ++i) k += (i ? "/" : "") + row[i].AsString();
    return k;
  };
  std::map<std::string, std::vector<TLineMoney>> byDocument;
  // Each line's stored VAT: its quantity times its VAT column, to the cent.
  std::map<std::string, Currency> storedLineVat;
  const size_t qtyAt = n, vatAt = n + documents::LineMoneyColumns(f).size() - 1;
  for (const auto& row : lines.rows) {
    const std::string key = keyText(row);
    byDocument[key].push_back(documents::LineMoneyOf(f, row, n));
    if (!row[vatAt].isNull())
      storedLineVat[key] += documents::Shown(Currency::fromDouble(db::ValueMoney(row[qtyAt]).toDouble() * row[vatAt].AsFloat()));
  }

  for (const auto& row : headers.rows) {
    const std::string key = keyText(row);
    const Currency goods = db::ValueMoney(row[n]), discount = db::ValueMoney(row[n + 1]),
                   vat = row[n + 2].isNull() ? Currency() : Currency::fromDouble(row[n + 2].AsFloat()),
                   extra = db::ValueMoney(row[n + 3]), net = db::ValueMoney(row[n + 4]);
    documents::THeaderMoney money;
    money.Discount = discount;
    money.Extra = extra;
    const documents::TDocumentTotals t = documents::DocumentTotals(byDocument[key], money);
    const std::string what = name + " " + key + ": ";
    auto figure = [&](const char* label, Currency kept, Currency derived) {
      out.push_back({what + label, kept, derived});
    };
    figure("goods", goods, t.Goods);
    figure("discount", discount, t.Discount);
    figure("VAT", vat, t.Vat);
    figure("lines' VAT", storedLineVat[key], vat);
    figure("extra cost", extra, t.Extra);
    figure("net", net, AllowedNet(t.Net - t.Rounding, net));
  }
}

}  // namespace

std::vector<Figure> DocumentFigures(db::Connection& conn) {
  std::vector<Figure> out;
  for (const TMoneyDocument& kind : documents::MoneyKinds()) KindFigures(conn, kind, out);
  return out;
}

}  // namespace books
