#pragma once
// Stores: the store screen (at most one main and one expiry store, never both on one
// store; a store that documents, stock, allowed users or vouchers name keeps its number
// and cannot be deleted) and the store picker the login, the main form's store button,
// the options screen, purchasing and the reports choose from.
#include <functional>
#include <string>

#include "masters/frame/MasterPicker.h"
#include "masters/frame/RecordEditor.h"

namespace ui {
class CheckBox;
}

class TStoreEdit : public masters::TRecordEditor {
 public:
  TStoreEdit();
  // The store Refresh shows again (0: a new store).
  int ReturnStore_id = 0;
  void OpenData() override;
  void Refresh();

 protected:
  void SaveRules() override;
  void NewRowDefaults() override;
  void RowShown() override;

 private:
  // The store holding the flag (0 for none).
  int holderOf(const std::string& flag);
  ui::CheckBox* main_ = nullptr;
  ui::CheckBox* expiry_ = nullptr;
};

class TStorePicker : public masters::TMasterPicker {
 public:
  TStorePicker();
  int SelStore_id = 0;
  std::string SelStore_name, SelStore_nameE;

 protected:
  void TakeResult() override;
};

// The picker on the stores the condition keeps ("" for all; bound values in params),
// shown modally; onResult receives it and the modal result. Without the Open right of
// "Select_Store" there is no picker.
void ShowStorePicker(std::function<void(TStorePicker&, int)> onResult, const std::string& criteria,
                     const db::Params& params = {});
// The session's instance (its list holds every store); the caller shows it itself.
TStorePicker& SelectStoreForm();

// "StoreEdit" (no right asked) and the screen key "Store_Edit".
void RegisterStoreEdit();
