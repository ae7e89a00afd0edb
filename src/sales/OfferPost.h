#pragma once
// "Convert Sales offers to Invoices": the current store's open offers with their lines;
// Convert carries the chosen offer into a sales invoice (OfferToInvoice.h) after a
// question, the stock check and the book id's prompt. It asks no right.
#include <memory>
#include <string>

#include "foundation/library/MsgHolder.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
}

class TSalesPost : public ui::Form {
 public:
  TSalesPost();
  ~TSalesPost() override;
  Tx60MsgHolder Fx;
  db::Dataset* Offers() const { return offers_.get(); }
  db::Dataset* Lines() const { return lines_.get(); }
  void OpenLists();
  // Convert: the question, the stock check, the book id, then the conversion.
  void ConvertOffer();
  // The conversion of one offer with the typed book id, as one event's work.
  void Convert(int Store_id, int Trans_id, const std::string& book);

 private:
  void openLines();
  std::unique_ptr<db::Dataset> offers_, lines_;
  ui::DBGrid* G_ = nullptr;
  ui::DBGrid* G2_ = nullptr;
};

// The action "SalesPost", the screen key "Sales_Post" and its titles.
void RegisterSalesPost();
