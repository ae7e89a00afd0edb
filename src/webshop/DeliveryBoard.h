#pragma once
// The delivery board of the current store: its bookings found by state, dates, customers
// and number, each with the customer's contact data and distance from the store, the lines
// of the current one, one button per delivery state and three prints.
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
}  // namespace ui

class TBookCustomersDeliveryList : public ui::Form {
 public:
  TBookCustomersDeliveryList();
  ~TBookCustomersDeliveryList() override;

  ui::ComboBox* cbState = nullptr;
  ui::Edit *edFrom = nullptr, *edTo = nullptr, *edCustCodes = nullptr, *edBookId = nullptr;
  ui::CheckBox* chkCustomers = nullptr;
  std::string CustomerNumbers;  // the picked customers' numbers, "," between them
  ui::DBGrid *gridBookings = nullptr, *gridLines = nullptr;
  std::unique_ptr<db::Dataset> Bookings, Lines;
  // The current booking's boxes, by the field each shows.
  std::vector<std::pair<std::string, ui::Edit*>> CurrentBoxes;

  void FindBookings();
  void ClearFilter();
  // Moves the current booking to state (4 to 7).
  void SetDeliveryState(int state);
  // "Print Current" (only), "Print All" and "Print Summary" (every booking found).
  void PrintBoard(bool currentOnly, bool summary);

 private:
  void openLines();
  void showCurrent();
  void pickCustomer();
  std::string filter_;
  std::vector<db::Value> params_;
};

// Opens the board (action "BookCustomersDeliveryList"); refused without a current store.
void ShowDeliveryList();
