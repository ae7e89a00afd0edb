#pragma once
// The delivery board of the current store: its bookings found by state, dates, customers
// and number, each with the customer's contact data and distance from the store, the lines
// of the current one, one button per delivery state and three prints. Below, the orders
// whose mail to the customer has not gone, with why; while the board is open it runs the
// order mails' retry pass and refreshes that list every minute.
#include <memory>
#include <utility>
#include <vector>
#include <string>

#include "platform/db/Value.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class Edit;
class ComboBox;
class CheckBox;
class DBGrid;
class Timer;
}  // namespace ui

class TBookCustomersDeliveryList : public ui::Form {
 public:
  TBookCustomersDeliveryList();
  ~TBookCustomersDeliveryList() override;

  ui::ComboBox* cbState = nullptr;
  ui::Edit *edFrom = nullptr, *edTo = nullptr, *edCustCodes = nullptr, *edBookId = nullptr;
  ui::CheckBox* chkCustomers = nullptr;
  std::string CustomerNumbers;  // the picked customers' numbers, "," between them
  ui::DBGrid *gridBookings = nullptr, *gridLines = nullptr, *gridUnsentMail = nullptr;
  std::unique_ptr<db::Dataset> Bookings, Lines, UnsentMail;
  ui::Timer* MailTimer = nullptr;
  // The current booking's boxes, by the field each shows.
  std::vector<std::pair<std::string, ui::Edit*>> CurrentBoxes;

  void FindBookings();
  void ClearFilter();
  // Moves the current booking to state (4 to 7).
  void SetDeliveryState(int state);
  // "Print Current" (only), "Print All" and "Print Summary" (every booking found).
  void PrintBoard(bool currentOnly, bool summary);
  // The store's orders whose mail has not gone, read again.
  void ShowUnsentMail();

 private:
  void openLines();
  void showCurrent();
  void pickCustomer();
  std::string filter_;
  std::vector<db::Value> params_;
};

// Opens the board (action "BookCustomersDeliveryList"); refused without a current store.
void ShowDeliveryList();
