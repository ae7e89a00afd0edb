/*
 * Sends the tabs of a page control and follows the user's choice of tab. Every index, stored or
 * received, counts positions in pages(), which is rebuilt from the children on each call. Hidden
 * pages keep their place in that list, so hiding one does not renumber the others.
 */
#include "platform/ui/controls/PageControl.h"

#include "platform/ui/Writer.h"

namespace ui {

void TabSheet::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.prop("tabVisible", TabVisible);
}

std::vector<TabSheet*> PageControl::pages() const {
  std::vector<TabSheet*> out;
  for (Component* c : children())
    if (auto* t = dynamic_cast<TabSheet*>(c)) out.push_back(t);
  return out;
}

TabSheet* PageControl::activePage() const {
  auto p = pages();
  // The index is a public field and may not fit the pages, for instance 0 with no pages, so such
  // an index gives null.
  if (ActivePageIndex < 0 || ActivePageIndex >= static_cast<int>(p.size())) return nullptr;
  return p[static_cast<std::size_t>(ActivePageIndex)];
}

// Leaves the index as it was when the page is not one of this control's, and does not call
// OnChange.
void PageControl::setActivePage(const TabSheet& page) {
  auto p = pages();
  for (std::size_t i = 0; i < p.size(); ++i)
    if (p[i] == &page) ActivePageIndex = static_cast<int>(i);
}

void PageControl::writeProps(Writer& w) const {
  Component::writeProps(w);
  w.key("tabs");
  w.beginArray();
  for (TabSheet* t : pages()) {
    w.beginObject();
    w.prop("caption", t->caption());
    w.prop("visible", t->TabVisible && t->Visible);
    w.endObject();
  }
  w.endArray();
  w.prop("index", ActivePageIndex);
}

void PageControl::handleEvent(const std::string& ev, const Args& args) {
  if (ev == "change" || ev == "select") {
    // The -1 default fails the range check below, so an event without a tab number is refused.
    const auto i = args.num(args.has("tab") ? "tab" : "value", -1);
    auto p = pages();
    if (i < 0 || i >= static_cast<std::int64_t>(p.size())) throw Refused("'" + name() + "': no tab " + args.str("value"));
    TabSheet* t = p[static_cast<std::size_t>(i)];
    if (!t->TabVisible || !t->Visible) throw Refused("'" + name() + "': tab is hidden");
    if (ActivePageIndex == i) return;
    ActivePageIndex = static_cast<int>(i);
    if (OnChange) OnChange();
    return;
  }
  Component::handleEvent(ev, args);
}

}  // namespace ui
