#pragma once
// The item picker: items listed as the user types the beginning of a name (one indexed
// query per keystroke), restricted by four flags (simple items, kits, may be bought, may be
// sold), or the items of a condition the caller gives (the items sharing one barcode).
#include <functional>
#include <string>

#include "masters/frame/MasterPicker.h"

class TUniFormSelectItem : public masters::TMasterPicker {
 public:
  TUniFormSelectItem();

  bool OnlySimple = false;     // not kits; wins over OnlyAssembled
  bool OnlyAssembled = false;  // kits only
  bool OnlyCanBuy = false;
  bool OnlyCanSell = false;
  // A condition on Items a caller adds to the flags ("" for none).
  std::string CallerCriteria;
  // The criteria of the set flags and the caller's, each in parentheses, joined with " And ".
  std::string FlagCriteria() const;

  // The condition of ShowSelectItemWhere with its bound values ("" when opened otherwise).
  std::string WhereCondition;
  db::Params WhereParams;

  // Results of OK; empty when the list has no row.
  std::string SelItem_id;
  std::string SelName_a;
  std::string SelName_e;

  // Most rows one keystroke's list holds.
  static constexpr int kTypedRows = 200;

  // The list of the text typed in the name box (empty when it is blank).
  void NameTyped() override;

 protected:
  void TakeResult() override;
  std::string ListStatement(db::Params& params) const override;
};

using TItemAnswer = std::function<void(TUniFormSelectItem& picker, int modalResult)>;

// The session's picker with its flags cleared; the caller sets them and shows it.
TUniFormSelectItem& SelectItemForm();
// Shows the picker modally with the flags from bits 0 to 3 (1 simple, 2 kits, 4 may be
// bought, 8 may be sold); the list stays empty until the user types. The callback hears
// the modal result (1 OK) only while the user who opened it is still logged in.
void ShowSelectItem(TItemAnswer Callback, unsigned Flags);
// Shows the items of the condition (a condition on Items with bound values), without the
// name box; the flags are not used.
void ShowSelectItemWhere(TItemAnswer Callback, const std::string& Where, const db::Params& Params = {});

// Installs the picker as the one the stock engine's item lookups open: a condition with
// bound values (the items of one barcode) is listed whole without the name box; any other
// condition restricts the list typed in the name box, as the flags do.
void InstallItemPicker();
