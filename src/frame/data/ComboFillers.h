#pragma once
// Drop-down lists filled from a query. A plain combo shows the name in the session's
// language and keeps the keys of its items in its hint, after the hint's own text:
// "|-1" (no item chosen), then "," and the key of each item in item order, so entry i + 1
// of the list is the key of item i. The items carry their keys as well.
#include <memory>
#include <string>

#include "foundation/datasets/Tx60ADODataSet.h"
#include "platform/db/Dataset.h"

namespace ui {
class Form;
class ComboBox;
class LookupCombo;
}  // namespace ui

// Items: ArabicField when RightToLeft, else EnglishField. Refilling replaces the key list
// of an earlier fill rather than adding a second one. A query that cannot be opened is
// shown and leaves the combo as it was.
void FillComboFromSQL(bool RightToLeft, ui::ComboBox& Combo, const std::string& SQL, const std::string& EnglishField,
                      const std::string& ArabicField, const std::string& KeyField);
// Items read "key: name"; the hint is not touched.
void FillComboFromSQL2(bool RightToLeft, ui::ComboBox& Combo, const std::string& SQL,
                       const std::string& EnglishField, const std::string& ArabicField, const std::string& KeyField);

// The key list kept in a hint ("" when it holds none): entry 0 is "-1".
std::string ComboHintKeys(const std::string& Hint);

// Opens DataSet with SQL (errors shown) and binds the lookup combo to it: the data field,
// the list field of the form's language (ArabicListField when the form is right to left)
// and the key field.
void SetupLookupCombo(ui::Form* Form, ui::LookupCombo& LookupCombo, std::unique_ptr<db::Dataset>& DataSet,
                      const std::string& EnglishListField, const std::string& ArabicListField,
                      const std::string& KeyField, const std::string& DataField, const std::string& SQL);
void SetupLookupComboX60(ui::Form* Form, ui::LookupCombo& LookupCombo, std::unique_ptr<Tx60ADODataSet>& DataSet,
                         const std::string& EnglishListField, const std::string& ArabicListField,
                         const std::string& KeyField, const std::string& DataField, const std::string& SQL);
