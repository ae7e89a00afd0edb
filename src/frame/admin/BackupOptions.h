#pragma once
// The backup options screen: the backup switch of the settings, with the backup folder
// and the number of copies kept shown beside it. The accounting-link tab is never shown.
#include "platform/ui/Form.h"

namespace ui {
class Button;
class CheckBox;
class Edit;
class PageControl;
class Panel;
class TabSheet;
}  // namespace ui

class TBackupOptions : public ui::Form {
 public:
  TBackupOptions();

  ui::PageControl* Pgcnr1 = nullptr;
  ui::TabSheet* Pg_Page_1 = nullptr;
  ui::TabSheet* pg2 = nullptr;
  ui::CheckBox* DoBackup = nullptr;
  ui::Panel* pnlBackup = nullptr;
  ui::Edit* BackupPath = nullptr;
  ui::Edit* BackupCount = nullptr;
  ui::Button* btnOk = nullptr;
  ui::Button* btnCancel = nullptr;

  void LoadControls();
  // Stores the switch, folder and count, clears the date of the last backup, and closes.
  void Ok();
};

void ShowBackupOptions();
