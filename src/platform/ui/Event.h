#pragma once
// Keys and events as handlers receive them.
#include <stdexcept>
#include <string>

namespace ui {

// Key codes of the desktop convention, so handlers can test `key.code == VK_F4`.
enum KeyCode : int {
  VK_BACK = 8, VK_TAB = 9, VK_RETURN = 13, VK_ESCAPE = 27, VK_SPACE = 32,
  VK_PRIOR = 33, VK_NEXT = 34, VK_END = 35, VK_HOME = 36,
  VK_LEFT = 37, VK_UP = 38, VK_RIGHT = 39, VK_DOWN = 40,
  VK_INSERT = 45, VK_DELETE = 46,
  VK_F1 = 112, VK_F2, VK_F3, VK_F4, VK_F5, VK_F6, VK_F7, VK_F8, VK_F9, VK_F10, VK_F11, VK_F12,
};

struct KeyEvent {
  std::string key;   // the browser's key name: "Enter", "F4", "a", " " ...
  int code = 0;      // KeyCode, or the upper-case character code of a single character
  bool shift = false, ctrl = false, alt = false;
  // A handler that consumes the key sets this (the key then goes no further).
  bool handled = false;

  static KeyEvent fromName(const std::string& name, bool shift = false, bool ctrl = false,
                           bool alt = false);
};

// A client message the session cannot apply (unknown form or component, event the control
// does not have, bad arguments). The dispatcher answers with the text and goes on.
struct Refused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace ui
