/*
 * Extends the figures it is given with those of the returns, going from each return kind to the
 * documents that were returned, and from each document to the shares ReturnShares works out for
 * its returns. Each share gives several kept and derived pairs under one name, so a reported line
 * leads back to both the return and its document. A list that cannot be read becomes a figure of 1
 * against 0, which does not balance, and the walk goes on with the next document or kind.
 */
#include "support/BooksCheckReturns.h"

#include <string>

#include "frame/documents/ReturnShares.h"
#include "platform/db/Connection.h"

namespace books {

std::vector<Figure> WithReturnShareFigures(db::Connection& conn, std::vector<Figure> figures) {
  using documents::TReturnKind;
  for (const TReturnKind& kind :
       {documents::SalesReturnKind(), documents::PurchaseReturnKind(), documents::TillReturnKind()}) {
    std::vector<documents::TReturnSource> sources;
    std::string failed;
    if (!documents::ReturnedDocuments(conn, kind, sources, failed)) {
      figures.push_back({"cannot read the " + kind.Name + " returns (" + failed + ")", Currency::fromInt(1), {}});
      continue;
    }
    for (const documents::TReturnSource& source : sources) {
      std::string of = kind.Name + " document store " + std::to_string(source.Store_id) + " number " +
                       std::to_string(source.Trans_id);
      // Where the kind goes by cashier the till joins the name; without it, equal numbers from two
      // tills would read as one document.
      if (kind.ByCashier) of += " till " + std::to_string(source.Cashier_id);
      std::vector<documents::TReturnShare> shares;
      std::string error;
      if (!documents::ReturnShares(conn, kind, source, shares, error)) {
        figures.push_back({"cannot read the returns of " + of + " (" + error + ")", Currency::fromInt(1), {}});
        continue;
      }
      for (const auto& s : shares) {
        std::string name = kind.Name + " return store " + std::to_string(s.Key.Store_id) + " number " +
                           std::to_string(s.Key.Trans_id);
        if (kind.ByCashier) name += " till " + std::to_string(s.Key.Cashier_id);
        name += " of " + of + ": ";
        figures.push_back({name + "Items_cost (against its share of the goods)", s.Stored.Goods, s.Share.Goods});
        figures.push_back({name + "Disc_a (against its share of the discount)", s.Stored.Discount, s.Share.Discount});
        figures.push_back({name + "TaxAmount (against its share of the VAT)", s.Stored.Vat, s.Share.Vat});
        figures.push_back({name + "Extra_cost less Own_Extra_cost (against its share of the extra cost)", s.Stored.Extra,
                           s.Share.Extra});
        // Stored.Net is already free of s.Own, so the next check adds s.Own to both sides: goods
        // 9.60, extra cost 6.00 and rounding 0.40 make a net of 16.00.
        figures.push_back({name + "Net_cost less Own_Extra_cost (against its share of the net)", s.Stored.Net, s.Share.Net});
        // Its parts add up to its net: goods - discount + VAT + extra cost + its share of the
        // totals rounding, nothing held beyond them.
        figures.push_back({name + "Net_cost (against Items_cost - Disc_a + TaxAmount + Extra_cost + its share of the "
                                  "rounding)",
                           s.Stored.Net + s.Own,
                           s.Stored.Goods - s.Stored.Discount + s.Stored.Vat + s.Stored.Extra + s.Own + s.Share.Rounding});
        // Pushed for a negative amount alone: held to zero, a proper positive own extra cost would
        // be named as off.
        if (s.Own < Currency{})
          figures.push_back({name + "Own_Extra_cost (an extra cost below nothing)", s.Own, Currency{}});
      }
    }
  }
  return figures;
}

}  // namespace books
