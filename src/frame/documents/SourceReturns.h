#pragma once
// What the return screens share (a return taken against one earlier document, its source:
// goods back from a sales invoice, goods sent back on a purchase invoice): the shape of the
// declaration, the tie to the source while the return has no lines, the source's number
// box, the totals of the header, and when a new line waits for its source line. The line
// and number pickers' answers are in SourcePicks.h.
#include <functional>
#include <string>

#include "frame/documents/DocumentScreen.h"

namespace documents {

// Posted returns are locked; the frame's messages at the numbers every return keeps; no
// header discounts; the screen stays open on an empty list so a first return can start.
void ReturnDeclShape(TDocumentDecl& s);

// The source no longer changes: no header, a cancelled or posted return, or one with lines.
bool SourceFixed(const TDocumentScreen& s);
// Lines may be picked: a saved return, neither cancelled nor posted.
bool ReturnLinesOpen(const TDocumentScreen& s);
// A new line waits for its source line.
bool SourceLineWanted(const TDocumentScreen& s);

// Writes the tie to the source in the header (into edit first); guard is set meanwhile so
// the source field's own handler does not run again.
void TieSource(db::Dataset& header, bool& guard, const std::function<void(db::Dataset&)>& set);

// The source's number box: digits only, its "..." opens the picker.
ui::DBEdit& AddSourceEdit(TDocumentScreen& s, const std::string& name, const std::string& field,
                          std::function<void()> pick);
// The source's number is chosen only while the return has no lines.
void LockSourceEdit(const TDocumentScreen& s, ui::DBEdit* edit);
// Remarks, gross, the return's own extra cost (typed) and net; answers the extra cost's box.
ui::DBEdit& AddReturnTotals(TDocumentScreen& s);
// The rest of what a return's net is made of, read-only: the share of the returned
// document's discount, the VAT, the share of its extra cost and of its totals rounding
// (gross - discount + VAT + extra cost share + own extra cost + rounding = net). The boxes
// are named `prefix` + field; the header gets the calculated fields ExtraShare and Rounding.
void AddReturnCharges(TDocumentScreen& s, const std::string& prefix = "edt");

}  // namespace documents
