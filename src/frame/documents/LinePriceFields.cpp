/*
 * Carries a line's price figures between the dataset and a TLinePrice, so a calculation can work
 * on plain values and hand them back. Qty is read but not written back.
 */
#include "frame/documents/LinePriceFields.h"

#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"

namespace documents {

TLinePrice ReadLinePrice(const db::Dataset& l) {
  TLinePrice p;
  p.Qty = db::FieldMoney(l.FieldByName("Qty"));
  p.Price = db::FieldMoney(l.FieldByName("Price"));
  p.Disc_a = db::FieldMoney(l.FieldByName("Disc_a"));
  p.Disc_b = db::FieldMoney(l.FieldByName("Disc_b"));
  p.Disc_a_2 = db::FieldMoney(l.FieldByName("Disc_a_2"));
  p.Disc_b_2 = db::FieldMoney(l.FieldByName("Disc_b_2"));
  p.Cost = db::FieldMoney(l.FieldByName("Cost"));
  // The two tax columns are floating and pass through Currency, so they are held at its precision.
  p.TaxPercent = Currency::fromDouble(l.FieldByName("TaxPercent").AsFloat());
  p.TaxAmount = Currency::fromDouble(l.FieldByName("TaxAmount").AsFloat());
  return p;
}

void WriteLinePrice(db::Dataset& l, const TLinePrice& p) {
  auto set = [&l](const char* f, Currency v) {
    // An equal value is skipped, so the field is not set again without a change; the tax fields
    // below are set on every call.
    if (db::FieldMoney(l.FieldByName(f)) != v) l.FieldByName(f).setAsCurrency(v);
  };
  set("Price", p.Price);
  set("Disc_a", p.Disc_a);
  set("Disc_b", p.Disc_b);
  set("Disc_a_2", p.Disc_a_2);
  set("Disc_b_2", p.Disc_b_2);
  set("Cost", p.Cost);
  l.FieldByName("TaxPercent").setAsFloat(p.TaxPercent.toDouble());
  l.FieldByName("TaxAmount").setAsFloat(p.TaxAmount.toDouble());
}

}  // namespace documents
