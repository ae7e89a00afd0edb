/*
 * Decides whether an item may be listed as a part of a kit, and words the refusal when it may not.
 * An item put into itself is refused without a lookup; otherwise packageKit is asked first, and
 * the Items row is read when it has no answer. A refused part still returns true, so the caller
 * must test the refusal as well.
 */
#include "mainlink/exchange/KitParts.h"

#include "foundation/routines/Messages.h"
#include "mainlink/exchange/PackageTexts.h"
#include "platform/db/Connection.h"

namespace exchange {

bool KitPartRefusal(db::Connection& c, const std::string& kit, const std::string& part,
                    const std::function<std::optional<bool>(const std::string&)>& packageKit, std::string& refusal) {
  refusal.clear();
  const bool itself = kit == part;
  bool isKit = itself;
  if (!itself) {
    std::optional<bool> said = packageKit ? packageKit(part) : std::nullopt;
    if (!said) {
      const db::QueryResult r = c.query("SELECT Is_asm FROM Items WHERE Item_id = ?", {part});
      if (!r.ok) {
        refusal = r.error;
        return false;
      }
      // An item with no row here, or with a null Is_asm, counts as no kit and passes.
      said = !r.rows.empty() && !r.rows[0][0].isNull() && r.rows[0][0].AsInteger() != 0;
    }
    isKit = *said;
  }
  if (!isKit) return true;
  const std::string k = text::Quote(kit), p = text::Quote(part), field = text::FieldCaption("Asm_id");
  refusal = LangText("الحقل «" + field + "» للطقم «" + k + "» فيه «" + p + "»، وهو " +
                         (itself ? "الطقم نفسه" : "طقم أيضاً") +
                         ": لا يمكن إضافة صنف مجمع. فرفضت الحزمة كلها ولم يتغير شيء.",
                     "The field '" + field + "' of the kit '" + k + "' holds '" + p + "', " +
                         (itself ? "the kit itself" : "a kit itself") +
                         ": Can't add an assembled Item. The whole package was refused and nothing was changed.");
  return true;
}

}  // namespace exchange
