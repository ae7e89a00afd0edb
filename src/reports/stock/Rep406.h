#pragma once
// The current stock of a store, per item ("Totals") or per batch ("Detailed"), with the
// movements behind it, in a chosen unit of one item (whole units and the remainder in base
// units) with its value, grouped by item group or not, from one of eight templates
// ("406-1" .. "406-4", each with its "_1" twin for base units; rows "dbx").
#include <memory>
#include <string>

#include "engines/stock/BatchCost.h"
#include "platform/db/Money.h"
#include "platform/report/MemoryRowSource.h"
#include "reports/frame/ReportScreen.h"
#include "reports/frame/StockCriteria.h"

class TRep406 : public TReportScreen {
 public:
  static constexpr const char* kScreenKey = "Rep406_ItemsStock";
  TRep406();

  // The template of the last run ("406-1_1" ...).
  const std::string& TemplateUsed() const { return template_; }
  // The unit of the last run: its factor (1 without a unit), cost and price.
  Currency QtyUnit() const { return qtyUnit_; }
  // The rows the last run printed, with the stock split into whole units and the rest.
  const report::MemoryRowSource* Rows() const { return rows_.get(); }

  TStoreCriterion* Store = nullptr;
  TItemsCriterion* Items = nullptr;
  TItemUnitCriterion* Unit = nullptr;
  TGroupsCriterion* Groups = nullptr;
  TPartyListCriterion* Vendors = nullptr;
  TRadioCriterion* Type = nullptr;
  ui::Edit* xUnit = nullptr;
  ui::CheckBox *C5 = nullptr, *C6 = nullptr, *C7 = nullptr, *C8 = nullptr;

 protected:
  void OpenData(const BoundCriteria& where) override;
  void PrepareReport(report::Report& Report) override;
  std::string TemplateName() const override { return template_; }

 private:
  // A batch's stock in whole units of the chosen unit and the rest (base units), and its
  // value: at cost what the batch cost (BatchValue of its base unit's parts), whatever unit
  // it is counted in; at price whole units at the unit's own price and the rest at pr.
  struct TStockValue {
    Currency Units, Rest, Cost, Price;
  };
  TStockValue valueOf(Currency stock, const TBatchCostParts& cost, Currency pr) const;
  void readUnit();
  std::string template_;
  Currency qtyUnit_, itemCost_, itemPrice_;
  std::unique_ptr<report::MemoryRowSource> rows_;
};

// The opener (the reports browser's "PrintRep406").
void PrintRep406();
