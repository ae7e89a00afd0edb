#pragma once
#include "platform/db/Dataset.h"
#include "platform/ui/Component.h"

namespace ui {

// Names a dataset of the form as one of its components, so code that finds components by
// name (the data buttons) finds the dataset too. Not drawn.
class DataSetRef : public Component {
 public:
  DataSetRef() { Visible = false; }
  const char* type() const override { return "dataset"; }
  bool drawn() const override { return false; }
  db::Dataset* DataSet = nullptr;
};

}  // namespace ui
