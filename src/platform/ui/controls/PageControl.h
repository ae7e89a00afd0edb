#pragma once
#include <functional>

#include "platform/ui/Component.h"

namespace ui {

// One page of a PageControl (its children are the page's content).
class TabSheet : public Component {
 public:
  const char* type() const override { return "tab"; }
  bool TabVisible = true;
  bool shown() const override { return Visible && TabVisible; }
  void writeProps(Writer& w) const override;
};

// Tabs over pages; the pages are its TabSheet children, in order.
class PageControl : public Component {
 public:
  const char* type() const override { return "pages"; }
  int ActivePageIndex = 0;
  std::function<void()> OnChange;
  std::vector<TabSheet*> pages() const;
  TabSheet* activePage() const;
  void setActivePage(const TabSheet& page);
  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;
};

}  // namespace ui
