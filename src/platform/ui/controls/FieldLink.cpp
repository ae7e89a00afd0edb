/*
 * Keeps a control tied to a dataset by observing it, and looks the field up by name at each use
 * instead of holding a pointer to it. Writes go through ensureEditing first, and dataset events
 * come back to the control through its callbacks.
 */
#include "platform/ui/controls/FieldLink.h"

#include "platform/ui/Event.h"

namespace ui {

FieldLink::~FieldLink() {
  if (ds_) ds_->removeObserver(this);
}

void FieldLink::bind(db::Dataset* ds, std::string fieldName) {
  // Binding again to the same dataset changes only the field name and does not register a second
  // time.
  if (ds_ != ds) {
    if (ds_) ds_->removeObserver(this);
    ds_ = ds;
    if (ds_) ds_->addObserver(this);
  }
  field_ = std::move(fieldName);
}

db::Field* FieldLink::field() const {
  if (!ds_ || !ds_->Active() || field_.empty()) return nullptr;
  return ds_->FindField(field_);
}

std::string FieldLink::text(const db::Field* f) const {
  // An empty dataset still shows text while it is editing, as when its first record is being
  // typed.
  if (!f || (ds_->IsEmpty() && !ds_->IsEditing())) return {};
  return f->DisplayText();
}

bool FieldLink::canWrite(const db::Field* f) const {
  return f && !f->ReadOnly && !ds_->ReadOnly && (ds_->IsEditing() || ds_->CanModify());
}

int FieldLink::charLimit(int own) const {
  const db::Field* f = field();
  const int column = f && f->DataType() == db::FieldType::Text ? f->Size() : 0;
  if (column <= 0) return own;
  // With a column of 20, an own limit of 50 or 0 gives 20, and 10 stays 10.
  return own > 0 && own < column ? own : column;
}

void FieldLink::ensureEditing() {
  if (!field()) throw Refused("no field '" + field_ + "' to write");
  if (!ds_->IsEditing()) ds_->Edit();
}

void FieldLink::write(const std::string& text) {
  ensureEditing();
  field()->setText(text);
}

void FieldLink::writeBool(bool v) {
  ensureEditing();
  field()->setAsBoolean(v);
}

void FieldLink::dataEvent(db::Dataset& ds, db::DataEvent ev, const db::Field*) {
  if (ev == db::DataEvent::Destroyed) {
    // Clearing the pointer keeps the destructor from calling removeObserver on a dataset that is
    // gone.
    if (&ds == ds_) ds_ = nullptr;
    return;
  }
  if (ev == db::DataEvent::StateChanged && !ds.IsEditing() && OnEditEnded) OnEditEnded();
  if (OnChange) OnChange();
}

void FieldLink::beforePost(db::Dataset& ds) {
  if (&ds == ds_ && OnBeforePost) OnBeforePost();
}

}  // namespace ui
