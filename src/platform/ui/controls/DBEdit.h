#pragma once
#include <optional>

#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/FieldLink.h"

namespace ui {

// An edit that shows and writes one field of a dataset.
class DBEdit : public Edit {
 public:
  DBEdit();
  FieldLink Link;
  void bind(db::Dataset* ds, std::string fieldName) { Link.bind(ds, std::move(fieldName)); }
  std::string DataField() const { return Link.fieldName(); }
  void writeProps(Writer& w) const override;
  int CharLimit() const override;
  std::string shownText() const override;
  void handleEvent(const std::string& ev, const Args& args) override;
  // Refuses (naming the box, the keyboard back in it) while the box still shows a typing it
  // refused over the field's present value: the record saved now would not hold what the
  // box shows.
  void refuseWhileShowingRefused() override;
  // Gives up a refused typing (Escape): the box shows its field's value again.
  void giveUpRefused() override;

 protected:
  // A refused text stays in the box (to be mended, not typed again) while the record and
  // the field's text are still those it was refused over.
  struct Kept {
    std::string typed, over;
    int recNo;
  };
  std::optional<Kept> refused_;
  // The text the box shows for field f: the refused text while it stands, else the field's.
  std::string shown(const db::Field* f) const;

  void textTyped() override;
};

}  // namespace ui
