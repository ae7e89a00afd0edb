/*
 * Builds menus, sends them to the browser and runs the handler of the item clicked. Items get
 * their ids as they are added; writeProps sends the whole tree with those ids, and a click comes
 * back with one of them. Popup sends only a request to open the menu, naming the form, the menu
 * and the component to show it at.
 */
#include "platform/ui/controls/PopupMenu.h"

#include <climits>

#include "platform/ui/Form.h"
#include "platform/ui/Writer.h"

namespace ui {

namespace {
// Ids start at 1 and are shared by the menus built on a thread, so two items added on the same
// thread do not get the same id.
int nextItemId() {
  static thread_local int n = 0;
  return ++n;
}
// Calls itself for each sub-menu; an item without one gets an empty "items" array, which ends the
// recursion. Hidden and disabled items are sent too, with their flags.
void writeItems(Writer& w, const std::vector<std::unique_ptr<MenuItem>>& items, bool rtl) {
  w.beginArray();
  for (const auto& i : items) {
    w.beginObject();
    w.prop("id", i->id);
    w.prop("caption", i->Caption.pick(rtl));
    w.prop("enabled", i->Enabled);
    w.prop("visible", i->Visible);
    w.prop("group", i->Group);
    w.prop("sep", i->Separator);
    w.key("items");
    writeItems(w, i->Items, rtl);
    w.endObject();
  }
  w.endArray();
}
MenuItem* find(const std::vector<std::unique_ptr<MenuItem>>& items, int id) {
  for (const auto& i : items) {
    if (i->id == id) return i.get();
    if (MenuItem* m = find(i->Items, id)) return m;
  }
  return nullptr;
}

// The item as the browser can reach it: itself and every sub-menu above it shown and
// enabled. An item under a hidden or disabled group must not answer a crafted click.
MenuItem* findReachable(const std::vector<std::unique_ptr<MenuItem>>& items, int id) {
  for (const auto& i : items) {
    // Skips the whole branch, so an enabled item under a disabled parent is not found.
    if (!i->Visible || !i->Enabled) continue;
    if (i->id == id) return i.get();
    if (MenuItem* m = findReachable(i->Items, id)) return m;
  }
  return nullptr;
}
}  // namespace

MenuItem& MenuItem::add(BiStr caption, std::function<void()> onClick) {
  auto item = std::make_unique<MenuItem>();
  item->id = nextItemId();
  item->Caption = std::move(caption);
  item->OnClick = std::move(onClick);
  Items.push_back(std::move(item));
  // The item lives on the heap, so this reference stays good when later additions make the vector
  // grow.
  return *Items.back();
}

MenuItem& MenuItem::addSeparator() {
  MenuItem& m = add(BiStr("-"));
  m.Separator = true;
  return m;
}

MenuItem& PopupMenu::add(BiStr caption, std::function<void()> onClick) {
  return root_.add(std::move(caption), std::move(onClick));
}
MenuItem& PopupMenu::addSeparator() { return root_.addSeparator(); }
MenuItem* PopupMenu::findItem(int id) const { return find(root_.Items, id); }

void PopupMenu::Popup(const Component& at) {
  // The request names the form, so a menu without one sends nothing.
  if (!form()) return;
  const std::string formId = form()->id(), menu = name(), atName = at.name();
  const bool right = form()->RightToLeft;
  session().emit([&](Writer& w) {
    w.prop("op", "popup");
    w.prop("form", formId);
    w.prop("menu", menu);
    w.prop("at", atName);
    w.prop("edge", right ? "right" : "left");
  });
}

void PopupMenu::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.key("items");
  writeItems(w, root_.Items, rtl());
}

void PopupMenu::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "click" && args.has("item")) {
    // An id beyond the range of item ids names none (it must not wrap onto a real one).
    const std::int64_t id = args.num("item");
    // For example, 4294967297 would become 1 in a 32-bit int and could pick the first item.
    MenuItem* m = id >= INT_MIN && id <= INT_MAX ? findItem(static_cast<int>(id)) : nullptr;
    if (!m || m->Separator) throw Refused("'" + name() + "': no menu item " + args.str("item"));
    // Searched a second time with the stricter rule so that an unknown id and an unreachable item
    // get different messages.
    if (!findReachable(root_.Items, m->id)) throw Refused("'" + name() + "': menu item is disabled");
    if (m->OnClick) m->OnClick();
    return;
  }
  Component::handleEvent(ev, args);
}

}  // namespace ui
