/*
 * Builds the boxes shared by the screens of coded parties and guards their general row. A derived
 * screen passes its table to the constructor and then calls the Add methods in the order the boxes
 * should appear. EditRefusal and DeleteRefusal apply one rule, switched on by GeneralRowMsg.
 */
#include "masters/PartyEditor.h"

#include "foundation/routines/Messages.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/DBEdit.h"

TPartyEditor::TPartyEditor(const std::string& formName, const ui::BiStr& caption, const masters::TMasterTable& table,
                           const ui::BiStr* dataTab)
    : TRecordEditor(formName, caption, "", dataTab) {
  Table = table;
}

void TPartyEditor::AddCodeAndNames(const ui::BiStr& codeLabel, const ui::BiStr& nameALabel,
                                   const ui::BiStr& nameELabel, int maxLength) {
  // Box names are "x" plus the column name, so a code column named Code gives xCode. Table must
  // therefore be set before this is called.
  AddEdit("x" + Table.codeField, Table.codeField, codeLabel, maxLength, ui::KeyFilter::Code);
  AddCheck("x" + Table.activeField, Table.activeField, ui::BiStr("نشط", "Enabled"));
  AddEdit("x" + Table.nameA, Table.nameA, nameALabel, maxLength);
  AddEdit("x" + Table.nameE, Table.nameE, nameELabel, maxLength);
}

void TPartyEditor::AddContactBoxes(const ui::BiStr& phonesLabel, int contactLength) {
  AddEdit("xContact", "Contact", ui::BiStr("الشخص المسئول", "Contact person"), contactLength);
  AddEdit("xPhone_1", "Phone_1", phonesLabel, 15, ui::KeyFilter::Phone);
  AddEdit("xPhone_2", "Phone_2", ui::BiStr("", ""), 15, ui::KeyFilter::Phone);
  AddEdit("xFax", "Fax", ui::BiStr("الفاكس", "Fax"), 15, ui::KeyFilter::Phone);
  AddEdit("xMobile", "Mobile", ui::BiStr("الجوال", "Mobile"), 15, ui::KeyFilter::Phone);
  AddEdit("xEMail", "EMail", ui::BiStr("البريد الالكتروني", "E-mail"), 50);
  AddEdit("xWEB", "WEB", ui::BiStr("الموقع", "Web site"), 100);
}

void TPartyEditor::AddAddressAndRemarks() {
  AddMemo("xAddress", "Address", ui::BiStr("العنوان", "Address"));
  AddMemo("xRemarks", "Remarks", ui::BiStr("ملاحظات", "Remarks"));
}

void TPartyEditor::EditRefusal() {
  if (GeneralRowMsg == 0) return;
  const db::Field& id = F(Table.idField);
  // The stored id is tested, not the typed one: changing row 0 to number 5 is still refused. A new
  // row has no old value and passes, even if 0 is typed.
  if (!id.OldValue().isNull() && id.OldValue().AsInteger() == 0) RaiseError(Fx.GetItem(GeneralRowMsg), this);
}

void TPartyEditor::DeleteRefusal() { EditRefusal(); }
