#pragma once
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/FieldLink.h"

namespace ui {

// An edit that shows and writes one field of a dataset.
class DBEdit : public Edit {
 public:
  FieldLink Link;
  void bind(db::Dataset* ds, std::string fieldName) { Link.bind(ds, std::move(fieldName)); }
  std::string DataField() const { return Link.fieldName(); }
  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;

 protected:
  void textTyped() override;
};

}  // namespace ui
