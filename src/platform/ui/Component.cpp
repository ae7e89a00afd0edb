#include "platform/ui/Component.h"

#include <cctype>

#include "platform/ui/Form.h"
#include "platform/ui/Session.h"
#include "platform/ui/Writer.h"

namespace ui {

namespace {
const char* alignName(Align a) {
  switch (a) {
    case Align::Top: return "top";
    case Align::Bottom: return "bottom";
    case Align::Left: return "left";
    case Align::Right: return "right";
    case Align::Client: return "client";
    case Align::None: break;
  }
  return "none";
}
const char* layoutName(Layout l) {
  switch (l) {
    case Layout::Row: return "row";
    case Layout::Column: return "column";
    case Layout::Grid: return "grid";
    case Layout::Dock: break;
  }
  return "dock";
}
}  // namespace

Component::~Component() = default;

bool SameTextCI(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool StartsWithTextCI(std::string_view text, std::string_view prefix) {
  return prefix.size() <= text.size() && SameTextCI(text.substr(0, prefix.size()), prefix);
}

Session& Component::session() const {
  if (form_) return form_->owner();
  if (auto* f = dynamic_cast<const Form*>(this)) return f->owner();
  Session* s = Session::current();
  if (!s) throw std::logic_error("component without a session");
  return *s;
}

bool Component::rtl() const {
  const Form* f = form_ ? form_ : dynamic_cast<const Form*>(this);
  if (f) return f->owner().rtl();
  Session* s = Session::current();
  return s && s->rtl();
}

std::string Component::caption() const { return Caption.pick(rtl()); }
std::string Component::hint() const { return Hint.pick(rtl()); }

void Component::SetFocus() {
  Form* f = form_ ? form_ : dynamic_cast<Form*>(this);
  if (!f) return;
  const std::string formId = f->id(), comp = f == this ? std::string() : name_;
  session().emit([&](Writer& w) {
    w.prop("op", "focus");
    w.prop("form", formId);
    w.prop("comp", comp);
  });
}

void Component::writeProps(Writer& w) const {
  const bool r = rtl();
  w.prop("caption", Caption.pick(r));
  w.prop("hint", Hint.pick(r));
  w.prop("enabled", Enabled);
  w.prop("visible", Visible);
  w.prop("color", Color);
  w.key("font");
  w.beginObject();
  w.prop("name", TextFont.name);
  w.prop("size", TextFont.size);
  w.prop("bold", TextFont.bold);
  w.prop("italic", TextFont.italic);
  w.prop("color", TextFont.color);
  w.endObject();
  w.prop("tag", Tag);
  w.prop("align", alignName(Alignment));
  w.prop("w", Width);
  w.prop("h", Height);
  w.prop("flex", Flex);
  w.prop("layout", layoutName(ChildLayout));
  w.prop("cols", Columns);
  w.prop("gap", Gap);
  w.prop("pad", Padding);
}

namespace {
// The first component on the way from c up to its form that the user cannot reach, or
// null. The form itself is not looked at: a form that is not showing takes no events.
const Component* blocking(const Component* c) {
  for (const Component* p = c; p && p->form(); p = p->parent())
    if (!p->shown() || !p->Enabled) return p;
  return nullptr;
}
}  // namespace

bool Component::reachable() const { return !drawn() || !blocking(this); }

void Component::requireReachable() const {
  if (!drawn()) return;
  const Component* b = blocking(this);
  if (!b) return;
  const char* why = b->shown() ? "disabled" : "hidden";
  if (b == this) throw Refused("'" + name_ + "' is " + why);
  throw Refused("'" + name_ + "' sits in '" + b->name() + "', which is " + why);
}

void Component::keyDown(KeyEvent& key) {
  if (OnKeyDown) OnKeyDown(key);
}

void Component::handleEvent(const std::string& ev, const Args& args) {
  (void)args;
  // A control the user cannot reach does not act (a stale or forged click on a disabled
  // Save button must not save).
  if (ev == "click" || ev == "dblclick") {
    if (!Enabled || !Visible) throw Refused("'" + name_ + "' is disabled");
    requireReachable();
    if (ev == "click" && OnClick) OnClick();
    if (ev == "dblclick" && OnDblClick) OnDblClick();
  } else if (ev == "enter") {
    if (OnEnter) OnEnter();
  } else if (ev == "exit") {
    if (OnExit) OnExit();
  } else if (ev == "keydown") {
    // Keys are dispatched through the form (preview first); nothing more here.
  } else {
    throw Refused("'" + name_ + "' has no event '" + ev + "'");
  }
}

}  // namespace ui
