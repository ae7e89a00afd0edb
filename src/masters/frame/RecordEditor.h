#pragma once
// The record editor: one row of the master table at a time, its boxes under a tool bar of
// data buttons (Add, Save, Cancel, Delete, First, Prior, Next, Last), Goto, Print,
// Refresh and Close. The screen declares its table, boxes, searches, delete and print;
// the frame runs the buttons, the rights, the in-use guard and the delete flow.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "masters/frame/MasterForm.h"
#include "platform/db/Connection.h"
#include "platform/ui/controls/Edit.h"

namespace ui {
class CheckBox;
class DBEdit;
class LookupCombo;
class Memo;
class Panel;
class PageControl;
class PopupMenu;
class TabSheet;
}  // namespace ui

namespace masters {

// A search of the Goto button: a prompt, then the first row whose column is LIKE the
// typed text (or, byNumber, whose id equals it).
struct TGotoSearch {
  ui::BiStr caption{};         // the menu entry's caption; empty: the button prompts at once
  int promptMsg = 0;           // Fx number of the prompt's title
  std::string columnA{};       // column searched in Arabic sessions
  std::string columnE{};       // in English sessions ("" = columnA)
  bool appendStar = true;      // the typed text is followed by "*" (names beginning with it)
  bool byNumber = false;       // the typed text is a number compared with the id
  int notFoundMsg = 1;         // Fx number shown when nothing matches
  bool notFoundStops = false;  // the message ends the event (RaiseError) instead of only showing
  std::string from{};          // the rows searched ("" = the table); may join
  std::string idColumn{};      // the id read from them ("" = the id field)
};

class TRecordEditor : public TMasterForm {
 public:
  // Statement 1 is opened and, when StartsWithNewRow, a new row started; a missing Add
  // right shows its refusal and leaves the screen on the first row.
  void OpenData() override;

  // ---- declarations ----
  bool StartsWithNewRow = true;
  bool MoveToLastAfterCancel = false;
  // The delete question: shown when set; "" deletes without asking.
  std::function<std::string()> DeleteQuestion;
  // Sets the delete question to message msg whose "@" becomes the field's value, followed
  // by ": " and the (Arabic) name.
  void AskBeforeDelete(int msg, const std::string& field);
  // Statements run with the delete, in its unit of work, before the row goes.
  std::function<std::vector<db::Statement>(const db::Value& id)> DeleteCleanup;
  // Print: a print of the registry called with the row's id, or a registered procedure
  // printing a whole list ("" for none: the button stays hidden).
  std::string PrintName;
  std::string ListPrintProc;
  std::vector<TGotoSearch> Searches;

  ui::Panel* Fields = nullptr;    // the boxes, a caption beside each
  ui::PopupMenu* Menu = nullptr;  // the Goto menu
  // With a data tab: the pages, the first of which holds Fields (null without).
  ui::PageControl* Pages = nullptr;
  ui::TabSheet* DataTab = nullptr;

  // ---- actions (the buttons call them) ----
  void DeleteClick() override;
  void GotoClick();
  void PrintClick();
  void Search(const TGotoSearch& search);
  // Runs one search for the typed text.
  void SearchFor(const TGotoSearch& search, const std::string& text);

 protected:
  // dataButtonSuffix is appended to the data buttons' names ("btnAdd" + "_db_").
  TRecordEditor(const std::string& formName, const ui::BiStr& caption, const std::string& dataButtonSuffix = "");
  // The boxes on a first tab of that caption, in the pages Pages; the screen adds its
  // other tabs.
  struct TDataTab {
    ui::BiStr caption;
  };
  TRecordEditor(const std::string& formName, const ui::BiStr& caption, const TDataTab& dataTab);

  // Builds Menu from Searches and hides what has no declaration; call at the end of the
  // screen's constructor.
  void FinishLayout();

  // ---- boxes: a caption and a control bound to a field of db_ ----
  ui::DBEdit& AddEdit(const std::string& name, const std::string& field, const ui::BiStr& label, int maxLength = 0,
                      ui::KeyFilter filter = ui::KeyFilter::None);
  ui::CheckBox& AddCheck(const std::string& name, const std::string& field, const ui::BiStr& caption);
  ui::Memo& AddMemo(const std::string& name, const std::string& field, const ui::BiStr& label);
  // A drop-down of a code list, opened with OpenData.
  ui::LookupCombo& AddLookup(const std::string& name, const std::string& field, const ui::BiStr& label,
                             const std::string& listSql, const std::string& keyField, const std::string& listA,
                             const std::string& listE);

  void AfterCancelMove() override;
  // A Delete pressed with no saved row shown, or while the row is being edited or is new,
  // is refused with the reason.
  void RefuseDeleteUnlessBrowsing();
  // The delete after the question: the row, its rights and its use looked at again (the row
  // locked first), then the clean-up and the row, all in one unit of work.
  void deleteNow(const db::Value& id);
  // The message of a search that found nothing (or nothing the list holds).
  void notFound(const TGotoSearch& search);

  // The two above in one: dataTabCaption null for boxes without tabs.
  TRecordEditor(const std::string& formName, const ui::BiStr& caption, const std::string& dataButtonSuffix,
                const ui::BiStr* dataTabCaption);

 private:
  struct Lookup {
    ui::LookupCombo* combo;
    std::string sql;
    std::unique_ptr<db::Dataset> list;
  };
  std::vector<Lookup> lookups_;
};

}  // namespace masters
