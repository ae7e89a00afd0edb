#pragma once
// A small document screen on the document frame, for the frame's tests and its browser
// test: a sale of items out of batches (type 7, numbered with the postponed sales 11) to a
// customer. Lines take their base quantity out of their batch and post it to the item
// ledger; the header posts its net amount (lines, plus extra cost, less discount) to the
// customer's ledger. Space in the batch column opens the batch picker.
#include <functional>
#include <string>
#include <vector>

#include "frame/documents/DocumentScreen.h"
#include "frame/security/PrintRegistry.h"

class TTestDocument : public TDocumentScreen {
 public:
  TTestDocument();

  // Set by a test: a refusal raised while the header saves after a line, right after it
  // has posted to the ledger, or once it has been written.
  enum class TRefusal { None, AfterHeaderPosting, AfterHeaderWritten };
  static TRefusal& Refusal();
  // The keys every print of "PrintTestDocument" was handed, in order.
  static std::vector<db::Params>& Prints();
  // Set by a test: more work of the header's postings (after the ledger's), and what runs
  // when the screen shows a header it has just saved.
  static std::function<void(TTestDocument&, TPosting)>& MoreHeaderPosting();
  static std::function<void(TTestDocument&)>& Saved();

 protected:
  void LineDefaults(db::Dataset& line) override;
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void PostHeader(db::Dataset& header, TPosting p) override;
  void PostLine(db::Dataset& line, TPosting p) override;
  void RecomputeTotals(db::Dataset& header) override;
  void DocumentChanged() override;

 private:
  void pickBatch();
};

// The registrations of the test screen: its action (opening it with a new document), its
// screen key "TestDocument" and the print routine "PrintTestDocument".
void RegisterTestDocument(const std::string& actionName = "TestDocument");
