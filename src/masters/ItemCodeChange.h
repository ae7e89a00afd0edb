#pragma once
// A new code for an item: the code is carried into every table that holds item codes, in
// the event's unit of work, and the item-code screen that does it for items documents use.
#include <string>
#include <vector>

#include "masters/frame/MasterForm.h"

class Tx11AdoConnection;
namespace ui {
class Edit;
}

// The tables and columns that hold item codes, Items itself excepted.
const std::vector<masters::TUsage>& ItemCodeColumns();

// Gives the item `from` the code `to` in every table of ItemCodeColumns (and in Items too
// with withItem), then its barcode equal to the old code becomes the new code. The
// statements join the event's unit of work: at the first refused one the answer is false
// with the database's reason, and the caller's refusal takes every change back.
bool CarryItemCode(Tx11AdoConnection& conn, const std::string& from, const std::string& to, bool withItem,
                   std::string& error);

class TsecItemID : public ui::Form {
 public:
  TsecItemID();
  Tx60MsgHolder Fx;
  ui::Edit* CurItemID = nullptr;
  ui::Edit* NewItemID = nullptr;
  void OkClick();
};

// "ChangeItemID" (nothing happens without the Open right of "sec_Item_ID").
void RegisterChangeItemID();
