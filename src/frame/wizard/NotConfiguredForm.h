#pragma once
// What a browser off the server computer sees while the server has no usable database:
// that the server is not configured yet, and a field for the setup key the server printed
// at start. The right key opens the new-connection wizard; after five wrong keys the page
// takes no more.
#include <functional>

#include "foundation/library/MsgHolder.h"
#include "foundation/schema/Outcome.h"
#include "platform/ui/Form.h"

namespace ui {
class Button;
class Edit;
class Label;
}  // namespace ui

class TNotConfiguredForm : public ui::Form {
 public:
  TNotConfiguredForm();
  ~TNotConfiguredForm() override;

  static constexpr int kMaxAttempts = 5;
  int AttemptsLeft() const { return attemptsLeft_; }

  // Runs with the wizard's result when the key opened it and the wizard closed.
  std::function<void(int)> OnWizardClosed;
  // Why the configured database could not be used, handed on to the wizard.
  schema::Outcome OpenReason;

  ui::Label* lblNotConfigured = nullptr;
  ui::Edit* eSetupKey = nullptr;
  ui::Button* btnSetupKey = nullptr;
  ui::Button* btnClose = nullptr;
  Tx60MsgHolder Fx{"Fx", "NotConfiguredForm"};

 private:
  void setupKeyClick();
  int attemptsLeft_ = kMaxAttempts;
};
