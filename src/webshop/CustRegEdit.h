#pragma once
// The registration page: a visitor registers as a web customer (a new, inactive row that
// staff activate), a logged-in customer edits the own profile. The rules of a save are in
// Registration.h; the page gathers the boxes, the area picked from the zones tree and the
// location from the picker.
#include <string>

#include "platform/ui/Form.h"

namespace ui {
class Edit;
class Memo;
class Label;
class ComboBox;
class Button;
}  // namespace ui

class TCustREgEdit : public ui::Form {
 public:
  TCustREgEdit();

  // The customer being edited; 0 for a new registration.
  int CustomerId() const { return custId_; }
  // Fills the page for the session: the customer's own row, or an empty registration.
  void OpenCustomer();
  void btnSaveClick();

  ui::Edit *Cust_name = nullptr, *Cust_nameE = nullptr, *EMail = nullptr, *Phone_1 = nullptr, *Phone_2 = nullptr,
           *Mobile = nullptr, *Area_id = nullptr, *edUserName = nullptr, *edPassword = nullptr, *edConfirm = nullptr;
  ui::Memo* Address = nullptr;
  ui::Label *lblAreaName = nullptr, *lblLocation = nullptr;
  ui::ComboBox* Favourite_Store_id = nullptr;
  ui::Button *btnSave = nullptr, *btnCancel = nullptr;

 private:
  void pickArea();
  void pickLocation();
  void showArea();
  int custId_ = 0;
  std::string latitude_, longitude_;  // picked in this opening
};

// Opens the page (action "CusTReguniEdit").
void ShowCustRegEdit();
