#pragma once
// A screen of a session: a component that owns its components (in component order), shows
// itself in the browser, closes and is freed. Screens derive from Form, build their
// components in the constructor and set their handlers there.
//
//   class TItemEdit : public ui::Form {
//    public:
//     TItemEdit() {
//       Caption = ui::BiStr("بيانات الأصناف", "Items");
//       auto& ok = add<ui::Button>("btnOk");
//       ok.OnClick = [this] { Close(); };
//       OnCreate = [this] { ... };
//     }
//   };
//   auto& f = ui::FormInstance<TItemEdit>();  // the session's single instance
//   f.Show();
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "platform/ui/Component.h"
#include "platform/ui/Session.h"

namespace ui {

enum class Position { Design, ScreenCenter, Fill };
enum class BorderStyle { None, Single, Sizeable, Dialog };
enum class CloseAction { None, Hide, Free };

class Form : public Component {
 public:
  Form();
  ~Form() override;
  const char* type() const override { return "form"; }

  // Instance id in the protocol ("f1", "f2" ...).
  const std::string& id() const { return id_; }
  Session& owner() const { return *session_; }
  // The form's name (defaults to its class's name given by the screen).
  void setName(std::string n);

  // Properties.
  int Left = 0, Top = 0;
  int MinWidth = 0, MinHeight = 0;
  Position FormPosition = Position::ScreenCenter;
  BorderStyle Border = BorderStyle::Sizeable;
  int FormStyle = 0;             // kept for screens that set it; the browser has one style
  bool RightToLeft = false;      // set from the session language by the form setup
  bool KeyPreview = false;       // the form sees keys before its components
  bool StayOnTop = false;        // shown above the session's other forms, whichever is active
  int ModalResult = 0;

  // Events.
  std::function<void()> OnCreate, OnShow, OnActivate;
  std::function<void(CloseAction&)> OnClose;

  // Components.
  template <class C>
  C& add(std::string name, Component* parent = nullptr) {
    auto c = std::make_unique<C>();
    C& ref = *c;
    adopt(std::move(c), std::move(name), parent);
    return ref;
  }
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // Exact name; null when none.
  Component* findComponent(std::string_view name) const;

  // Showing and closing.
  void Show();
  // Shows the form modally; callback receives ModalResult when it closes (mrCancel when it
  // closes without one).
  void ShowModal(std::function<void(int)> callback);
  // Closes the form: runs OnClose; unless it answers CloseAction::None the form leaves the
  // browser and is freed after the current event. Allowed inside OnCreate.
  void Close();
  void BringToFront();
  bool showing() const { return shown_ && !closed_; }
  bool closed() const { return closed_; }
  bool modal() const { return static_cast<bool>(modalCallback_) || modalShown_; }

  // Some forms (report viewers) may be open several times in one session.
  virtual bool allowsMultiple() const { return false; }

  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;

  // Used by the session.
  bool needsOpen() const { return shown_ && !closed_ && !sent_; }
  void markSent(bool sent) { sent_ = sent; }
  bool sent() const { return sent_; }
  // Runs the form's key preview and then the component's key handling; a function key
  // neither took presses the button whose caption names it ("Print [F10]"), and Escape or
  // Alt+X that nothing took closes the form.
  void dispatchKey(Component* target, KeyEvent& key);
  // Runs OnCreate; the form may have closed itself.
  void created();

 private:
  void pressButtonOfKey(KeyEvent& key);
  void closeOnKey(KeyEvent& key);
  void adopt(std::unique_ptr<Component> c, std::string name, Component* parent);
  friend class Component;

  std::string id_;
  Session* session_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::function<void(int)> modalCallback_;
  bool modalShown_ = false;
  bool shown_ = false, closed_ = false, sent_ = false, closing_ = false;
};

// The session's single instance of F, created (and its OnCreate run) when absent. The
// returned form may already be closed when its OnCreate closed it.
template <class F>
F& FormInstance() {
  Session* s = Session::current();
  if (!s) throw std::logic_error("FormInstance: no current session");
  if (Form* f = s->formOfType(std::type_index(typeid(F)))) {
    if (!f->closed()) return static_cast<F&>(*f);
  }
  auto form = std::make_shared<F>();
  F& ref = *form;
  s->adoptForm(form);
  ref.created();
  return ref;
}

// A new instance of F, whether or not one is open (forms that allow several).
template <class F>
F& CreateForm() {
  Session* s = Session::current();
  if (!s) throw std::logic_error("CreateForm: no current session");
  auto form = std::make_shared<F>();
  F& ref = *form;
  s->adoptForm(form);
  ref.created();
  return ref;
}

}  // namespace ui
