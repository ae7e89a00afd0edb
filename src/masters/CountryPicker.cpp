/*
 * Sets up a picker over the LCountry table and copies the chosen row into public fields for the
 * caller's callback.
 */
#include "masters/CountryPicker.h"

#include "platform/db/Dataset.h"

TUniFormSelectCountry::TUniFormSelectCountry()
    : TMasterPicker("FormSelectCountry", ui::BiStr(" ", " "), "xCountryName") {
  // The empty names mean that this table is described without a code or an active column.
  Table = {"LCountry", "Item_id", "", "Name_a", "Name_e", ""};
  Msg1.SetItems({{1, "Select * From LCountry", "Select * From LCountry"}});
  Fx.SetItems({{7, "الاسم", "Name"}, {85, "لاتوجد سجلات.", "No records."}});
  NoRecordsMsg = 85;
  FindMsg = 7;
  HasSort = true;
  UsesKeys = true;
  HideNameBox();
  AddColumn("Item_id", ui::BiStr("Item_id", "Item_id"), 80);
  AddColumn("Name_a", ui::BiStr("Name_a", "Name_a"), 250);
  FinishLayout();
}

// Reads the dataset's current row, so the dataset must still stand on the chosen country.
void TUniFormSelectCountry::TakeResult() {
  SelCountry_id = static_cast<int>(db_->FieldByName("Item_id").AsInteger());
  SelName_a = db_->FieldByName("Name_a").AsString();
  SelName_e = db_->FieldByName("Name_e").AsString();
}

void ShowSelectCountry(std::function<void(TUniFormSelectCountry&, int)> onResult) {
  masters::ShowMasterPicker<TUniFormSelectCountry>(std::move(onResult));
}
