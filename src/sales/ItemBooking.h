#pragma once
// The item booking screen ("Items booking"): stock of a store reserved for a customer until
// it is sold. Each saved line reserves its base quantity in one batch (BookingPosting.h)
// and counts it out in the item ledger; no money moves until the booking becomes a sales
// invoice through "Convert to Inv" or the booking conversion screen, after which it is
// read-only. Web orders placed as bookings are listed, edited and converted alike.
#include <memory>

#include "foundation/library/MsgHolder.h"
#include "frame/documents/DocumentScreen.h"
#include "sales/SalesDocParts.h"

namespace ui {
class Edit;
class Label;
}  // namespace ui

class TBookEdit : public TDocumentScreen {
 public:
  TBookEdit();
  ~TBookEdit() override;
  Tx60MsgHolder Fx2;  // the messages of Convert

  void AddBooking();      // Add: only from a booking with lines
  void ConvertToInvoice();  // "Convert to Inv": the question, then the conversion
  // The conversion of the current booking, as one event's work (after the question).
  void Convert();
  void ItemColumnSpace();   // Space in the item column: the picker, or a typed batch code
  void PickBatch();         // Space in the batch or expiry column
  ui::Edit& CustomerCodeBox() const { return customer_.Code(); }

 protected:
  void OpenLookups() override;
  void ListStatement(std::string& sql, db::Params& params) const override;
  void HeaderDefaults(db::Dataset& header) override;
  void LineDefaults(db::Dataset& line) override;
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void PostLine(db::Dataset& line, TPosting p) override;
  void RecomputeTotals(db::Dataset& header) override;
  void DocumentChanged() override;

 private:
  bool linesLocked() const;
  std::unique_ptr<db::Dataset> stores_, comms_;
  sales::TCustomerBox customer_;
};

// The action "BookEdit", the screen key "Book_Edit" and its titles.
void RegisterBookEdit();
