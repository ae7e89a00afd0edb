#include "platform/ui/Component.h"

#include <cctype>

#include "platform/ui/Form.h"
#include "platform/ui/Session.h"
#include "platform/ui/Writer.h"
#include "platform/ui/detail/PropHashes.h"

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

namespace {
// The members every component writes, in one list for the two ways they are read: written
// out member by member (Writer), or hashed as one block (WritePropsHash).
template <class Out>
void commonMembers(const Component& c, Out& out) {
  const bool r = c.rtl();
  out.text("caption", c.Caption.pick(r));
  out.text("hint", c.Hint.pick(r));
  out.flag("enabled", c.Enabled);
  out.flag("visible", c.Visible);
  out.text("color", c.Color);
  out.beginObject("font");
  out.text("name", c.TextFont.name);
  out.number("size", c.TextFont.size);
  out.flag("bold", c.TextFont.bold);
  out.flag("italic", c.TextFont.italic);
  out.text("color", c.TextFont.color);
  out.endObject();
  out.number("tag", c.Tag);
  out.text("align", alignName(c.Alignment));
  out.number("w", c.Width);
  out.number("h", c.Height);
  out.number("flex", c.Flex);
  out.text("layout", layoutName(c.ChildLayout));
  out.number("cols", c.Columns);
  out.number("gap", c.Gap);
  out.number("pad", c.Padding);
}

struct MemberWriter {
  Writer& w;
  void text(std::string_view k, std::string_view v) { w.prop(k, v); }
  void flag(std::string_view k, bool v) { w.prop(k, v); }
  void number(std::string_view k, std::int64_t v) { w.prop(k, v); }
  void beginObject(std::string_view k) {
    w.key(k);
    w.beginObject();
  }
  void endObject() { w.endObject(); }
};

// The names are the same every time, so only the values go into the hash; each value's
// form is fixed by its place in the list.
struct MemberHasher {
  detail::StreamHash& h;
  void text(std::string_view, std::string_view v) { h.text('s', v); }
  void flag(std::string_view, bool v) { h.word(v ? 1 : 0); }
  void number(std::string_view, std::int64_t v) { h.word(static_cast<std::uint64_t>(v)); }
  void beginObject(std::string_view) {}
  void endObject() {}
};
}  // namespace

void Writer::commonProps(const Component& c) {
  MemberWriter out{*this};
  commonMembers(c, out);
}

void detail::hashCommonProps(const Component& c, StreamHash& h) {
  MemberHasher out{h};
  commonMembers(c, out);
}

void Component::writeProps(Writer& w) const { w.commonProps(*this); }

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
