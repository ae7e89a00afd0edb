#pragma once
// The rule every document header holds its money to: a discount from 0 up to the goods it
// comes off (as a percent, from 0 to 100), an extra cost of 0 or more, and a net of 0 or
// more. A screen names the boxes of its header the rule applies to (TDocumentDecl::
// HeaderRule); the frame refuses a value typed into one of them at that box, naming it, the
// typing kept and nothing written, and refuses a save whose header breaks the rule, naming
// the box that holds the figure.
#include <optional>
#include <string>

#include "platform/db/Money.h"

namespace db {
class Dataset;
class Field;
}  // namespace db
namespace ui {
class Form;
}

namespace documents {

// The header columns the rule reads; an empty name: the header has no such box.
struct THeaderMoneyRule {
  std::string Goods;     // what a discount comes off ("Items_cost")
  std::string Percent;   // the discount as a percent of the goods ("Disc_b")
  std::string Discount;  // the discount's amount ("Disc_a")
  std::string Extra;     // the extra cost ("Extra_cost")
  std::string Net;       // the net ("Net_cost")
  bool Declared() const { return !Percent.empty() || !Discount.empty() || !Extra.empty() || !Net.empty(); }
};

// The rule of a sale or purchase header: Items_cost, Disc_b, Disc_a, Extra_cost, Net_cost.
THeaderMoneyRule DiscountAndExtraRule();
// A header with an extra cost and a net only (a return).
THeaderMoneyRule ExtraOnlyRule();

// Why a value of `column` breaks the rule over the header `h` (whose other figures stand as
// they are), in both languages; nothing when it keeps it.
struct TRuleBreach {
  std::string Arabic, English;
};
std::optional<TRuleBreach> BreachOf(const THeaderMoneyRule& rule, const db::Dataset& h, const std::string& column,
                                    Currency value);

// A value typed into one of the rule's columns that breaks it is refused before it is
// written (db::FieldValueError, which the box names by its caption); the column's own
// reading of the typed text (its decimals) runs after the rule passes it.
void GuardTypedHeaderMoney(db::Dataset& h, const THeaderMoneyRule& rule);

// The header as it is about to be saved: the first figure that breaks the rule (percent,
// discount, extra cost, then the net when `withNet`) is refused naming the box of `form`
// that shows it, with the focus on that box; a figure no box shows (one the screen sets
// itself) is named as such ("Extra cost"). Ends the event (RaiseError).
void CheckHeaderMoney(const db::Dataset& h, const THeaderMoneyRule& rule, ui::Form& form, bool withNet);

}  // namespace documents
