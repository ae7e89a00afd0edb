/*
 * Frames a report's URL in a form and decides whether that form may stay open. The constructor
 * builds the controls and wires the events; on creation the form closes itself unless
 * ReportViewerUserLoggedIn() agrees, and on showing it is cut down to the size of the session's
 * first form. The login check is shared by all sessions, so checkLock guards both replacing and
 * copying it.
 */
#include "frame/reports/FormUrlView.h"

#include <mutex>

#include "foundation/session/UniMainModule.h"
#include "frame/forms/FormSetup.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Media.h"
#include "platform/ui/controls/Panel.h"

namespace {
std::mutex checkLock;
std::function<bool()> loginCheck;
}  // namespace

void SetReportViewerLoginCheck(std::function<bool()> check) {
  std::lock_guard lk(checkLock);
  loginCheck = std::move(check);
}

bool ReportViewerUserLoggedIn() {
  std::function<bool()> check;
  {
    std::lock_guard lk(checkLock);
    // The check is copied under the lock and called after its release, so it may take long or
    // install another check without blocking on checkLock.
    check = loginCheck;
  }
  if (check) return check();
  const TUniMainModule* m = UniMainModule();
  return m && m->UserInfo;
}

TFormUrlView::TFormUrlView() {
  setName("FormUrlView");
  Caption = ui::BiStr("تقرير", "Report");
  Width = 1086;
  Height = 558;
  MinWidth = 800;
  MinHeight = 426;
  KeyPreview = true;

  auto& panel = add<ui::Panel>("PanelBotton");
  panel.Alignment = ui::Align::Top;
  panel.Height = 33;
  PanelBotton = &panel;

  auto& close = add<ui::SpeedButton>("btnClose", &panel);
  close.Alignment = ui::Align::Right;
  close.Hint = ui::BiStr("خروج [ESC]", "خروج [ESC]");
  close.Cancel = true;
  close.OnClick = [this] { btnCloseClick(); };
  btnClose = &close;

  auto& frame = add<ui::UrlFrame>("URLFrame");
  frame.Alignment = ui::Align::Client;
  URLFrame = &frame;

  OnCreate = [this] { UniFormCreate(); };
  OnShow = [this] { UniFormShow(); };
  OnKeyDown = [this](ui::KeyEvent& key) {
    if (key.key != "Escape") return;
    key.handled = true;
    Close();
  };
}

void TFormUrlView::UniFormCreate() {
  InitForm(*this, 2, 0, 4);
  if (!ReportViewerUserLoggedIn()) Close();
}

void TFormUrlView::UniFormShow() {
  // The session's main form is the first one it opened; a viewer never grows past it.
  const std::vector<ui::Form*> forms = owner().forms();
  if (forms.empty() || forms.front() == this || dynamic_cast<TFormUrlView*>(forms.front())) return;
  const ui::Form& main = *forms.front();
  // Against a main form 500 high, the viewer's 558 becomes 500 and it moves to the top edge; a
  // height of 0 sets no limit.
  if (main.Height > 0 && Height > main.Height) {
    Height = main.Height;
    Top = 0;
  }
  if (main.Width > 0 && Width > main.Width) {
    Width = main.Width;
    Left = 0;
  }
}

void TFormUrlView::btnCloseClick() { Close(); }

void TFormUrlView::BitBtnCloseClick() { Close(); }
