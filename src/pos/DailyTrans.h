#pragma once
// The day journal of the main cash box: the vouchers of one day, newest first (vouchers
// without a time after the timed ones), with the day's debits, credits and count. The day
// is a Gregorian date; Prior and Next step one day, Date picks one in the calendar. Edit
// opens the deposit or draw editor, Delete asks the right of the voucher's kind, Print
// prints the day.
#include <memory>
#include <string>

#include "foundation/library/MsgHolder.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
class Label;
class PopupMenu;
class SpeedButton;
}  // namespace ui

class TDailyTrans : public ui::Form {
 public:
  TDailyTrans();
  ~TDailyTrans() override;
  Tx60MsgHolder Fx;
  Tx60MsgHolder Msg1;

  int Day() const { return day_; }
  db::Dataset* List() const { return db_.get(); }
  // The day's totals and count as the bottom panel shows them.
  const ui::Label& DebitsLabel() const { return *LDebits_; }
  const ui::Label& CreditsLabel() const { return *LCredits_; }
  const ui::Label& CountLabel() const { return *LCount_; }
  const ui::Label& DateLabel() const { return *LDate_; }
  bool DeleteEnabled() const;

  // Lists the day (a Gregorian yyyymmdd) and shows its totals.
  void ShowDay(int day);
  void PriorDay();
  void NextDay();
  void PickDay();
  void Refresh() { ShowDay(day_); }
  void Print();
  void EditCurrent();
  void DeleteCurrent();
  void AddDeposit();
  void AddDraw();
  // Back on the journal: the day listed again, on the voucher that was current.
  void Reactivated();

 private:
  void stepDay(int days);
  void deleteConfirmed(int type, int id);
  void scrolled();
  bool locate(int type, int id);

  int day_ = 0;
  std::unique_ptr<db::Dataset> db_;
  ui::DBGrid* G_ = nullptr;
  ui::Label* LDate_ = nullptr;
  ui::Label* LDebits_ = nullptr;
  ui::Label* LCredits_ = nullptr;
  ui::Label* LCount_ = nullptr;
  ui::SpeedButton* btnDel_ = nullptr;
  ui::SpeedButton* btnGoto_ = nullptr;
  ui::PopupMenu* addMenu_ = nullptr;
};

// The registered opener: with the Open right of "Daily_Trans" (a refusal shows nothing),
// the session's journal.
void OpenDailyTrans();
