/*
 * Supplies the parts a return screen is assembled from: defaults for its declaration, predicates
 * worked out from the screen's current state, and the boxes of its header. The predicates build on
 * each other, so a new line waits for its source line only where lines may be picked at all. No
 * state is kept here; the guard flag used while the source is written belongs to the caller.
 */
#include "frame/documents/SourceReturns.h"

#include <utility>

#include "frame/documents/ReturnCredit.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/DBEdit.h"

namespace documents {

// Overwrites these members of the declaration and leaves the rest, so a screen that needs another
// value for one of them sets it after this call.
void ReturnDeclShape(TDocumentDecl& s) {
  s.Locks.Posted = true;
  s.Messages.NotFound = 1;
  s.Messages.AlreadyDeleted = 12;
  s.Messages.Posted = 17;
  s.Messages.ConfirmDelete = 13;
  s.Messages.GotoPrompt = 112;
  s.DiscAField.clear();
  s.DiscBField.clear();
  s.HeaderRule = ExtraOnlyRule();
  s.OpenWhenEmpty = true;
}

// The tests run left to right: the key is used to look for lines only once a document is known to
// exist. An unsaved return in an active header is therefore not fixed.
bool SourceFixed(const TDocumentScreen& s) {
  return !s.Header().Active() || s.IsDeleted() || s.IsPosted() || (s.HasDocument() && s.HasLines(s.CurrentKey()));
}

bool ReturnLinesOpen(const TDocumentScreen& s) {
  return s.Lines().Active() && s.HasDocument() && !s.IsDeleted() && !s.IsPosted();
}

bool SourceLineWanted(const TDocumentScreen& s) {
  return ReturnLinesOpen(s) && s.Lines().State() == db::DatasetState::Insert;
}

void TieSource(db::Dataset& header, bool& guard, const std::function<void(db::Dataset&)>& set) {
  if (!header.IsEditing()) header.Edit();
  guard = true;
  try {
    set(header);
  } catch (...) {
    // Without this reset a throwing set would leave the guard up, and the source field's handler
    // would go on ignoring changes.
    guard = false;
    throw;
  }
  guard = false;
}

ui::DBEdit& AddSourceEdit(TDocumentScreen& s, const std::string& name, const std::string& field,
                          std::function<void()> pick) {
  ui::DBEdit& e = s.AddHeaderEdit(name, field, {"رقم الفاتورة", "Invoice no."}, 80);
  e.Filter = ui::KeyFilter::Digits;
  e.SideButton = true;
  e.OnButtonClick = std::move(pick);
  return e;
}

void LockSourceEdit(const TDocumentScreen& s, ui::DBEdit* edit) {
  if (edit) edit->ReadOnly = s.HasDocument() && s.HasLines(s.CurrentKey());
}

ui::DBEdit& AddReturnTotals(TDocumentScreen& s) {
  s.AddHeaderEdit("edtRemarks", "Remarks", {"ملاحظات", "Remarks"}, 200);
  s.AddHeaderEdit("edtItems_cost", "Items_cost", {"الإجمالي", "Gross"}, 90).ReadOnly = true;
  ui::DBEdit& extra = s.AddHeaderEdit("edtExtra_cost", "Own_Extra_cost", {"تكلفة إضافية", "Extra cost"}, 90);
  extra.Filter = ui::KeyFilter::Number;
  s.AddHeaderEdit("edtNet_cost", "Net_cost", {"صافي التكلفة", "Net Cost"}, 90).ReadOnly = true;
  return extra;
}

void AddReturnCharges(TDocumentScreen& s, const std::string& prefix) {
  db::Dataset& h = s.Header();
  // A second call, say with another prefix, adds its boxes but finds the calculated fields already
  // there and does not add them twice.
  if (!h.FindField("ExtraShare")) {
    h.AddCalcField("ExtraShare", db::FieldType::Currency);
    h.AddCalcField("Rounding", db::FieldType::Currency);
    h.OnCalcFields = [](db::Dataset& d) {
      const TReturnParts parts = StoredReturnParts(d);
      d.FieldByName("ExtraShare").setAsCurrency(parts.ExtraShare);
      d.FieldByName("Rounding").setAsCurrency(parts.Rounding);
    };
  }
  s.AddHeaderEdit(prefix + "Disc_a", "Disc_a", {"حصة الخصم", "Discount share"}, 90).ReadOnly = true;
  s.AddHeaderEdit(prefix + "TaxAmount", "TaxAmount", {"الضريبة", "VAT"}, 90).ReadOnly = true;
  s.AddHeaderEdit(prefix + "ExtraShare", "ExtraShare", {"حصة التكلفة الإضافية للفاتورة", "Invoice's extra cost share"}, 90)
      .ReadOnly = true;
  s.AddHeaderEdit(prefix + "Rounding", "Rounding", {"التقريب", "Rounding"}, 90).ReadOnly = true;
}

}  // namespace documents
