#pragma once
// The item booking screen ("Items booking"): stock of a store reserved for a customer until
// it is sold. Each saved line reserves its base quantity in one batch (BookingPosting.h)
// and counts it out in the item ledger; no money moves until the booking becomes a sales
// invoice through "Convert to Inv" or the booking conversion screen, after which it is
// read-only. Its lines carry VAT, and its header a discount, as a sales invoice's do, so it
// shows what its invoice will charge. Web orders placed as bookings are listed, edited and
// converted alike.
#include <memory>
#include <string>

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
  // "Convert to Inv": the question and the book id's prompt of the conversion list, then
  // the conversion.
  void ConvertToInvoice();
  // The conversion of the current booking with the typed book id, as one event's work
  // (after the question and the prompt).
  void Convert(const std::string& book);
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
  // The header's goods, VAT and net from the lines' money and its discount and extra cost.
  void deriveNet(db::Dataset& header);
  std::unique_ptr<db::Dataset> stores_, comms_;
  std::shared_ptr<bool> headerGuard_;
  sales::TCustomerBox customer_;
};

// The action "BookEdit", the screen key "Book_Edit" and its titles.
void RegisterBookEdit();
