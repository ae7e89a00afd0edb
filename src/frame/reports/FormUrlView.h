#pragma once
// The report viewer: a form that frames the URL of a report file. Every report shown opens
// a viewer of its own, so several may be open side by side; ESC or the close button closes
// one. A viewer opened while nobody is logged in to the session closes itself at once.
#include <functional>

#include "platform/ui/Form.h"

namespace ui {
class Panel;
class SpeedButton;
class UrlFrame;
}  // namespace ui

class TFormUrlView : public ui::Form {
 public:
  TFormUrlView();
  bool allowsMultiple() const override { return true; }

  ui::Panel* PanelBotton = nullptr;
  ui::SpeedButton* btnClose = nullptr;
  ui::UrlFrame* URLFrame = nullptr;

  void UniFormCreate();
  void UniFormShow();
  void btnCloseClick();
  void BitBtnCloseClick();
};

// Whether a user is logged in to the current session. The login installs the check; until
// then a session counts as logged in when its module holds a user.
void SetReportViewerLoginCheck(std::function<bool()> check);
bool ReportViewerUserLoggedIn();
