/*
 * Builds a KeyEvent from the browser's key name by trying a table of named keys, then F1 to F12,
 * then a single character.
 */
#include "platform/ui/Event.h"

#include <cctype>
#include <map>

namespace ui {

KeyEvent KeyEvent::fromName(const std::string& name, bool shift, bool ctrl, bool alt) {
  static const std::map<std::string, int> named = {
      {"Backspace", VK_BACK}, {"Tab", VK_TAB},       {"Enter", VK_RETURN},   {"Escape", VK_ESCAPE},
      {"Esc", VK_ESCAPE},     {" ", VK_SPACE},       {"Spacebar", VK_SPACE}, {"PageUp", VK_PRIOR},
      {"PageDown", VK_NEXT},  {"End", VK_END},       {"Home", VK_HOME},      {"ArrowLeft", VK_LEFT},
      {"ArrowUp", VK_UP},     {"ArrowRight", VK_RIGHT}, {"ArrowDown", VK_DOWN}, {"Insert", VK_INSERT},
      {"Delete", VK_DELETE},  {"Del", VK_DELETE},
  };
  KeyEvent k;
  k.key = name;
  k.shift = shift;
  k.ctrl = ctrl;
  k.alt = alt;
  if (auto it = named.find(name); it != named.end()) {
    k.code = it->second;
  } else if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F' && std::isdigit(static_cast<unsigned char>(name[1]))) {
    int n = std::stoi(name.substr(1));
    // F10 gives 112 + 10 - 1 = 121, which is VK_F10; F13 reaches this test but fails it, so its
    // code stays 0.
    if (n >= 1 && n <= 12) k.code = VK_F1 + n - 1;
  } else if (name.size() == 1) {
    // The code ignores letter case, "a" and "A" both giving 65, while key keeps the name as it
    // came.
    k.code = std::toupper(static_cast<unsigned char>(name[0]));
  }
  return k;
}

}  // namespace ui
