#pragma once
// Criteria of the stock reports: items (a list of item codes, picked or typed, a barcode
// read as its item) and item groups (a picked group brings itself and every group below it).
#include <string>
#include <vector>

#include "platform/db/Money.h"
#include "reports/frame/ReportCriteria.h"

namespace ui {
class RadioButton;
}

struct TItemsDecl {
  std::string Column{};                    // "Items.Item_id"
  int Message = 1;                         // ticked and blank
  ui::BiStr Caption = {"رقم الصنف", "Item number"};
  std::string Check = "C2", Edit = "F2", Button = "B2", Name = "ItemName";
  int MaxLength = 0;
  // No check box: every run is about the items typed.
  bool Always = false;
  // A pick replaces the text (one item) instead of adding to the list.
  bool PickReplaces = false;
};

// Item codes separated by commas, ranges with a dash; the picker appends its item, and a
// barcode typed alone becomes the code of its item. The name shows for a single item.
class TItemsCriterion : public TCriterion {
 public:
  TItemsCriterion(TReportScreen& screen, TItemsDecl decl);
  void Validate() override;
  BoundCriteria Condition() const override;

  // The single item typed (its code as stored), "" for a list or an unknown code.
  std::string SingleItem() const;
  // Adds an item as the picker does.
  void Add(const std::string& Item_id);

  ui::CheckBox* Check = nullptr;
  ui::Edit* Edit = nullptr;
  ui::Button* Button = nullptr;
  ui::Edit* Name = nullptr;

 private:
  void typed();
  TItemsDecl decl_;
};

struct TGroupsDecl {
  std::string Column = "Items.Group_id";
  int Message = 2;                         // ticked and blank
  ui::BiStr Caption = {"مجموعات الأصناف", "Specific group"};
  std::string Check = "C3", Edit = "F3", Button = "B3", Name = "GroupName";
  // A pick replaces the list (otherwise it is appended).
  bool PickReplaces = false;
};

class TGroupsCriterion : public TCriterion {
 public:
  TGroupsCriterion(TReportScreen& screen, TGroupsDecl decl);
  void Validate() override;
  BoundCriteria Condition() const override;

  // A picked group: its number followed by all its descendants, replacing or appended to
  // the list as declared.
  void Pick(int Group_id, const std::string& Shown);

  ui::CheckBox* Check = nullptr;
  ui::Edit* Edit = nullptr;
  ui::Button* Button = nullptr;
  ui::Edit* Name = nullptr;

 private:
  TGroupsDecl decl_;
};

struct TItemUnitDecl {
  TItemsCriterion* Items = nullptr;        // the item whose unit is chosen
  std::string Edit = "xUnit";
};

// The unit one item's quantities are counted in: a read-only edit beside the item, filled
// by the picker of the item's units (Space), emptied when the item changes. No condition.
class TItemUnitCriterion : public TCriterion {
 public:
  TItemUnitCriterion(TReportScreen& screen, TItemUnitDecl decl);
  BoundCriteria Condition() const override { return {}; }

  // The chosen unit of the single item typed: its factor (at least 1), cost and price; 1,
  // 1, 1 without a unit.
  struct Unit {
    Currency Qty = Currency::fromInt(1), Cost = Currency::fromInt(1), Price = Currency::fromInt(1);
  };
  Unit Read() const;

  ui::Edit* Edit = nullptr;

 private:
  TItemUnitDecl decl_;
};

struct TRadioEntry {
  std::string Name;                        // "R1"
  ui::BiStr Caption;
};
struct TRadioDecl {
  std::string Group;                       // the frame's name ("Sorting")
  ui::BiStr Caption;
  std::vector<TRadioEntry> Entries{};      // the first is chosen at the start
};

// Radio buttons choosing how a report runs (its order, its form); no condition of its own.
class TRadioCriterion : public TCriterion {
 public:
  TRadioCriterion(TReportScreen& screen, TRadioDecl decl);
  void Defaults() override;
  BoundCriteria Condition() const override { return {}; }
  // The chosen entry (0 for the first; the first when none is checked).
  int Chosen() const;

  std::vector<ui::RadioButton*> Buttons;

 private:
  TRadioDecl decl_;
};

// The group and every group below it, "5, 7, 9, 11" (depth first, by number).
std::string GroupWithDescendants(int Group_id);
