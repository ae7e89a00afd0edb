#pragma once
// The lacking items list ("Lacking Items"): what a store is short of, by hand or filled
// from the items' reorder levels, each line with the store's stock and last 30 days' sales
// when the item was entered. It moves no stock. A list is printed, uploaded to the
// main-stock installation (then locked) or taken into a collection of lacking lists.
#include <functional>
#include <string>

#include "purchasing/PurchaseItemLines.h"

class TPurchaseItemsLacking;

// What the branch link installs for this screen: the sending of a list to the main-stock
// installation, or (ToFile) as a package file to the browser; Sent gets true when it went,
// in the event that brings the main stock's answer (a send to the main stock runs while the
// session goes on). A server error it shows itself and ends that event, without Sent. Not
// installed: "Upload" and "Export to File" are not shown.
struct TLackingLinkHooks {
  std::function<void(int Store_id, int Trans_type, int User_id, int Trans_date, int Trans_id, bool ToFile,
                     std::function<void(bool Sent)> Sent)>
      Upload;
};
TLackingLinkHooks& LackingLinkHooks();

class TPurchaseItemsLacking : public TPurchaseItemLines {
 public:
  TPurchaseItemsLacking();

  // The fill button: a line for every item of the store at or below its reorder level that
  // the list does not hold yet, asking its order quantity, then the number of lines added
  // in an information box; stops at the first line refused, keeping those before it. A fill
  // cut short (the server stopped) is gone on with by filling again.
  void FillItemLacking();
  // At the screen's opening: the lists whose fill was cut short, and how to go on.
  void ShowCutFills();
  // The name of the fill of list k among the long tasks' marks (frame/data/TaskMarks.h).
  static std::string FillTaskName(const TDocumentKey& k);
  // The "Upload" button (ToFile: "Export to File"): a list with lines, not deleted, sent
  // once; then it is locked.
  void UploadList(bool ToFile = false);
  void ExportToFile() { UploadList(true); }
  // The outcome of the upload of list k, given to the open screen.
  void UploadEnded(const TDocumentKey& k, bool ToFile, bool Sent);

 protected:
  void OpenLookups() override;
  void ListStatement(std::string& sql, db::Params& params) const override;
  void HeaderDefaults(db::Dataset& header) override;
  void LineDefaults(db::Dataset& line) override;
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void CancelDocument(const TDocumentKey& key) override;
  void DocumentChanged() override;
};

// The action "ItemsLacking" and the screen key "TPurchaseItemsLacking".
void RegisterLackingItems();
