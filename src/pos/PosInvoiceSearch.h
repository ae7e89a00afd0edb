#pragma once
// The point-of-sale invoice search (the sold invoice a return refers to): the session
// terminal's undeleted invoices that still hold a returnable quantity, narrowed by date,
// by items (a list with ranges) and by unit; and the read-only view of one invoice's lines.
// It opens on today's invoices, the date shown in its box, so opening reads one day of the
// terminal's history; another day is picked, or the box emptied for every day.
#include <functional>
#include <string>

#include "frame/dialogs/InvoicePickers.h"

namespace ui {
class Edit;
class Label;
}  // namespace ui

class TSearchPOsSalesInvoiceForm : public TRowPicker {
 public:
  TSearchPOsSalesInvoiceForm();
  // Criteria.
  int FilterDate = 0;     // yyyymmdd, 0: any date; today when the search opens
  int FilterUnit_id = 0;  // 0: any unit (applied only with items)
  ui::Edit* DateBox = nullptr;
  ui::Edit* ItemBox = nullptr;
  ui::Edit* UnitBox = nullptr;
  ui::Label* ItemName = nullptr;
  // Result after Ok.
  int SelTrans_id = 0;
  int SelStore_id = 0;
  int SelCashier_id = 0;

  void RefreshList();
  void ItemChanged();        // the item box's text changed
  void PickItem();           // "..." of the item box (or Space)
  void PickUnit();           // Space in the unit box
  void ClearDate();
  void ShowLines();          // the lines of the current invoice
  void SetUnit(int Unit_id); // a unit chosen for the item shown

 protected:
  void takeResult() override;

 private:
  bool busy_ = false;
};

class TPOS_Invoice_details : public TRowPicker {
 public:
  TPOS_Invoice_details();
  int Trans_type = 0, Trans_id = 0, Store_id = 0;
  void OpenLines();

 protected:
  void takeResult() override {}
};

void ShowPOSInvoiceSearch(std::function<void(TSearchPOsSalesInvoiceForm& Form, int ModalResult)> Callback);
void ShowPOSInvoiceLines(std::function<void()> Callback, int Trans_type, int Trans_id, int Store_id);
