#pragma once
// What every master-data editor shares: the screen's dataset `db_` over its table, its
// numbered messages `Fx` and statements `Msg1`, the rights of its screen key on every
// insert, edit and delete, the in-use guard, the id that turns read-only while other
// tables use the row, and the building blocks of a save (name pair, next id, duplicate
// and range refusals). The record, list and tree editors and the picker build on it;
// src/masters/README.md tells how a screen declares itself over them.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/datasets/Tx60ADODataSet.h"
#include "foundation/library/MsgHolder.h"
#include "foundation/schema/MasterReferences.h"
#include "platform/db/Value.h"
#include "platform/ui/Form.h"

namespace db {
class Field;
}
namespace ui {
class Button;
class Component;
}  // namespace ui

namespace masters {

// A table and column that name master rows: a row is in use while one of them holds it.
struct TUsage {
  std::string table;
  std::string column;
};

// The master table a screen keeps.
struct TMasterTable {
  std::string name;                       // "Commissary"
  std::string idField;                    // the key ("Comm_id"), a whole number
  std::string codeField;                  // the user's code ("Vendor_Code"); "" when the table has none
  std::string nameA;                      // the Arabic name, or the one name of a single-name table
  std::string nameE;                      // the English name; "" for a single-name table
  std::string activeField = "Is_active";  // "" when the table has none
  // The name column searched and shown in the session's language.
  const std::string& nameColumn(bool rtl) const { return rtl || nameE.empty() ? nameA : nameE; }
};

// The no-permission text every refused right of the master screens shows.
std::string NoPermissionText();

// When a tool-bar button is enabled: always, while the dataset is open and browsing, or
// while it is open and a row is being edited or inserted.
enum class TButtonState { Always, Browsing, Editing };

struct TToolButton {
  std::string name{};
  ui::BiStr caption{};
  TButtonState state = TButtonState::Always;
  std::function<void()> onClick{};
};

class TMasterForm : public ui::Form {
 public:
  ~TMasterForm() override;

  TMasterTable Table;
  std::string ScreenKey;       // the key of the screen's rights
  std::vector<TUsage> UsedBy;  // where the rows are used
  int InUseMsg = 0;            // Fx number of the in-use refusal
  // After Save the list is read again (in its order) and the saved row shown.
  bool RequeryAfterSave = false;
  bool LockWhenUsed = false;   // a row in use has every field read-only, not only its id
  Tx60MsgHolder Fx;            // the screen's messages by number
  Tx60MsgHolder Msg1;          // the screen's statements; 1 selects its rows

  Tx60ADODataSet& Data() const { return *db_; }
  db::Field& F(const std::string& field) const;
  // The id of the shown row (0 without one).
  int CurrentId() const;

  // (Re)opens db_ on statement 1; an error shows the form's name, ": " and its text and
  // leaves the screen without rows. Lists of combos are reopened first.
  virtual void OpenData();
  // Where rows are used: every column the schema declares as naming a row of Table, then
  // the screen's own UsedBy.
  std::vector<schema::TableColumn> Usages() const;
  // The first table that uses the row with this id, none when no table does. A failing
  // read refuses the event with the database's reason. `deleting`: the row is about to be
  // deleted in this unit of work, which locks it first, so that no save naming it can be
  // written between the look and the deletion.
  std::optional<std::string> UsedIn(const db::Value& id, bool deleting = false);
  bool IsUsed(const db::Value& id);
  // Refuses when the row is in use: the in-use message, then the table that uses it.
  void RefuseIfUsed(const db::Value& id, bool deleting = false);
  // The same for the shown row.
  void RefuseInUse(bool deleting = false);
  // Enables the data buttons by the dataset's state.
  void SetButtons();
  ui::Button* ToolButton(const std::string& name) const;

  // ---- actions of the buttons ----
  void AddClick();
  void SaveClick();
  void CancelClick();
  virtual void DeleteClick() = 0;
  // Drops unsaved changes and opens statement 1 again (back to the first row). The
  // Refresh button asks first while changes are typed (LeaveThen).
  virtual void RefreshClick();
  // The moves of First, Prior, Next and Last (a screen whose dataset holds one row at a
  // time moves by its own queries).
  virtual void MoveFirst();
  virtual void MovePrior();
  virtual void MoveNext();
  virtual void MoveLast();

  // ---- typed changes not saved ----
  // The record (or a list of the screen's, see overrides) holds changes typed and not saved.
  virtual bool HoldsTypedChanges() const;
  // Gives those changes up: every row in edit is cancelled.
  virtual void DropTypedChanges();
  // Leaving the record shown (Refresh, Goto, a move, Add): go runs at once when nothing typed
  // is pending; otherwise the window asks first, and Yes drops the typing, then goes.
  void LeaveThen(std::function<void(TMasterForm& self)> go);

 protected:
  TMasterForm(const std::string& formName, const ui::BiStr& caption);

  // The tool bar "ToolBar" along the top with these buttons, in order.
  void AddToolbar(const std::vector<TToolButton>& buttons);
  // Add, Save, Cancel, Delete, First, Prior, Next and Last, their names followed by suffix.
  std::vector<TToolButton> DataButtons(const std::string& suffix = "");

  // ---- hooks a screen overrides ----
  // Defaults of a new row; the frame's: id 0 (writable), code "0", active, then this.
  virtual void NewRowDefaults() {}
  // The save rules, in the screen's order, built from the blocks below.
  virtual void SaveRules() {}
  // Refusals of an edit beyond the Edit right (a row that may never change).
  virtual void EditRefusal() {}
  // Refusals of a delete beyond the Delete right, before the in-use guard.
  virtual void DeleteRefusal() {}
  // Runs after a cancel (record editors may move to the last row).
  virtual void AfterCancelMove() {}
  // Runs whenever another row shows: after a move, a save, a new row and a cancel
  // (boxes that depend on the shown row follow it here).
  virtual void RowShown() {}

  // ---- rights ----
  bool HasRight(const std::string& operation) const;
  // Refuses with the no-permission text when the user lacks the right.
  void CheckRight(const std::string& operation) const;

  // ---- blocks of a save ----
  // Whether the field's value is new (the row is being inserted) or differs from the
  // stored one: the duplicate tests run only then.
  bool IsNewOrChanged(const std::string& field) const;
  // Refuses with message msg when both names (or the one name) are blank.
  void RequireName(int msg);
  // A new row whose code is blank or whose id is not above 0 takes the next id, and its
  // code becomes that id whatever was typed (a later edit keeps a typed code). A typed code
  // so replaced is told once the row is saved, with the code it was saved under.
  void CodeFromNewId();

  // A blank name takes the other one.
  void FillNamePair();
  // The id field becomes writable and takes the next id (largest plus one), drawn in the
  // save's unit of work under the next-number lock.
  void TakeNextId();
  // Refuses when another row holds the field's value (tested only when it is new or
  // changed). With asInformation the refusal is an information box.
  void RefuseDuplicate(const std::string& field, int msg, bool asInformation = false);
  // Refuses when the field's amount is below lo, or above hi when hasHigh.
  void RefuseOutOfRange(const std::string& field, int msg, db::Currency lo, bool hasHigh = false, db::Currency hi = {});
  // An edited row with a blank code gets its stored code back and is refused.
  void RequireCodeOnEdit(int msg);
  // A whole number read by a statement that guards a save or a delete (a count, an id);
  // a failing statement refuses the event with the database's reason. The one place
  // these statements run, so a test can make one fail.
  virtual db::Value GuardValue(const std::string& sql, const db::Params& params);
  int GuardCount(const std::string& table, const std::string& criterion, const db::Params& params);

  // The id field (every field with LockWhenUsed) is read-only while the shown row is in
  // use, writable otherwise.
  void UpdateIdReadOnly();
  // Runs a prompt titled with message msg; the answer reaches onText only while the
  // user who asked is still logged in, and on the screen still open. The prompt takes one
  // line of characters a box takes, at most maxLength of them (0: no limit).
  void PromptFor(int msg, std::function<void(TMasterForm& self, const std::string& text)> onText,
                 const std::string& initial = "", int maxLength = 0);
  // Moves to the row with this id; false (and nothing moved) when the list has none.
  virtual bool GotoId(const db::Value& id);

  std::unique_ptr<Tx60ADODataSet> db_;

 private:
  void wireDataset();
  std::vector<std::pair<ui::Button*, TButtonState>> buttons_;
  std::string replacedCode_;  // the typed code CodeFromNewId replaced in the save running
};

// The text without the blanks (spaces, tabs, line breaks) at its ends.
std::string TrimText(const std::string& text);

// The text with only the characters of codes kept, in their order: "(", ")", "-", "/", the
// digits, ":", the Latin letters (upper-cased), "_" and the Arabic letters.
std::string KeepCodeChars(const std::string& text);

// The open instance of F in the current session, or null.
template <class F>
F* OpenInstance() {
  ui::Session* s = ui::Session::current();
  if (!s) return nullptr;
  ui::Form* f = s->formOfType(typeid(F));
  return f && !f->closed() ? static_cast<F*>(f) : nullptr;
}

}  // namespace masters
