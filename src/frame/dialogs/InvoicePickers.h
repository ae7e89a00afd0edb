#pragma once
// The pickers of the sales side: one sales invoice (customer vouchers, sales returns), or
// one line of a sales or point-of-sale invoice that still has quantity to return. Each
// opener prepares the session's picker, loads its list and shows it modally; the callback
// receives the picker and the modal result and reads SelTrans_id / SelRow_id (0 = none).
#include <functional>
#include <memory>
#include <string>

#include "foundation/library/MsgHolder.h"
#include "platform/db/Value.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
class Edit;
class Label;
}  // namespace ui

// What the three pickers share: a read-only grid G over db_, OK and Cancel.
class TRowPicker : public ui::Form {
 public:
  ~TRowPicker() override;
  Tx60MsgHolder Fx;
  Tx60MsgHolder Msg1;
  db::Dataset* Rows() const { return db_.get(); }
  // Runs statement 1 with its placeholders replaced; an error is shown as the form's name,
  // ": " and the database's text, and the list stays empty. "No records." when empty.
  void LoadList(const std::string& SQL);
  // The same with bound values; an empty list is shown as it is, without a message.
  void LoadList(const std::string& SQL, const db::Params& Params);

 protected:
  explicit TRowPicker(const std::string& name, bool dblClickChooses, const char* cancelHint);
  // Takes the current row's key; 0 on an empty list.
  virtual void takeResult() = 0;
  // Opens the statement into db_; false (shown) when it cannot.
  bool loadRows(const std::string& SQL, const db::Params& Params);
  void choose();
  std::unique_ptr<db::Dataset> db_;
  ui::DBGrid* G_ = nullptr;
  // The integer date column shown as text, and the column that shows it.
  std::string DateSource_ = "Exp_date", DateText_ = "Exp_datestr";
  // An empty list is said in an information box, or in an error box.
  bool EmptyIsError_ = false;
};

class TUniFormCustInvoice : public TRowPicker {
 public:
  TUniFormCustInvoice();
  std::string Filter;
  int SelTrans_id = 0;

 private:
  void takeResult() override;
};

class TSalesSelectItem : public TRowPicker {
 public:
  TSalesSelectItem();
  int Trans_id = 0;
  int Store_id = 0;
  bool ShowExtra = false;
  int SelRow_id = 0;
  void ShowExtraControls(bool show);

 protected:
  TSalesSelectItem(const std::string& name, bool dblClickChooses);
  void takeResult() override;
};

class TSalesSelectPOSItem : public TSalesSelectItem {
 public:
  TSalesSelectPOSItem();
  int Cashier_id = 0;
};

// What is left of a line of the table in the line's own unit: the base units of column
// Moved less those of column Returned, over the line's Unit_qty; an SQL expression.
std::string LeftInLineUnitSql(const std::string& Table, const std::string& Moved, const std::string& Returned);
// What is left to return of a sold line of the table (Trans_b, Trans_pos_b): sold less
// returned, in the line's own unit.
std::string ReturnableQtySql(const std::string& Table);

template <class F>
using TPickerCallback = std::function<void(F& Form, int ModalResult)>;

// Sales invoices matching Filter (all customers' non-postponed invoices when empty).
void SelectCustInvoice(TPickerCallback<TUniFormCustInvoice> Callback, const std::string& Filter);
// Lines of sales invoice Trans_id in Store_id with quantity left to return.
void SalesSelectItem(TPickerCallback<TSalesSelectItem> Callback, int Store_id, int Trans_id, bool ShowExtra);
// The same for a point-of-sale invoice of the cashier; when no line is left to return it
// says "No records." and opens nothing (the callback is not called).
void SalesSelectPOSItem(TPickerCallback<TSalesSelectPOSItem> Callback, int Store_id, int Cashier_id, int Trans_id,
                        bool ShowExtra);
