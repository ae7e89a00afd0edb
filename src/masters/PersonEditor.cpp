/*
 * Supplies the common setup and save checks for people kept by number and name. The constructor
 * builds the query and messages from the table and texts a screen passes in, and SaveRules runs
 * the shared checks around the screen's own SavePersonRules.
 */
#include "masters/PersonEditor.h"

#include "foundation/routines/Messages.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/DBEdit.h"

TPersonEditor::TPersonEditor(const std::string& formName, const ui::BiStr& caption, const masters::TMasterTable& table,
                             const TPersonTexts& texts)
    : TRecordEditor(formName, caption) {
  Table = table;
  // Both languages read the same rows, and no order is asked for.
  Msg1.SetItems({{1, "Select * From " + table.name, "Select * From " + table.name}});
  Fx.SetItems(
      {{2, texts.searchPrompt.ar, texts.searchPrompt.en},
       {3, "لا يوجد سجل يطابق الاسم المعطى.", "No matching record for the given name."},
       {4, texts.badNumber.ar, texts.badNumber.en},
       {5, "الاسم غير صحيح.", "Incorrect name."},
       {6, texts.numberTaken.ar, texts.numberTaken.en},
       {7, "الاسم مكرر.", "Duplicated name."},
       {13, "لا يمكن حذف هذا السجل لأنه مستخدم حالياً.", "Can't delete this record because it is currently deployed."}});
  InUseMsg = 13;
  MoveToLastAfterCancel = true;
  Searches = {{.caption = {},
               .promptMsg = 2,
               .columnA = table.nameA,
               .appendStar = false,
               .notFoundMsg = 3,
               .notFoundStops = true}};
}

void TPersonEditor::AddNumberAndName(const ui::BiStr& numberLabel, int idLength, const ui::BiStr& nameLabel) {
  AddEdit("x" + Table.idField, Table.idField, numberLabel, idLength, ui::KeyFilter::Digits);
  AddEdit("x" + Table.nameA, Table.nameA, nameLabel, 50);
}

void TPersonEditor::SaveRules() {
  // A number of -3 stops here with message 4, while 0 goes on as the mark of a person still to be
  // numbered.
  if (F(Table.idField).AsInteger() < 0) RaiseError(Fx.GetItem(4), this);
  RequireName(5);
  // A new person numbered 0 meets this test only when a person 0 exists.
  RefuseDuplicate(Table.idField, 6);
  RefuseDuplicate(Table.nameA, 7, true);
  // Runs before the number is taken, so a screen's own check still sees 0 for a new person and can
  // refuse without a number being asked for.
  SavePersonRules();
  if (F(Table.idField).AsInteger() == 0) TakeNextId();
}
