#pragma once
// The user log screen: the log rows of one user, optionally limited to a period, printed
// from a report template, and a period of them cleared.
#include <memory>
#include <string>

#include "foundation/datasets/Tx60ADODataSet.h"
#include "platform/ui/Form.h"

namespace ui {
class Button;
class DBGrid;
class Edit;
class Label;
}  // namespace ui

class TUserLog : public ui::Form {
 public:
  TUserLog();
  ~TUserLog() override;

  int UserId = 0;
  int DateFrom = 0;  // yyyymmdd; 0 = no bound
  int DateTo = 0;
  std::unique_ptr<Tx60ADODataSet> DB;
  ui::DBGrid* grdLog = nullptr;
  ui::Label* lblUserName = nullptr;
  ui::Edit* xDateFrom = nullptr;
  ui::Edit* xDateTo = nullptr;
  ui::Button* btnClearFrom = nullptr;
  ui::Button* btnClearTo = nullptr;
  ui::Button* btnSearch = nullptr;
  ui::Button* btnOk = nullptr;
  ui::Button* btnClearLog = nullptr;
  ui::Button* btnPrint = nullptr;

  // Lists the user's rows within the bounds.
  void Search();
  void SetDateFrom(int date);
  void SetDateTo(int date);
  // The template the print loads: the program's "Reports/" folder, "e" in front of the
  // name in English sessions.
  std::string TemplateFile() const;
  void Print();

 private:
  void clearLog();
};

// Shows the session's user log for UserId when the user may open "User_Log".
void ShowUserLog(int UserId);
