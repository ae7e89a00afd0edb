/*
 * Keeps a document header's discount percent, discount, extra cost and net within their ranges. A
 * rule names the columns that play each part, and an empty name leaves that part out. BreachOf
 * holds the ranges, and both entry points ask it: GuardTypedHeaderMoney while a value is being
 * typed, before the column takes it, and CheckHeaderMoney over the values the header already
 * holds. The second catches what typing can't, such as a discount that fitted until the goods went
 * down.
 */
#include "frame/documents/HeaderMoneyRule.h"

#include "foundation/routines/Messages.h"
#include "frame/documents/DocumentMoney.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Dataset.h"
#include "platform/db/DatasetError.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/Form.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/FieldCaption.h"

namespace documents {

namespace {

const db::Field* fieldOf(const db::Dataset& h, const std::string& name) {
  return name.empty() ? nullptr : h.FindField(name);
}

// Column names match without regard to ASCII case. An empty name matches nothing, not even another
// empty one.
bool same(const std::string& a, const std::string& b) { return !a.empty() && db::AsciiLower(a) == db::AsciiLower(b); }

// A column that is unnamed or absent counts as zero.
Currency figure(const db::Dataset& h, const std::string& name) {
  const db::Field* f = fieldOf(h, name);
  return f ? db::FieldMoney(*f) : Currency{};
}

// The box of `form` that shows `column` of `h`.
ui::DBEdit* boxOf(ui::Form& form, const db::Dataset& h, const std::string& column) {
  for (const auto& c : form.components())
    if (auto* box = dynamic_cast<ui::DBEdit*>(c.get()); box && box->Link.dataset() == &h && same(box->DataField(), column))
      return box;
  return nullptr;
}

// What the rule calls a figure that no box of the screen shows (one set by the screen
// itself): the name a person knows it by.
ui::BiStr figureName(const THeaderMoneyRule& rule, const std::string& column) {
  if (same(column, rule.Percent)) return {"الخصم %", "Discount %"};
  if (same(column, rule.Discount)) return {"الخصم", "Discount"};
  if (same(column, rule.Extra)) return {"مصاريف إضافية", "Extra cost"};
  return {"الصافي", "Net"};
}

std::string trimmed(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

}  // namespace

THeaderMoneyRule DiscountAndExtraRule() { return {"Items_cost", "Disc_b", "Disc_a", "Extra_cost", "Net_cost"}; }

// A return's typed extra cost is kept apart from the share of its document's extra cost it
// credits, which the return works out itself.
THeaderMoneyRule ExtraOnlyRule() { return {"", "", "", "Own_Extra_cost", "Net_cost"}; }

// Judges value as if it stood in column, and returns nothing when it fits or the rule gives that
// column no part. The other figures come from the header as it is now.
std::optional<TRuleBreach> BreachOf(const THeaderMoneyRule& rule, const db::Dataset& h, const std::string& column,
                                    Currency value) {
  if (same(column, rule.Percent) && (value < Currency{} || value > Currency::fromInt(100)))
    return TRuleBreach{"نسبة الخصم من 0 إلى 100.", "a discount is a percent from 0 to 100."};
  if (same(column, rule.Discount)) {
    const Currency goods = figure(h, rule.Goods);
    // Goods of zero or less leave 0 as the only discount allowed: with goods of 200 a discount of
    // 250 is refused, with goods of -50 even 1 is.
    const Currency most = goods > Currency{} ? goods : Currency{};
    if (value < Currency{} || value > most)
      return TRuleBreach{"الخصم من 0 حتى قيمة الأصناف " + MoneyText(most) + ".",
                         "a discount is from 0 up to the goods, " + MoneyText(most) + "."};
  }
  if (same(column, rule.Extra) && value < Currency{})
    return TRuleBreach{"المصاريف الإضافية لا تقل عن 0.", "an extra cost is not below 0."};
  if (same(column, rule.Net) && value < Currency{})
    return TRuleBreach{"الصافي لا يقل عن 0: خصم أو مصاريف لا تتفق مع الأصناف.",
                       "a net is not below 0: a discount or an extra cost does not fit the goods."};
  return std::nullopt;
}

void GuardTypedHeaderMoney(db::Dataset& h, const THeaderMoneyRule& rule) {
  for (const std::string& name : {rule.Percent, rule.Discount, rule.Extra}) {
    db::Field* f = name.empty() ? nullptr : h.FindField(name);
    if (!f) continue;
    // The handler already on the field is kept and runs after the check, so its text rules still
    // apply. One assigned later would replace this check.
    auto own = f->OnSetText;
    f->OnSetText = [rule, own](db::Field& field, const std::string& text) {
      // Text that does not parse as money is not judged here but goes on to the field's own
      // handling.
      if (const auto typed = Currency::parse(trimmed(text)))
        if (const auto why = BreachOf(rule, field.DataSet(), field.Name(), *typed))
          throw db::FieldValueError(field.Label(), text, why->Arabic, why->English);
      if (own) own(field, text);
      else field.setAsString(text);
    };
  }
}

void CheckHeaderMoney(const db::Dataset& h, const THeaderMoneyRule& rule, ui::Form& form, bool withNet) {
  std::vector<std::string> columns{rule.Percent, rule.Discount, rule.Extra};
  // The net goes last, so a bad discount or extra cost is reported before the net it may have
  // spoiled.
  if (withNet) columns.push_back(rule.Net);
  for (const std::string& column : columns) {
    const db::Field* f = fieldOf(h, column);
    if (!f) continue;
    const auto why = BreachOf(rule, h, column, db::FieldMoney(*f));
    if (!why) continue;
    ui::DBEdit* box = boxOf(form, h, column);
    const ui::BiStr caption = box ? ui::CaptionOfControl(*box) : figureName(rule, column);
    // Built only to word the message in both languages; it is not thrown.
    const db::FieldValueError e(f->Label(), f->DisplayText(), why->Arabic, why->English);
    // The focus moves first, because RaiseError ends the event.
    if (box) box->SetFocus();
    RaiseError(LangText(e.named(caption.pick(true), true), e.named(caption.pick(false), false)), &form, box);
  }
}

}  // namespace documents
