#include "frame/dialogs/UnsavedTyping.h"

#include <utility>

#include "foundation/routines/Messages.h"
#include "frame/security/AskedBy.h"
#include "platform/ui/MessageBox.h"

namespace {

// Each session runs one event at a time on one thread: a closing without questions is the
// thread's.
thread_local int closingUnasked = 0;

// Asks the question; on Yes runs then on the form it was asked on, still open, for the user
// who was asked.
void askOn(ui::Form& form, const std::string& question, std::function<void(ui::Form&)> then) {
  ui::Session* session = &form.owner();
  const std::string formId = form.id();
  const TAskedBy asker;
  ui::Confirm(question, [session, formId, asker, then = std::move(then)](int answer) {
    if (answer != ui::mrYes || !asker.StillAsked()) return;
    ui::Form* f = session->formById(formId);
    if (f && !f->closed()) then(*f);
  });
}

}  // namespace

TClosingUnasked::TClosingUnasked() { ++closingUnasked; }
TClosingUnasked::~TClosingUnasked() { --closingUnasked; }

std::string CloseWithoutSavingQuestion() {
  return LangText("لم تحفظ التعديلات على هذا السجل. هل تغلق النافذة دون حفظها؟",
                  "The changes to this record are not saved. Close the window without saving them?");
}

std::string LeaveWithoutSavingQuestion() {
  return LangText("لم تحفظ التعديلات على هذا السجل. هل تتركه دون حفظها؟",
                  "The changes to this record are not saved. Leave it without saving them?");
}

void AskBeforeClosingWithTyping(ui::Form& form, ui::CloseAction& action, bool holdsTyping,
                                std::function<void(ui::Form&)> drop) {
  if (!holdsTyping) return;
  if (closingUnasked > 0) {
    drop(form);
    return;
  }
  action = ui::CloseAction::None;
  askOn(form, CloseWithoutSavingQuestion(), [drop = std::move(drop)](ui::Form& f) {
    drop(f);
    f.Close();
  });
}

void AskBeforeLeavingTyping(ui::Form& form, const std::function<bool()>& holdsTyping,
                            std::function<void(ui::Form&)> drop, std::function<void(ui::Form&)> go) {
  if (!holdsTyping()) {
    go(form);
    return;
  }
  askOn(form, LeaveWithoutSavingQuestion(), [drop = std::move(drop), go = std::move(go)](ui::Form& f) {
    drop(f);
    go(f);
  });
}
