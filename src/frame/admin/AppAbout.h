#pragma once
// The about box: the product's name and its version, which is also the version of the
// database schema.
#include "platform/ui/Form.h"

namespace ui {
class Button;
class Image;
class Label;
class Panel;
}  // namespace ui

inline constexpr const char* kAppVersion = "3.0.23";

class TAppAbout : public ui::Form {
 public:
  TAppAbout();

  ui::Panel* FormCap = nullptr;
  ui::Image* Logo = nullptr;
  ui::Label* xappName = nullptr;
  ui::Label* LVer = nullptr;
  ui::Label* Info1 = nullptr;
  ui::Button* btnOk = nullptr;
};

// Shows the session's about box modally.
void ShowAppAbout();
