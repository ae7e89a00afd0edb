#pragma once
// The modal picker of a master table: a read-only grid G over the rows of statement 1
// (only the active ones when the caller asks), a box above it whose typing keeps the rows
// whose name begins with the text, Find, Sort, Refresh and Add where the screen has them,
// and OK and Cancel that answer the caller's callback. The screen declares its table,
// columns, messages and result fields (TakeResult); ShowMasterPicker opens it.
#include <functional>
#include <memory>
#include <string>

#include "foundation/library/MsgHolder.h"
#include "masters/frame/AskerGuard.h"
#include "masters/frame/MasterForm.h"
#include "platform/db/Value.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
class Edit;
class PopupMenu;
struct GridColumn;
}  // namespace ui

namespace masters {

class TMasterPicker : public ui::Form {
 public:
  ~TMasterPicker() override;

  TMasterTable Table;
  Tx60MsgHolder Fx;    // the picker's messages
  Tx60MsgHolder Msg1;  // statement 1: the rows offered, without a criterion
  // Flag set by the opener: only rows whose active flag is not 0.
  bool OnlyActive = false;
  int NoRecordsMsg = 0;    // Fx number of the empty-list message
  int FindMsg = 0;         // Fx number of the Find prompt's title
  std::string FindColumn;  // the column Find searches ("" = the Arabic name, in both languages)
  bool HasSort = false;
  bool HasRefresh = false;
  // What Add opens ("" hides the button).
  std::function<void()> OnAdd;
  // Enter picks the row and Escape cancels, in the grid (without Shift).
  bool UsesKeys = false;
  // A condition on the rows (with its bound values) the opener restricts the list by.
  std::string Criterion;
  db::Params CriterionParams;
  // Whether creating the picker loads the list (a caller may show it itself).
  bool LoadsOnCreate = true;
  // Whether a loaded list keeps only the rows whose name begins with the box's text.
  bool FilterLoadedRows = true;
  // OK on an empty list still answers 1 (TakeResult then leaves the results empty).
  bool OkOnEmpty = false;
  // A screen key whose Open right the picker asks each time it loads ("" for none): a
  // user without it gets no picker.
  std::string OpenRightKey;
  // Hides the name box above the grid.
  void HideNameBox();

  db::Dataset* Rows() const { return db_.get(); }
  ui::DBGrid* G = nullptr;
  ui::Edit* NameBox = nullptr;
  ui::PopupMenu* Menu = nullptr;

  // Statement 1 with the active criterion when OnlyActive, in the chosen order. An empty
  // list shows the no-records message and closes the picker when closeWhenEmpty.
  void LoadList(bool closeWhenEmpty = true);

  void OkClick();
  void FindClick();
  void FindFor(const std::string& text);
  void SortBy(const std::string& column);
  // The name box changed: by default the loaded rows are filtered by the typed beginning.
  virtual void NameTyped();

 protected:
  // nameBoxName names the box above the grid ("xvendorName"); gridName the grid.
  TMasterPicker(const std::string& formName, const ui::BiStr& caption, const std::string& nameBoxName,
                const std::string& gridName = "G");
  // Copies the current row into the result fields.
  virtual void TakeResult() = 0;
  // The statement of the list and its bound values: statement 1 with the active criterion
  // and Criterion, in the chosen order.
  virtual std::string ListStatement(db::Params& params) const;
  // Opens the list on the statement; an error shows the form's name and the reason and
  // leaves the grid empty. False when nothing was opened.
  bool OpenList(const std::string& sql, const db::Params& params);
  const std::string& Order() const { return order_; }
  // Keeps the loaded rows whose name in the session language begins with the box's text.
  void FilterByTypedName();
  // Runs after the list is (re)opened, for a screen with more than one grid over it.
  virtual void ListOpened() {}
  ui::GridColumn& AddColumn(const std::string& field, const ui::BiStr& title, int width);
  // The name column of the session's language.
  ui::GridColumn& AddNameColumn(const ui::BiStr& title, int width);
  // Hides what the screen does not declare; call at the end of its constructor.
  void FinishLayout();

  std::unique_ptr<db::Dataset> db_;

 private:
  std::string activeCriterion() const;
  // The active criterion and Criterion joined by And ("" when neither), with its values.
  std::string listCriterion(db::Params& params) const;
  std::string order_;
};

// Opens the session's picker P: setup sets its flags, the list is loaded and the picker
// shown modally. onResult receives the picker and the modal result (1 OK, 2 Cancel),
// only while the user who opened it is still logged in; an empty list closes the picker
// and onResult hears nothing.
template <class P>
void ShowMasterPicker(std::function<void(P& picker, int modalResult)> onResult,
                      const std::function<void(P& picker)>& setup = {}) {
  P& p = ui::FormInstance<P>();
  if (p.closed()) return;
  if (setup) setup(p);
  p.LoadList();
  if (p.closed()) return;
  P* picker = &p;
  p.ShowModal(ForAsker(std::function<void(int)>([picker, onResult](int result) {
    if (onResult) onResult(*picker, result);
  })));
}

}  // namespace masters
