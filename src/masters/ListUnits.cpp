/*
 * Lets the user edit the units of measure in a grid and jump to one by number or by name. The
 * constructor fills in the table, texts, columns and two extra buttons that the base list editor
 * works from. Goto and Find each ask for a text and pass it to GotoNumber or FindName, which both
 * end in GotoId on the loaded list. Saving goes through SaveRules, and the AfterPost handler then
 * reloads the list and returns to the saved row.
 */
#include "masters/ListUnits.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "frame/data/SearchPattern.h"
#include "frame/data/SessionConn.h"
#include "frame/security/Registries.h"
#include "masters/frame/MasterOpener.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "frame/routines/FindText.h"

namespace {

constexpr const char* kScreenKey = "List_Units";

// Whether the text holds a letter of the Arabic block (U+0600 to U+06FF).
bool HasArabicLetter(const std::string& text) {
  // In UTF-8 the letters of this block start with a byte from D8 to DB, while continuation bytes
  // stay within 80 to BF, so one byte decides: U+0628 is stored as D8 A8 and matches on D8.
  for (unsigned char c : text)
    if (c >= 0xD8 && c <= 0xDB) return true;
  return false;
}

}  // namespace

TListUnits::TListUnits()
    : TListEditor("ListUnits", ui::BiStr("وحدات القياس", "Measurement units "),
                  {{"btnGoto", {"انتقال", "Goto"}, masters::TButtonState::Browsing, [this] { GotoClick(); }},
                   {"btnFind", {"بحث", "Find"}, masters::TButtonState::Browsing, [this] { FindClick(); }}}) {
  Table = {"LUnit", "Item_id", "", "Name_a", "Name_e", ""};
  ScreenKey = kScreenKey;
  // Where its rows are used comes from the schema: the columns declared as naming them.
  InUseMsg = 2;
  LockWhenUsed = true;
  Msg1.SetItems({{1, "Select * From LUnit Order By Item_id;", "Select * From LUnit Order By Item_id;"}});
  Fx.SetItems({{1, "من فضلك أدخل الاسم العربي والإنجليزي.", "Please enter Arabic and English names."},
               {2, "لا يمكن حذف هذا السجل لأنه مستخدم بالفعل.", "Can't delete this record because it is already deployed."},
               {4, "رقم السجل", "Record no."},
               {5, "رقم السجل المحدد غير موجود.", "The specified record number not found."},
               {7, "الاسم", "Name"}});
  // Read-only because SaveRules gives a new unit its number.
  AddColumn("Item_id", ui::BiStr("#", "#"), 60).ReadOnly = true;
  AddColumn("Name_a", ui::BiStr("الاسم العربي", "Arabic name"), 200);
  AddColumn("Name_e", ui::BiStr("الاسم الانجليزي", "English name"), 200);
  // A saved unit is shown in the list read again.
  Data().AfterPost = [this](db::Dataset&) {
    // The id has to be read before OpenData, which loads the rows anew and loses the position on
    // the saved one.
    const db::Value id = F("Item_id").AsValue();
    OpenData();
    GotoId(id);
  };
}

void TListUnits::SaveRules() {
  RequireName(1);
  if (F("Item_id").AsInteger() == 0) TakeNextId();
  FillNamePair();
}

void TListUnits::GotoClick() {
  PromptFor(4, [](TMasterForm& self, const std::string& text) { static_cast<TListUnits&>(self).GotoNumber(text); });
}

void TListUnits::FindClick() {
  PromptFor(7, [](TMasterForm& self, const std::string& text) { static_cast<TListUnits&>(self).FindName(text); });
}

void TListUnits::GotoNumber(const std::string& text) {
  // Digits are turned into Latin ones before the parse, so a number typed in Arabic digits is
  // found too.
  if (!GotoId(db::Value(StrToIntDef0(ui::LatinDigits(text))))) ShowErrorMsg(this, Fx.GetItem(5));
}

void TListUnits::FindName(const std::string& text) {
  Tx11AdoConnection* c = SessionConn();
  if (!c || !c->Db()) return;
  const db::Dialect& d = c->Db()->dialect();
  // The script of the typed text picks the column, not the session's language. With several
  // matches the order and the limit of one row give the lowest Item_id.
  const std::string sql = "Select Item_id From LUnit Where " +
                          LikeCriterion(d, HasArabicLetter(text) ? "Name_a" : "Name_e") + " Order By Item_id" +
                          d.limitClause(1);
  const db::QueryResult r = c->Db()->query(sql, {UserLikePattern(text, true)});
  if (!r.ok) RaiseFindFailure(r.error, sql, this);
  // The test for no rows must come first, as rows[0] exists only after a match. A unit found in
  // the table but absent from the loaded list gets the same message.
  if (r.rows.empty() || !GotoId(r.rows[0][0])) ShowErrorMsg(this, Fx.GetItem(5));
}

void RegisterListUnits() {
  RegisterProc("ListUnits", [] { masters::OpenMasterScreen<TListUnits>(kScreenKey, ""); });
  RegisterScreen(kScreenKey, "Measurement units ", "وحدات القياس");
}
