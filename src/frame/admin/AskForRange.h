#pragma once
// The date-range dialog: a period (from, to), today on both ends when it opens.
#include <functional>

#include "platform/ui/Form.h"

namespace ui {
class Button;
class Edit;
}  // namespace ui

class TAskForRangeF : public ui::Form {
 public:
  TAskForRangeF();

  int DateFrom = 0;  // yyyymmdd
  int DateTo = 0;
  ui::Edit* xDateFrom = nullptr;
  ui::Edit* xDateTo = nullptr;
  ui::Button* btnOk = nullptr;
  ui::Button* btnCancel = nullptr;

  // Sets a bound and shows it the way the session writes dates.
  void SetDateFrom(int date);
  void SetDateTo(int date);
};

// Shows the session's dialog modally; the callback receives it and the modal result (1 OK,
// 2 Cancel) and reads DateFrom and DateTo.
void AskForRange(std::function<void(TAskForRangeF& Dialog, int Result)> Callback);
