#pragma once
// The tie between a data-aware control and one field of a dataset. The control reads the
// field's text when it is described and writes typed text through (putting the dataset into
// Edit first). Safe when either side goes away first.
#include <functional>
#include <string>

#include "platform/db/Dataset.h"
#include "platform/db/DatasetObserver.h"

namespace ui {

class FieldLink : public db::DatasetObserver {
 public:
  FieldLink() = default;
  ~FieldLink() override;

  void bind(db::Dataset* ds, std::string fieldName);
  void setFieldName(std::string fieldName) { field_ = std::move(fieldName); }
  db::Dataset* dataset() const { return ds_; }
  const std::string& fieldName() const { return field_; }
  // The bound field when the dataset is open and has it; null otherwise.
  db::Field* field() const;
  // The current record's display text ("" without a record).
  std::string text() const { return text(field()); }
  bool canWrite() const { return canWrite(field()); }
  // The same for the field() just looked up (a control describing itself asks for both).
  std::string text(const db::Field* f) const;
  bool canWrite(const db::Field* f) const;
  // The characters a box bound here takes: `own` (0 = unlimited), never more than a text
  // column declares.
  int charLimit(int own) const;
  // Writes typed text (Edit first when browsing). Dataset errors go to the caller.
  void write(const std::string& text);
  void writeBool(bool v);

  // Runs on every change of the dataset.
  std::function<void()> OnChange;
  // Runs before the dataset writes its record (a throw keeps it in edit), and when the
  // record leaves edit, saved or given up.
  std::function<void()> OnBeforePost, OnEditEnded;

  void dataEvent(db::Dataset& ds, db::DataEvent ev, const db::Field* field) override;
  void beforePost(db::Dataset& ds) override;

 private:
  void ensureEditing();
  db::Dataset* ds_ = nullptr;
  std::string field_;
};

}  // namespace ui
