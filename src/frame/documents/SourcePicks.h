#pragma once
// The answers of the two pickers a return screen opens on the document it returns against:
// the picker of that document's number and the picker of one of its lines. Each answer runs
// later on the screen (TDocumentScreen::Later), as an event of its own.
#include <functional>

#include "frame/documents/DocumentScreen.h"
#include "platform/db/Dataset.h"

namespace documents {

// TDocumentScreen::Later's answer: runs its argument on the screen while it is still open.
using TLaterRun = std::function<void(std::function<void(TDocumentScreen&)>)>;

// The number picker answered: Cancel does nothing; OK on an empty list drops the header's
// pending edit; a number is handed to tie, the screen's own tie to that document.
template <class S>
void SourcePicked(const TLaterRun& later, bool ok, int number, void (S::*tie)(int)) {
  if (!ok) return;
  later([number, tie](TDocumentScreen& s) {
    auto& f = static_cast<S&>(s);
    if (number != 0) {
      (f.*tie)(number);
    } else if (f.Header().IsEditing()) {
      f.Header().Cancel();
    }
  });
}

// The line picker answered: a row is handed to load, which fills the new line from it;
// Cancel (or no row) drops the new line.
template <class S>
void SourceLinePicked(const TLaterRun& later, bool ok, int row, void (S::*load)(int)) {
  const int chosen = ok ? row : 0;
  later([chosen, load](TDocumentScreen& s) {
    auto& f = static_cast<S&>(s);
    if (chosen != 0) {
      (f.*load)(chosen);
    } else if (f.Lines().State() == db::DatasetState::Insert) {
      f.Lines().Cancel();
    }
  });
}

}  // namespace documents
