#pragma once
// The base of every control: a named component of a form, in component order, with a
// bilingual caption and hint, the common properties and a place in the layout.
//
// Properties are plain members: a handler changes them and, when the event ends, the session
// sends the browser what changed.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/Event.h"

namespace ui {

class Form;
class Writer;
class Args;
class Session;

// A text in both languages. Assigning one string sets both (a computed caption).
struct BiStr {
  std::string ar, en;
  BiStr() = default;
  BiStr(std::string arabic, std::string english) : ar(std::move(arabic)), en(std::move(english)) {}
  BiStr(const char* both) : ar(both), en(both) {}
  BiStr(std::string both) : ar(both), en(std::move(both)) {}
  // The text of the language; the other one when it is empty.
  const std::string& pick(bool rtl) const {
    if (rtl) return ar.empty() ? en : ar;
    return en.empty() ? ar : en;
  }
  bool empty() const { return ar.empty() && en.empty(); }
  bool operator==(const BiStr&) const = default;
};

struct Font {
  std::string name;    // "" = the page's font
  int size = 0;        // points, 0 = default
  bool bold = false, italic = false;
  std::string color;   // CSS colour, "" = default
  bool operator==(const Font&) const = default;
};

enum class Align { None, Top, Bottom, Left, Right, Client };
enum class Layout { Dock, Row, Column, Grid };

class Component {
 public:
  Component() = default;
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  const std::string& name() const { return name_; }
  Form* form() const { return form_; }
  Component* parent() const { return parent_; }
  const std::vector<Component*>& children() const { return children_; }
  // Type name in the protocol ("button", "edit" ...).
  virtual const char* type() const = 0;

  // Common properties.
  BiStr Caption;
  BiStr Hint;
  bool Enabled = true;
  bool Visible = true;
  std::string Color;       // CSS colour; "" = default
  Font TextFont;
  std::int64_t Tag = 0;
  // Layout.
  Align Alignment = Align::None;  // docking in the parent
  int Width = 0, Height = 0;      // fixed size in pixels; 0 = natural
  int Flex = 0;                   // share of free space in a row/column parent
  Layout ChildLayout = Layout::Dock;
  int Columns = 0;                // for Layout::Grid
  int Gap = 0, Padding = 0;

  // Caption and hint in the session language.
  std::string caption() const;
  std::string hint() const;
  void setCaption(std::string arabic, std::string english) { Caption = BiStr(std::move(arabic), std::move(english)); }
  void setHint(std::string arabic, std::string english) { Hint = BiStr(std::move(arabic), std::move(english)); }

  // Events common to all controls.
  std::function<void()> OnClick, OnDblClick, OnEnter, OnExit;
  std::function<void(KeyEvent&)> OnKeyDown;

  // Moves the keyboard focus here.
  void SetFocus();
  // The session of the owning form.
  Session& session() const;
  // True when the session of this component's form is right to left.
  bool rtl() const;

  // Whether the user can reach this component: it and every container it sits in (panel,
  // group box, tab sheet) are visible and enabled, and no tab on the way is hidden. Drawn
  // components only; non-drawn ones (timers, menus, dataset names) keep their own rules.
  bool reachable() const;
  // Throws Refused when the component is not reachable. Every path that turns a browser
  // message into an action (events, keys, grid edits, uploads) goes through it, so a forged
  // click on a control in a hidden panel acts no more than one on a hidden control.
  void requireReachable() const;
  // False for components that are never drawn; containers do not govern them.
  virtual bool drawn() const { return true; }
  // False when this component hides what it contains (a tab sheet whose tab is hidden).
  virtual bool shown() const { return Visible; }

  // Protocol: writes the "props" object's members; applies one client event (throws
  // Refused for an event this component does not have).
  virtual void writeProps(Writer& w) const;
  virtual void handleEvent(const std::string& ev, const Args& args);
  // Extra ops a component sends after its props changed (grids: rows). `opened` is true
  // when the form has just been sent whole.
  virtual void afterSync(bool opened) { (void)opened; }
  // Runs before a key of this component is dispatched (grids move to the key's row).
  virtual void beforeKey(const Args& args) { (void)args; }
  // Upload controls answer their size limit in bytes; others -1.
  virtual std::int64_t uploadLimitBytes() const { return -1; }
  // Upload controls: a file was stored for this control.
  virtual void fileUploaded(const std::string& storedPath, const std::string& originalName) {
    (void)storedPath;
    (void)originalName;
    throw Refused("this component takes no uploads");
  }

 protected:
  // Calls OnKeyDown (the form's preview has run already).
  virtual void keyDown(KeyEvent& key);

 private:
  friend class Form;
  std::string name_;
  Form* form_ = nullptr;
  Component* parent_ = nullptr;
  std::vector<Component*> children_;
};

// Name helpers used across the layer (ASCII letter case ignored).
bool SameTextCI(std::string_view a, std::string_view b);
bool StartsWithTextCI(std::string_view text, std::string_view prefix);

}  // namespace ui
