/*
 * Runs the life of a form: construction in a session, showing, key handling and closing. The flags
 * shown_, sent_ and closed_ carry the state, and needsOpen() derives from them whether the form
 * has still to be sent to the browser. Close either hides the form, so that it can be shown again,
 * or marks it closed for good and tells the session. A key passes from the preview to the target,
 * then to a button that names it, then to closing the window.
 */
#include "platform/ui/Form.h"

#include "platform/ui/controls/Button.h"

#include "platform/ui/MessageBox.h"
#include "platform/ui/Writer.h"

namespace ui {

namespace {
const char* positionName(Position p) {
  switch (p) {
    case Position::Design: return "design";
    case Position::Fill: return "fill";
    case Position::ScreenCenter: break;
  }
  return "center";
}
const char* borderName(BorderStyle b) {
  switch (b) {
    case BorderStyle::None: return "none";
    case BorderStyle::Single: return "single";
    case BorderStyle::Dialog: return "dialog";
    case BorderStyle::Sizeable: break;
  }
  return "sizeable";
}
}  // namespace

Form::Form() {
  session_ = Session::current();
  if (!session_) throw std::logic_error("a form needs a current session");
  id_ = session_->nextFormId();
  RightToLeft = session_->rtl();
  ChildLayout = Layout::Dock;
}

Form::~Form() = default;

void Form::setName(std::string n) { Component::name_ = std::move(n); }

void Form::adopt(std::unique_ptr<Component> c, std::string name, Component* parent) {
  c->name_ = std::move(name);
  c->form_ = this;
  Component* p = parent ? parent : this;
  c->parent_ = p;
  // The parent keeps a bare pointer while components_ owns the object, so the pointer has to be
  // taken before the move below empties c.
  p->children_.push_back(c.get());
  components_.push_back(std::move(c));
}

Component* Form::findComponent(std::string_view name) const {
  for (const auto& c : components_)
    if (c->name() == name) return c.get();
  return nullptr;
}

void Form::created() {
  if (OnCreate) OnCreate();
}

void Form::Show() {
  if (closed_) return;
  const bool wasShowing = shown_;
  shown_ = true;
  Visible = true;
  // A form already on show is only raised; OnShow runs again only after a close that hid the form.
  if (wasShowing) {
    BringToFront();
    return;
  }
  if (OnShow) OnShow();
}

void Form::ShowModal(std::function<void(int)> callback) {
  if (closed_) return;
  // Set before Show, so modal() is already true when OnShow runs. ModalResult is cleared so that a
  // result left from an earlier showing is not reported.
  modalCallback_ = std::move(callback);
  modalShown_ = true;
  ModalResult = 0;
  Show();
}

void Form::Close() {
  if (closed_ || closing_) return;
  // Stops an OnClose handler that calls Close from recursing. The catch below resets it, or one
  // throwing handler would leave the form impossible to close.
  closing_ = true;
  CloseAction action = CloseAction::Free;
  try {
    if (OnClose) OnClose(action);
  } catch (...) {
    closing_ = false;
    throw;
  }
  closing_ = false;
  if (action == CloseAction::None) return;
  auto callback = std::move(modalCallback_);
  modalCallback_ = nullptr;
  modalShown_ = false;
  // Read after OnClose, so that handler may still set the result; 0 becomes mrCancel.
  const int result = ModalResult ? ModalResult : mrCancel;
  if (action == CloseAction::Hide) {
    shown_ = false;
    if (sent_) {
      const std::string formId = id_;
      session_->emit([&](Writer& w) {
        w.prop("op", "form.close");
        w.prop("form", formId);
      });
      // With this false, needsOpen() turns true again at the next Show.
      sent_ = false;
    }
  } else {
    closed_ = true;
    session_->formClosed(*this);
  }
  if (callback) callback(result);
}

void Form::BringToFront() {
  if (closed_) return;
  session_->bringToFront(*this);
}

void Form::dispatchKey(Component* target, KeyEvent& key) {
  // When the form itself is the target, its handler runs through keyDown below; previewing as well
  // would run it twice.
  if (KeyPreview && target != this && OnKeyDown) {
    OnKeyDown(key);
    if (key.handled) return;
  }
  target->keyDown(key);
  if (!key.handled) pressButtonOfKey(key);
  if (!key.handled) closeOnKey(key);
}

void Form::closeOnKey(KeyEvent& key) {
  // Escape and Alt+X close every window nothing else took them for; a page that fills the
  // browser (the main page, a shop's page) is no window to close.
  const bool escape = key.key == "Escape" && !key.ctrl && !key.alt && !key.shift;
  const bool altX = key.alt && !key.ctrl && (key.key == "x" || key.key == "X");
  if ((!escape && !altX) || FormPosition == Position::Fill) return;
  // The key counts as taken even when OnClose answers None and the form stays open.
  key.handled = true;
  Close();
}

void Form::pressButtonOfKey(KeyEvent& key) {
  if (key.ctrl || key.alt || key.shift || key.key.size() < 2 || key.key[0] != 'F') return;
  // The closing bracket keeps F1 from matching a button marked [F10]. The first reachable match in
  // component order is pressed, and the search ends there.
  const std::string mark = "[" + key.key + "]";
  for (const auto& c : components_) {
    auto* b = dynamic_cast<Button*>(c.get());
    if (!b || !b->reachable()) continue;
    // The key is named on the button's caption or on its hint ("OK [F12]").
    const auto names = [&mark](const BiStr& text) {
      return text.ar.find(mark) != std::string::npos || text.en.find(mark) != std::string::npos;
    };
    if (!names(b->Caption) && !names(b->Hint)) continue;
    key.handled = true;
    // The key presses the button as a click does: with every check the click runs.
    b->Click();
    return;
  }
}

void Form::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.prop("left", Left);
  w.prop("top", Top);
  w.prop("minW", MinWidth);
  w.prop("minH", MinHeight);
  w.prop("position", positionName(FormPosition));
  w.prop("border", borderName(Border));
  w.prop("rtl", RightToLeft);
  w.prop("modal", modal());
  w.prop("keyPreview", KeyPreview);
  if (StayOnTop) w.prop("onTop", true);
}

void Form::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "close") {
    Close();
  } else if (ev == "activate") {
    if (OnActivate) OnActivate();
  } else {
    Component::handleEvent(ev, args);
  }
}

}  // namespace ui
