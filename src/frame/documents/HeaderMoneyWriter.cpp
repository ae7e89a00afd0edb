/*
 * Works out a document header's money from its line sums, writes it back, and keeps the stored
 * lines' VAT in step with the header discount. HeaderTotals compares the old field values with a
 * fresh computation to decide whether the stored net stands, and WriteHeaderMoney puts its result
 * into the dataset. For the lines, ReadStoredLines fills a TStoredLines whose three vectors run in
 * parallel, and WriteChargedLineVat then updates it along with the table.
 */
#include "frame/documents/HeaderMoneyWriter.h"

#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"

namespace documents {

namespace {

// A money value as the shown decimals hold it; a floating column (the VAT) read the same way.
Currency ShownMoney(const db::Value& v) { return Shown(db::ValueMoney(v)); }
Currency ShownFloat(const db::Value& v) { return v.isNull() ? Currency{} : Shown(Currency::fromDouble(v.AsFloat())); }

// The net `before` its rounding may be stored with: unrounded, or under any rounding the
// settings offer.
bool RoundingOffered(Currency before, Currency stored) {
  // All four combinations of the two flags, so a net saved under an earlier setting is still
  // recognised.
  const TTotalsRounding offered[] = {{false, false}, {true, false}, {false, true}, {true, true}};
  for (const TTotalsRounding& r : offered)
    if (RoundTotal(before, r) == stored) return true;
  return false;
}

}  // namespace

TDocumentTotals HeaderTotals(const TMoneyFields& f, const db::Dataset& h, const TLineSums& lines,
                             TTotalsRounding inForce, const std::string& paidField) {
  THeaderMoney m;
  m.Discount = db::FieldMoney(h.FieldByName(f.Discount));
  m.Extra = db::FieldMoney(h.FieldByName(f.Extra));
  if (!paidField.empty()) m.Paid = db::FieldMoney(h.FieldByName(paidField));
  m.Rounding = inForce;
  TDocumentTotals t = DocumentTotals(lines, m);
  // A header being inserted has nothing stored to keep.
  const db::Value storedNet = h.FieldByName(f.Net).OldValue();
  if (storedNet.isNull()) return t;
  // Old values are brought to the shown decimals first, so a difference beyond them does not count
  // as a change of money.
  const bool sameMoney = ShownMoney(h.FieldByName(f.Goods).OldValue()) == t.Goods &&
                         ShownMoney(h.FieldByName(f.Discount).OldValue()) == t.Discount &&
                         ShownFloat(h.FieldByName(f.Vat).OldValue()) == t.Vat &&
                         ShownMoney(h.FieldByName(f.Extra).OldValue()) == t.Extra;
  const Currency before = t.Net - t.Rounding;
  const Currency kept = ShownMoney(storedNet);
  // A stored net that no offered rounding can produce from these figures is not kept, even when
  // the other money is unchanged.
  if (!sameMoney || !RoundingOffered(before, kept)) return t;
  t.Net = kept;
  // The rounding and the amount due must follow the kept net: with 99.60 before rounding, 100.00
  // kept and 30.00 paid, the rounding is 0.40 and 70.00 is due.
  t.Rounding = kept - before;
  t.Due = t.Net - t.Paid;
  return t;
}

void WriteHeaderMoney(const TMoneyFields& f, db::Dataset& h, const TDocumentTotals& t, const std::string& paidField) {
  auto set = [&h](const std::string& name, Currency v) {
    db::Field& x = h.FieldByName(name);
    // A null field is written even when the total is zero, so the column ends up holding a figure.
    if (x.IsNull() || x.AsCurrency() != v) x.setAsCurrency(v);
  };
  set(f.Discount, t.Discount);
  set(f.Extra, t.Extra);
  if (!paidField.empty()) set(paidField, t.Paid);
  set(f.Goods, t.Goods);
  // The VAT is a floating column: written from the rounded figure, read back exactly.
  db::Field& vat = h.FieldByName(f.Vat);
  if (vat.IsNull() || Currency::fromDouble(vat.AsFloat()) != t.Vat) vat.setAsFloat(t.Vat.toDouble());
  set(f.Net, t.Net);
}

TDocumentTotals StoredHeaderTotals(const TMoneyFields& f, const db::Dataset& h, const TLineSums& lines,
                                   Currency paid) {
  // A dataset without a record gives all zeros, and below, a column the dataset lacks counts as
  // zero.
  if (h.IsEmpty()) return {};
  auto money = [&h](const std::string& name) {
    const db::Field* x = h.FindField(name);
    return x ? db::FieldMoney(*x) : Currency{};
  };
  const db::Field* vat = h.FindField(f.Vat);
  return StoredTotals(lines, money(f.Discount), vat ? ShownFloat(vat->AsValue()) : Currency{}, money(f.Extra),
                      money(f.Net), paid);
}

// The order is a contract: the row overload of StoredHeaderTotals reads these columns by position.
std::vector<std::string> StoredMoneyColumns(const TMoneyFields& f) { return {f.Discount, f.Vat, f.Extra, f.Net}; }

TDocumentTotals StoredHeaderTotals(const TMoneyFields& f, const std::vector<db::Value>& row, size_t first,
                                   const TLineSums& lines, Currency paid) {
  (void)f;
  // The row must hold four values from `first` on; their number is not checked here.
  const db::Value* v = row.data() + first;
  return StoredTotals(lines, db::ValueMoney(v[0]), ShownFloat(v[1]), db::ValueMoney(v[2]), db::ValueMoney(v[3]), paid);
}

bool ReadStoredLines(db::Connection& c, const TMoneyFields& f, const std::string& lineTable, const std::string& where,
                     const db::Params& params, TStoredLines& out, std::string& error, std::string& sql) {
  out = {};
  const std::vector<std::string> columns = LineMoneyColumns(f);
  sql = "SELECT Row_id";
  for (const std::string& col : columns) sql += ", " + col;
  sql += " FROM " + lineTable + " WHERE " + where + " ORDER BY Row_id";
  const auto r = c.query(sql, params);
  if (!r) {
    error = r.error;
    return false;
  }
  for (const auto& row : r.rows) {
    out.Rows.push_back(row[0]);
    out.Lines.push_back(LineMoneyOf(f, row, 1));
    // Row_id takes index 0, so columns.size() is the index of the last money column.
    out.UnitVat.push_back(row[columns.size()]);
  }
  return true;
}

bool WriteChargedLineVat(db::Connection& c, const TMoneyFields& f, const std::string& lineTable,
                         const std::string& where, const db::Params& params, TStoredLines& lines, Currency discount,
                         std::string& error, std::string& sql) {
  // One share per line, in the order of `lines`, so shares[i], Rows[i] and UnitVat[i] belong to
  // the same line.
  const std::vector<Currency> shares = HeaderDiscountShares(lines.Lines, discount);
  sql = "UPDATE " + lineTable + " SET " + f.UnitVat + " = ? WHERE " + where + " AND Row_id = ?";
  for (size_t i = 0; i < lines.Lines.size(); ++i) {
    const TLineMoney& l = lines.Lines[i];
    // A VAT carried without a percent is the customer's as charged: the discount leaves it.
    if (l.TaxPercent.isZero() || l.Qty <= Currency{}) continue;
    // The column holds VAT per unit: a line of 4 charged 15.00 in all stores 3.75.
    const double charged = LineVat(l, shares[i]).toDouble() / l.Qty.toDouble();
    if (!lines.UnitVat[i].isNull() && lines.UnitVat[i].AsFloat() == charged) continue;
    // Values go in the order of the statement's placeholders: the new VAT, those of `where`, then
    // Row_id.
    db::Params p{charged};
    p.insert(p.end(), params.begin(), params.end());
    p.push_back(lines.Rows[i]);
    const auto w = c.exec(sql, p);
    if (!w) {
      // Lines before the failing one have already been updated, in the table and in `lines`.
      error = w.error;
      return false;
    }
    lines.UnitVat[i] = charged;
  }
  return true;
}

}  // namespace documents
