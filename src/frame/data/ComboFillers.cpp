/*
 * Fills combo boxes from queries and binds lookup combos to datasets. The plain fillers read all
 * rows into a local list first and change the combo only when that succeeds; the first of them
 * also writes the keys into both language hints, where ComboHintKeys finds them. The lookup
 * variants copy nothing: they open the caller's dataset and point the combo at it, so that dataset
 * has to outlive the binding.
 */
#include "frame/data/ComboFillers.h"

#include "foundation/routines/Converters.h"
#include "frame/data/DataSetOpeners.h"
#include "frame/data/SessionConn.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/LookupCombo.h"

namespace {

// Where the key list of an earlier fill begins in a hint (npos when there is none).
size_t keyListStart(const std::string& hint) {
  // The last "|-1" counts, and only if the text ends there or a comma follows. "Pick|-1,4,9" gives
  // 4, while "Range|-10" gives npos because a 0 follows.
  const size_t at = hint.rfind("|-1");
  if (at == std::string::npos) return at;
  const size_t after = at + 3;
  return after == hint.size() || hint[after] == ',' ? at : std::string::npos;
}

std::string withoutKeyList(const std::string& hint) {
  const size_t at = keyListStart(hint);
  return at == std::string::npos ? hint : hint.substr(0, at);
}

std::unique_ptr<db::Dataset> openList(const std::string& SQL) {
  Tx11AdoConnection* c = SessionConn();
  // Null stands for both a missing connection and a query that failed to open; the fillers then
  // leave the combo alone.
  return c ? OpenRecordset(*c, SQL, true, true) : nullptr;
}

std::string fieldText(db::Dataset& ds, const std::string& name) { return VarToStrSafe(ds.FieldByName(name).AsValue()); }

void bindLookup(ui::Form* Form, ui::LookupCombo& combo, db::Dataset* list, const std::string& EnglishListField,
          const std::string& ArabicListField, const std::string& KeyField, const std::string& DataField) {
  // A null Form counts as left to right. Both list fields below receive this one name, so the
  // language is settled here.
  const std::string& listField = Form && Form->RightToLeft ? ArabicListField : EnglishListField;
  combo.Link.setFieldName(DataField);
  combo.ListFieldA = listField;
  combo.ListFieldE = listField;
  combo.KeyField = KeyField;
  combo.ListSource = list;
}

}  // namespace

std::string ComboHintKeys(const std::string& Hint) {
  const size_t at = keyListStart(Hint);
  // Skips the bar itself: "Pick|-1,4,9" yields "-1,4,9".
  return at == std::string::npos ? std::string() : Hint.substr(at + 1);
}

void FillComboFromSQL(bool RightToLeft, ui::ComboBox& Combo, const std::string& SQL, const std::string& EnglishField,
                      const std::string& ArabicField, const std::string& KeyField) {
  auto ds = openList(SQL);
  if (!ds) return;
  std::string keys = "|-1";
  std::vector<ui::ComboBox::Item> items;
  try {
    for (ds->First(); !ds->Eof(); ds->Next()) {
      const std::string key = fieldText(*ds, KeyField);
      items.push_back({fieldText(*ds, RightToLeft ? ArabicField : EnglishField), key});
      // Appended in the same pass as the item, which keeps key positions and item positions
      // aligned.
      keys += "," + key;
    }
  } catch (const db::DatasetError& e) {
    // A field the query does not have: shown, and the combo stays as it was.
    ui::ShowMessage(ui::MsgKind::Error, e.english() + "\r\n" + SQL);
    return;
  }
  Combo.clear();
  Combo.Items = std::move(items);
  // The old list is cut off before the new one is added: "Pick|-1,4,9" refilled with the single
  // key 5 becomes "Pick|-1,5". A query without rows leaves "Pick|-1".
  Combo.Hint.ar = withoutKeyList(Combo.Hint.ar) + keys;
  Combo.Hint.en = withoutKeyList(Combo.Hint.en) + keys;
}

void FillComboFromSQL2(bool RightToLeft, ui::ComboBox& Combo, const std::string& SQL,
                       const std::string& EnglishField, const std::string& ArabicField, const std::string& KeyField) {
  auto ds = openList(SQL);
  if (!ds) return;
  std::vector<ui::ComboBox::Item> items;
  try {
    for (ds->First(); !ds->Eof(); ds->Next()) {
      const std::string key = fieldText(*ds, KeyField);
      // Key 4 with the name "Cash" reads "4: Cash".
      items.push_back({key + ": " + fieldText(*ds, RightToLeft ? ArabicField : EnglishField), key});
    }
  } catch (const db::DatasetError& e) {
    ui::ShowMessage(ui::MsgKind::Error, e.english() + "\r\n" + SQL);
    return;
  }
  Combo.clear();
  Combo.Items = std::move(items);
}

void SetupLookupCombo(ui::Form* Form, ui::LookupCombo& LookupCombo, std::unique_ptr<db::Dataset>& DataSet,
                      const std::string& EnglishListField, const std::string& ArabicListField,
                      const std::string& KeyField, const std::string& DataField, const std::string& SQL) {
  // On failure list is null and the combo is bound to no source, though DataSet may still hold a
  // closed object.
  db::Dataset* list = OpenADODataSet(Form, DataSet, SQL, true, false);
  bindLookup(Form, LookupCombo, list, EnglishListField, ArabicListField, KeyField, DataField);
}

void SetupLookupComboX60(ui::Form* Form, ui::LookupCombo& LookupCombo, std::unique_ptr<Tx60ADODataSet>& DataSet,
                         const std::string& EnglishListField, const std::string& ArabicListField,
                         const std::string& KeyField, const std::string& DataField, const std::string& SQL) {
  // Unlike the variant above, a failed open here also empties DataSet.
  Tx60ADODataSet* list = OpenX60DataSet(Form, DataSet, SQL, false);
  bindLookup(Form, LookupCombo, list, EnglishListField, ArabicListField, KeyField, DataField);
}
