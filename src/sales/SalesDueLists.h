#pragma once
// The lists of sales invoices still to be paid, of every store: the unpaid sales invoices
// and the postponed ones. Both filter by customer and date, show an invoice's lines, and
// on OK open the customer receipt for the chosen invoice's due (a postponed invoice is
// first taken back from postponement, on the user's Yes).
#include <memory>
#include <string>

#include "foundation/library/MsgHolder.h"
#include "platform/db/Money.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
class Edit;
}  // namespace ui

class TSalesDueList : public ui::Form {
 public:
  ~TSalesDueList() override;
  Tx60MsgHolder Fx;
  db::Dataset* Rows() const { return db_.get(); }
  ui::DBGrid& Grid() const { return *G_; }
  ui::Edit& CustCodeBox() const { return *xCust_Code_; }
  ui::Edit& CustNameBox() const { return *xCustName_; }
  ui::Edit& DateBox() const { return *xTrans_date_; }

  // The filters: a customer id (-1 none) and a date (0 none), each applied at once.
  void ChooseCustomer(int Cust_id);
  void ChooseDate(int Trans_date);
  int ChosenCustomer() const { return cust_; }
  int ChosenDate() const { return date_; }
  // The buttons.
  void Ok();
  void BrowseLines();
  void PickCustomer();

 protected:
  TSalesDueList(const std::string& name, ui::BiStr caption, std::string condition);
  // Whether a row of customer `cust` on `date` is shown under the chosen filters.
  virtual bool Listed(int cust, int date) const = 0;
  // OK on a row that has an invoice.
  virtual void Settle() = 0;
  int intOf(const char* field) const;
  Currency moneyOf(const char* field) const;

 private:
  void openList();
  void applyFilter();
  void boxKey(ui::Edit& box, std::string& key, bool customer);
  std::string condition_;
  std::unique_ptr<db::Dataset> db_;
  ui::DBGrid* G_ = nullptr;
  ui::Edit *xCust_Code_ = nullptr, *xCustName_ = nullptr, *xTrans_date_ = nullptr;
  int cust_ = -1, date_ = 0;
};

// Sales of type 7 of every store and pay method, neither deleted nor postponed, not paid in
// full. OK opens the receipt for the due.
class TNotPaiedSalesForm : public TSalesDueList {
 public:
  TNotPaiedSalesForm();

 protected:
  bool Listed(int cust, int date) const override;
  void Settle() override;
};

// Postponed sales (types 7 and 11, pay method 1) not paid in full. OK asks, takes the
// invoice back from postponement on Yes and then opens the receipt for its due.
class TPostPonedSalesForm : public TSalesDueList {
 public:
  TPostPonedSalesForm();

 protected:
  bool Listed(int cust, int date) const override;
  void Settle() override;
};

// The registered openers: the Open right of "Search_Not_Paied_Sales_inv" first (and a
// chosen store for the unpaid list).
void OpenNotPaidSalesList();
void OpenPostponedSalesList();
// Actions "SelectNotPaiedSalesInvoice" and "SelectPostponedSalesInvoice", the screen key.
void RegisterSalesDueLists();
