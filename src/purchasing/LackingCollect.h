#pragma once
// The collection of lacking lists ("Collect and Import lacking items"): the lines of open
// lacking lists of any store, each source line taken once, made into one purchase price
// request for the buying store by "Collect" (summed per item and unit), after which the
// collection is posted and locked. Its picker of open lacking lists is here too.
#include <functional>
#include <string>

#include "frame/dialogs/InvoicePickers.h"
#include "frame/documents/DocumentScreen.h"
#include "platform/db/Connection.h"

// "Select item lacking request": the lacking lists not uploaded, of every store.
class TSelectLackingItems : public TRowPicker {
 public:
  TSelectLackingItems();
  void OpenList();
  int SelTrans_id = 0, SelTrans_date = 0, SelStore_id = 0;

 private:
  void takeResult() override;
};
void ShowSelectLackingItems(TPickerCallback<TSelectLackingItems> Callback);

class TCollectImportPurchase : public TDocumentScreen {
 public:
  TCollectImportPurchase();

  // "Import": the picker, then ImportLackingList of the chosen list.
  void ImportLackingItems();
  // Takes the lines of lacking list Trans_id of Store_id not taken yet; each line is kept
  // once saved.
  void ImportLackingList(int Trans_id, int Store_id);
  // "Import items from lacking transfer": the picker of received requests, then
  // ImportReceivedRequest of the chosen one.
  void ImportLackingTransfer();
  // The same for the request Trans_id that branch store Store_id sent to this main stock.
  void ImportReceivedRequest(int Trans_id, int Store_id);
  // "Collect": the buying store (the default store, else the store picker), then
  // MakePriceRequest.
  void CollectPurchaseOrders();
  // Writes the price request of store Store_id from the collection's lines and posts the
  // collection, as one unit of work (message 26 and nothing written on a failure).
  void MakePriceRequest(int Store_id);
  void AddCollection();

 protected:
  void OpenLookups() override;
  void ListStatement(std::string& sql, db::Params& params) const override;
  void LineDefaults(db::Dataset& line) override;
  void CheckLine(db::Dataset& line) override;
  void CancelDocument(const TDocumentKey& key) override;
  void DocumentChanged() override;

 private:
  bool open() const;
  // Saves the header and answers whether lines may be taken into the collection now.
  bool readyToImport();
  // Takes the source's lines not taken yet (user: the source's user, and for a request
  // received from a branch its date).
  void importLines(const db::QueryResult& user, const db::QueryResult& lines, int Trans_id, int Store_id,
                   bool received);
};

// The received-request picker the branch link lends the "Import" menu: it calls Take with the
// chosen request's number and store. Not installed: the menu is not shown.
using TTakeReceivedRequest = std::function<void(int Trans_id, int Store_id)>;
std::function<void(TTakeReceivedRequest Take)>& ReceivedLackingPicker();

// The action "CollectLackingItems" and the screen key "Collect_Purchase_Lacking".
void RegisterLackingCollect();
