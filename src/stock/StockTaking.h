#pragma once
// The stocktaking (Stock_a, Stock_b): a count of one store. Each line names an item, a
// batch and an expiry, the unit it was counted in and the count in that unit, the book
// quantity of the batch (base units) and the difference book - counted for the item,
// batch and expiry as a whole (all its lines, whatever their unit). Lines are typed or
// scanned, filled from the store's stock, or read from a data collector's file. Nothing
// here moves stock: "Adapt" converts the whole count into an adjustment voucher, after
// which the stocktaking is locked. The lines can be filtered, sorted, printed and
// exported with the screen's filter and order.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "platform/db/Value.h"
#include "stock/StockVoucher.h"

namespace ui {
class Edit;
class Label;
class Panel;
}  // namespace ui

// The lines filter: a condition on Items with its bound values (empty: every line).
struct TStocktakingFilter {
  std::string Where;
  db::Params Params;
};

// The filter's group and vendor pickers, installed at start-up by the master-data screens:
// each opens, and later hands the chosen number to the answer (not at all when nothing was
// chosen).
using TStocktakingPicker = std::function<void(std::function<void(int)> answer)>;
void SetStocktakingPickers(TStocktakingPicker Group, TStocktakingPicker Vendor);

class TStockTaking : public TStockVoucher {
 public:
  TStockTaking();
  ~TStockTaking() override;

  // "Fill Grid": asks what to fill, then fills in one unit of work.
  void FillGrid();
  void Fill(bool MovedOnly);
  // "Read file": the collector file upload; ImportText reads one file's text.
  void ReadFile();
  void ImportText(const std::string& Text);
  // "Adapt": asks, then converts the stocktaking into an adjustment voucher.
  void Adapt();
  // A sheet whose posting or fill was cut short (the server stopped) says so in a band over
  // its header, with how to go on; at the screen's opening the first such sheet of the store
  // is shown (false: there is none).
  bool ShowCutWork();
  std::string CutWorkText() const;
  // The name of the fill of sheet k among the long tasks' marks (frame/data/TaskMarks.h).
  static std::string FillTaskName(const TDocumentKey& k);
  void Convert();
  // "Filter": the filter boxes (item code, item name, location, group, the chosen vendors).
  void ApplyFilter();
  // The filter's "..." pickers (also Space in the group box and the vendor code box). A
  // picked group fills the group box and its name; each picked vendor joins the vendors
  // the filter keeps, and the code and name boxes show it. Emptying the code box forgets
  // the vendors.
  void PickGroup();
  void PickVendor();
  void GroupPicked(int Group_id);
  void VendorPicked(int Vendor_id);
  // The sort menu's orders: 0 code A..Z, 1 name A..Z, 2 code Z..A, 3 name Z..A.
  void SortBy(int Order);
  void Print();
  void ExportExcel();
  // The lines' Go to: the first line of an item code, or of an item whose Arabic name
  // starts with the text (messages 121 and 122 when there is none).
  void AskLineByCode();
  void AskLineByName();
  bool GotoLineByCode(const std::string& Code);
  bool GotoLineByName(const std::string& Name);
  const TStocktakingFilter& Filter() const { return filter_; }
  const std::string& Order() const { return order_; }
  std::string TotalPurchText() const;
  std::string TotalSalesText() const;
  // The lines' "Delete": no question.
  void DeleteCurrentLine();
  // The counts of the last collector import.
  int ImportRead() const { return importRead_; }
  int ImportRejected() const { return importRejected_; }
  // The folder of the collector logs (the program's folder unless set).
  static void SetCollectorLogFolder(std::string Folder);

 protected:
  void ListStatement(std::string& sql, db::Params& params) const override;
  void OpenLookups() override;
  void HeaderDefaults(db::Dataset& header) override;
  void LineDefaults(db::Dataset& line) override;
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void PostLine(db::Dataset& line, TPosting p) override;
  void CancelDocument(const TDocumentKey& key) override;
  void DocumentChanged() override;
  void ItemFilled(db::Dataset& line, const std::string& item, int unit) override;
  void UnitFilled(db::Dataset& line) override;
  // A picked item is counted in its stocktaking unit (else its base unit), and the line
  // proposes what is not counted yet of its batch, in that unit.
  void ItemPicked(db::Dataset& line) override;
  // A saved line shows what its count keeps it worth, as the totals and the print do; a line
  // being typed what it is worth now.
  Currency lineAtCost(const db::Dataset& line) const override;

 private:
  // Book quantity (exact) of the key in the stocktaking's store, and what the other lines
  // of that key (not the one of Unit) count in base units.
  Currency bookQuantity(const std::string& item, int batch, int exp) const;
  Currency countedByOthers(const std::string& item, int batch, int exp, int unit) const;
  // The count proposed for `base` base units on the line: in its unit when that makes whole
  // ones, otherwise in the item's base unit, the line's unit moved to it.
  Currency proposedCount(db::Dataset& l, Currency base);
  std::string linesStatement() const;
  void reopenLines();
  void requireOpenSheet();
  // The sheet's posting began and stopped before its end (see TTStock::kSheetPosting).
  bool postingStopped() const;
  void showTotals();
  // The totals of the sheet the running event ends on, once, as it ends.
  void showTotalsAtEventEnd();
  void showCutWork();
  // The fill stopped part way: refused by the database now, or cut short before.
  static std::string fillCutText(bool refused);
  std::string orderText() const;
  std::string filterCondition() const;
  // Opens a filter picker; its answer goes to Picked on this screen.
  void pick(const TStocktakingPicker& picker, void (TStockTaking::*Picked)(int));
  void showGroupName();
  void vendorCodeTyped();
  ui::Edit& filterBox(const char* name) const;
  ui::Label* lblPurch_ = nullptr;
  ui::Label* lblSales_ = nullptr;
  ui::Label* lblImport_ = nullptr;
  TStocktakingFilter filter_;
  std::string order_;
  std::set<std::string> filterItems_;
  std::string vendorCode_;  // the code of the vendor picked last
  std::unique_ptr<db::Dataset> stores_;
  int importRead_ = 0, importRejected_ = 0;
  bool totalsAsked_ = false;  // showTotalsAtEventEnd is waiting for the event's end
  bool totalsShown_ = false;  // the totals shown are the sheet's since it last changed
  // The totals shown, of the sheet read last: a line saved moves them by its own values
  // (what it counts after, less before), so a whole store's sheet is not read again for it.
  struct TTotalsMove {
    long long Lines = 0;
    Currency AtCost, AtPrice;
    void Add(const TTotalsMove& m) {
      Lines += m.Lines;
      AtCost += m.AtCost;
      AtPrice += m.AtPrice;
    }
  };
  struct TShownTotals {
    TDocumentKey Key;
    TTotalsMove Totals;
  };
  std::optional<TShownTotals> shown_;
  std::optional<TTotalsMove> lineMove_;    // the line being saved or deleted (PostLine)
  std::optional<TTotalsMove> eventMoves_;  // the lines saved in the running event
  bool readWhole_ = false;                 // the running event changed more than lines
  void showTotalsText(const TTotalsMove& t);
};

// The action "StockTaking", the screen key "Stock_Taking" and its titles.
void RegisterStockTaking();
