#include "platform/ui/controls/FieldCaption.h"

#include "platform/ui/Form.h"
#include "platform/ui/controls/Label.h"

namespace ui {

namespace {
// A label's text without the colon and blanks that end it.
std::string bare(std::string s) {
  while (!s.empty() && (s.back() == ':' || s.back() == ' ')) s.pop_back();
  while (!s.empty() && s.front() == ' ') s.erase(0, 1);
  return s;
}
}  // namespace

BiStr CaptionOfControl(const Component& control, const std::string& fallback) {
  if (!control.Caption.empty()) return control.Caption;
  if (const Form* f = control.form()) {
    const std::string& name = control.name();
    for (const std::string& stem : {name, name.rfind("edt", 0) == 0 ? name.substr(3) : std::string()}) {
      if (stem.empty()) continue;
      if (const auto* l = dynamic_cast<const Label*>(f->findComponent("lbl" + stem)); l && !l->Caption.empty())
        return BiStr(bare(l->Caption.ar), bare(l->Caption.en));
    }
  }
  return BiStr(fallback);
}

void ThrowNamed(const db::FieldValueError& e, const BiStr& caption) {
  throw db::DatasetError(e.named(caption.pick(true), true), e.named(caption.pick(false), false));
}

}  // namespace ui
