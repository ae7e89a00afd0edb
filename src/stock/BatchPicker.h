#pragma once
// The batch picker: the batches of one item in one store with their expiry, stock, cost
// and price, for a document line to take its batch and expiry from. When exactly one
// batch qualifies, it is taken without showing anything.
//
// Which batches qualify: those with stock (Qty_in above Qty_out); with AllowZero also
// those whose stock is exactly 0 but that ever moved. A row never received nor issued
// (Qty_in and Qty_out both 0) never shows. Rows come by batch number, then expiry.
//
// Prices of a row: with a unit, the purchase and sales price of that batch and unit from
// the item's prices; without one, the cost and price of the batch's purchase-invoice line.
#include <functional>
#include <memory>
#include <string>

#include "platform/db/Money.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
class Field;
}  // namespace db
namespace ui {
class DBGrid;
}

class TUniFormSelectItemStock : public ui::Form {
 public:
  TUniFormSelectItemStock();
  ~TUniFormSelectItemStock() override;

  // The item and store listed (set by the openers).
  std::string FilterItem_id;
  std::string FilterStore_id;
  // In: the caller's unit, for the rows' prices (0: none). Out: the item's main unit.
  int SelUnit_id = 0;
  // The chosen row.
  int SelBatch_id = 0;
  int SelExp_date = 0;
  Currency SelStock;
  Currency SelPrice;

  // Loads the batches of FilterItem_id in FilterStore_id and goes to the first row. With
  // ShowMessages, an empty list says "No Records" and a failed statement is shown with
  // the form's name; the picker opens all the same. Always true.
  bool Open_DB(bool AllowZero, bool ShowMessages);
  db::Dataset* Rows() const { return db_.get(); }
  // Takes the current row (OK, Enter, a double click); nothing on an empty list.
  void Choose();

 private:
  std::unique_ptr<db::Dataset> db_;
  ui::DBGrid* G_ = nullptr;
};

// Receives the picker and the modal result (1 OK, 2 Cancel); on 1 read SelUnit_id,
// SelBatch_id, SelExp_date, SelStock and SelPrice.
using TBatchPickerCallback = std::function<void(TUniFormSelectItemStock& Form, int ModalResult)>;

// An open batch picker comes to the front and 0 is answered. One qualifying batch: its
// batch and expiry are written into the caller's fields (their record put into edit),
// Price becomes its price, and its stock is answered; the callback is not called.
// Otherwise (none, or several) the picker is shown modally and 0 is answered; the
// callback hears the choice, only while the user who asked is still logged in.
Currency SelectItemStockBatch(TBatchPickerCallback Callback, int Store_id, const std::string& Item_id,
                              bool AllowZero, int Unit_id, Currency& Price, db::Field& ExpField,
                              db::Field& BatchField);
// The same for lines whose expiry field holds a date (the point of sale, the booking
// editor): expiry dates are integer yyyymmdd fields here too.
Currency SelectItemStockBatchD(TBatchPickerCallback Callback, int Store_id, const std::string& Item_id,
                               bool AllowZero, int Unit_id, Currency& Price, db::Field& ExpField,
                               db::Field& BatchField);

// No dialog: the batch of the item in the store that expires in the year and month
// Exp_date (yyyymm; 0: the batch without expiry; below 0: none). Among several batches of the
// month the earliest day is taken, a later one only while the taken one has no stock.
// A batch taken sets Batch_id, Exp_date (its whole date) and Price, and its stock is
// answered; otherwise 0 and the three keep their values. An Exp_date left as yyyymm
// becomes the 28th of that month.
Currency FindItemStockBatchByExpiry(int Store_id, const std::string& Item_id, int& Batch_id, Currency& Price,
                                    int& Exp_date);
