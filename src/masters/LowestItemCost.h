#pragma once
// The lowest-cost list: per item a lowest purchase price and a sales price, kept by hand
// one record at a time.
#include "masters/frame/RecordEditor.h"

class TLowestItemCost : public masters::TRecordEditor {
 public:
  TLowestItemCost();

 protected:
  void SaveRules() override;
};

// "LowItemCost" (opened with the Edit right) and the screen key "Lowest_Item_Cost".
void RegisterLowestItemCost();
