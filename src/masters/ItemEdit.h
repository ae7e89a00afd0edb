#pragma once
// The item screen: one item at a time under the record editor's tool bar (code, names,
// units, group, vendor, flags, quantities) and, on its tabs, the item's photos, units and
// barcodes, kit components or alternatives, remarks and batch prices. The header holds the
// shown item only and moves by queries on the code, so a large item table opens at once;
// each list holds the rows of the shown item.
#include <functional>
#include <memory>
#include <string>

#include "foundation/datasets/Tx60ADODataSet.h"
#include "foundation/library/MsgHolder.h"
#include "masters/frame/RecordEditor.h"

namespace ui {
class Button;
class DBGrid;
class FileUpload;
class Image;
class PageControl;
class Toolbar;
}  // namespace ui

// One list under the item: its rows, grid and own Add, Delete, Save and Cancel buttons.
struct TItemList {
  std::unique_ptr<Tx60ADODataSet> rows;
  ui::DBGrid* grid = nullptr;
  ui::Toolbar* bar = nullptr;
  ui::Button *add = nullptr, *del = nullptr, *save = nullptr, *cancel = nullptr;
};

class TItemEdit : public masters::TRecordEditor {
 public:
  TItemEdit();
  ~TItemEdit() override;

  TItemList Units;         // db2
  TItemList Barcodes;      // dbBrCode
  TItemList Prices;        // DBItemsPrices
  TItemList Components;    // db4
  TItemList Alternatives;  // db3
  std::unique_ptr<Tx60ADODataSet> Photos;  // DBItemsPhotos
  std::unique_ptr<db::Dataset> UnitNames;  // Q1
  ui::PageControl* Pages = nullptr;
  ui::Image* Img = nullptr;
  ui::FileUpload* Upload = nullptr;
  std::string ReturnItem_id;  // the code Refresh comes back to

  // The shown item's code ("" without one).
  std::string Code() const;
  // Shows the item with this code; message 5 when there is none (the screen stays).
  void GotoItem(const std::string& code);
  bool GotoId(const db::Value& id) override;
  void OpenData() override;
  void RefreshClick() override;
  // The item and its lists (units, barcodes, prices, components, alternatives, photos).
  bool HoldsTypedChanges() const override;
  void DropTypedChanges() override;
  void MoveFirst() override;
  void MovePrior() override;
  void MoveNext() override;
  void MoveLast() override;
  void DeleteClick() override;
  void SearchItemCode(const std::string& text);
  void PickItemByName();
  void GroupClick();
  void VendorClick();
  void PhotoUploaded(const std::string& storedPath, const std::string& originalName);
  void DeletePhotoClick();
  // Whether documents, stock, kits or components use the item.
  bool IsUsed(const std::string& code);
  bool HasTransactions(const std::string& code);
  // The folder of the item photos.
  static std::string PhotosFolder();

 protected:
  void NewRowDefaults() override;
  void SaveRules() override;

 private:
  void buildHeader();
  void buildLists();
  void buildPhotos();
  // A list of the item's rows (sql selects them by the item's code) with its grid and
  // its Add, Delete, Save and Cancel buttons, named in that order.
  void addList(TItemList& list, ui::Component& parent, const std::string& gridName, const std::string& barName,
               const std::string& sql, const std::string& codeField, const std::vector<std::string>& buttonNames);
  // The name of an item for a code ("" when none), in the language asked.
  static std::string ItemName(const std::string& code, bool arabic);
  // Reads the one row of the header for a code ("" leaves the header empty).
  void showCode(const std::string& code);
  // The neighbour code in the direction of the comparison ("" when none).
  std::string neighbour(const std::string& compare, const std::string& order) const;
  void afterShown();
  void setListButtons();
  void addBaseUnitAndBarcode(const std::string& code);
  void unitRules();
  // The unit's name in the session's language (the other one where it is blank).
  std::string unitName(const db::Value& unit) const;
  // Refuses, as it is typed, a unit that does not exist (bound once the rows have fields).
  void checkUnitAsTyped(db::Dataset& ds);
  void barcodeRules();
  // Refuses a row of a list (units, barcodes ...) while no item is stored to hold it.
  void refuseWithoutItem();
  void componentRules();
  void alternativeRules();
  void photoShown();
  void showPhoto();
};

// The vendor picker the item screen's vendor button opens: it calls back with the chosen
// vendor's id. The vendor screens install it; without it the button stays hidden.
using TItemVendorPicker = std::function<void(std::function<void(int vendorId)> chosen)>;
void SetItemVendorPicker(TItemVendorPicker picker);

// "ItemEdit" (no Open right asked) and the screen key "Item_Edit".
void RegisterItemEdit();
