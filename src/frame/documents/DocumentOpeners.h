#pragma once
// The openers of document screens: a screen registers one of these as its action
// (RegisterProc) and the main form's button or another screen calls it.
//
//   RegisterProc("SalesInvoice", [] { ShowDocumentScreen<TSalesInvoice>(true); });
#include "frame/documents/DocumentScreen.h"
#include "platform/ui/Session.h"

// The session's open screen of class F, or null.
template <class F>
F* OpenDocumentScreen() {
  ui::Session* s = ui::Session::current();
  if (!s) return nullptr;
  for (ui::Form* f : s->forms())
    if (auto* x = dynamic_cast<F*>(f); x && !x->closed()) return x;
  return nullptr;
}

// An open instance comes to the front and nothing else happens. Otherwise the session's
// instance is made, the store and the Open right are checked (refused: it closes, having
// opened nothing), and it shows its list; with NewDocument a new document is started.
// Answers the screen, or null when it did not open.
template <class F>
F* ShowDocumentScreen(bool NewDocument) {
  if (F* open = OpenDocumentScreen<F>()) {
    open->BringToFront();
    return open;
  }
  F& f = ui::FormInstance<F>();
  if (f.closed() || !f.MayOpen()) return nullptr;
  f.ShowDocuments(NewDocument);
  return f.closed() ? nullptr : &f;
}
