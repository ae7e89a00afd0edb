#pragma once
// The customer's own web bookings, read-only, with their state; a booking that still waits
// for processing can be cancelled: its state becomes "cancelled by the customer", a history
// row records the change and the stock engine releases its reservation, all in one unit of
// work (a refused stock cancel changes nothing).
#include <memory>

#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class Edit;
class Label;
class Button;
class DBGrid;
}  // namespace ui

class TOrderListsEdit : public ui::Form {
 public:
  TOrderListsEdit();
  ~TOrderListsEdit() override;

  std::unique_ptr<db::Dataset> Orders;
  ui::DBGrid* gridOrders = nullptr;
  ui::Label* lblDeleted = nullptr;
  ui::Button* btnDelete = nullptr;
  ui::Edit *edTrans_date = nullptr, *edTrans_ID = nullptr, *edCustomer = nullptr, *edCust_Code = nullptr,
           *edStore = nullptr, *edItems_cost = nullptr, *edDisc_a = nullptr, *edDisc_b = nullptr,
           *edExtra_cost = nullptr, *edNet_cost = nullptr, *edRemarks = nullptr, *edTaxAmount = nullptr,
           *edTaxPercent = nullptr, *edState = nullptr;

  // Reads the customer's bookings again, keeping the current one when it is still there.
  void LoadOrders(int locate = 0);
  void btnDeleteClick();

 private:
  void showCurrent();
  void cancel(int customer, int store, int number);
};

// Opens the list for a web customer (action "OrderListsEditC"); any other session gets nothing.
void ShowOrderListsEdit();
