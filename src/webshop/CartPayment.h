#pragma once
// The order page: "Make Order" books the cart (OrderPlacement.h); when the store can book
// only part of it, the customer is asked whether to order that part. A kept order shows the
// booking's number, date, customer, totals and lines, mails the customer the order notice and shows
// the shop's order message. "Print" prints the booking shown.
#include <memory>
#include <vector>

#include "platform/ui/Form.h"

namespace webshop {
struct TBookedLine;
}
namespace db {
class Dataset;
}
namespace ui {
class Edit;
class Label;
class DBGrid;
}  // namespace ui

class TCartPayment : public ui::Form {
 public:
  TCartPayment();
  ~TCartPayment() override;

  int BookingNumber = 0;
  int BookingStore = 0;
  ui::Edit *edInvoiceNo = nullptr, *edDate = nullptr, *edCustomer = nullptr, *edGross = nullptr,
           *edTaxAmount = nullptr, *edNetCost = nullptr;
  ui::Label* lblOrderStatus = nullptr;
  ui::DBGrid* gridLines = nullptr;
  std::unique_ptr<db::Dataset> Lines;

  void btnCartClick();
  void btnPrintClick();

 private:
  void placeOrder(const std::vector<webshop::TBookedLine>* agreed);
  void openOrderLines();
};

// Opens the order page (action "CartPayMentList").
void ShowCartPayment();
