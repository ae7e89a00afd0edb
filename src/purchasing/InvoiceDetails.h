#pragma once
// The document lines viewer: the lines of one document, read-only, with item and unit
// names and a gross amount per line of a purchase (type 5: (Cost - Disc_a) x Qty) or a
// sale (type 7: (Price - Disc_a) x Qty); other types show no gross.
#include <memory>

#include "foundation/library/MsgHolder.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
}

class TInvoice_details : public ui::Form {
 public:
  TInvoice_details();
  ~TInvoice_details() override;
  Tx60MsgHolder Msg1;
  int Trans_type = 0, Trans_id = 0, Store_id = 0;
  db::Dataset* Lines() const { return db_.get(); }
  ui::DBGrid& Grid() const { return *G_; }
  // Opens the lines of the document (a failed statement leaves the grid empty, unsaid).
  void OpenLines();

 private:
  std::unique_ptr<db::Dataset> db_;
  ui::DBGrid* G_ = nullptr;
};

// Shows the lines of a document; nothing when all three are 0.
void ShowInvoiceDetails(int Trans_type, int Trans_id, int Store_id);
