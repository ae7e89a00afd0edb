#pragma once
// The criteria a report screen is made of. Each criterion places its controls on the
// screen (one row, in the order the screen declares them), gives them their defaults when
// the screen opens, refuses incomplete input on OK with the screen's own message, and
// answers its condition with every typed or picked value bound ("?"), never pasted into
// the SQL text. Column names are written by the program.
//
// A screen declares them with designated initializers; the component names default to
// those of the purchases report and are given where a screen names them differently:
//
//   stores_ = &Criterion<TStoreCriterion>(TStoreDecl{.Column = "Trans_a.Store_id"});
//   vendor_ = &Criterion<TPartyCriterion>(TPartyDecl{.Kind = TPartyKind::Vendor,
//                                                    .Column = "Trans_a.Vendor_id", .Message = 21});
#include <functional>
#include <string>
#include <vector>

#include "frame/routines/Criteria.h"
#include "platform/ui/Component.h"

namespace ui {
class Button;
class CheckBox;
class ComboBox;
class Edit;
class Label;
class Panel;
}  // namespace ui
namespace report {
class Report;
}
class TReportScreen;

// Space without a modifier in the edit opens its picker (open) instead of being typed.
void SpaceOpensPicker(ui::Edit& edit, std::function<void()> open);

// How a typed list of numbers reads: Ranges "1,3 5-9" (each item a number or a range),
// Plain "4, 7 12" (numbers only; a "-" is refused).
enum class TNumberList { Ranges, Plain };

class TCriterion {
 public:
  explicit TCriterion(TReportScreen& screen) : screen_(screen) {}
  virtual ~TCriterion() = default;
  TCriterion(const TCriterion&) = delete;
  TCriterion& operator=(const TCriterion&) = delete;

  // The screen was created: the criterion's first values.
  virtual void Defaults() {}
  // OK: refuses an incomplete criterion with the screen's message (the event ends there).
  virtual void Validate() {}
  // The condition, empty when the criterion is switched off.
  virtual BoundCriteria Condition() const = 0;
  // Report variables the criterion offers the template (a store's name, the period).
  virtual void Publish(report::Report& Report) const { (void)Report; }

 protected:
  TReportScreen& screen_;
};

// ---- stores ------------------------------------------------------------------------------

struct TStoreDecl {
  std::string Column{};                    // "Trans_a.Store_id"
  TNumberList List = TNumberList::Ranges;
  // A visible check box that may be cleared (every store); otherwise it stays hidden and
  // ticked and a store is required.
  bool Optional = false;
  // StoreID and StoreName carry the typed store also when the box is cleared.
  bool PublishUnticked = false;
  int Message = 4;                         // the store list is missing
  ui::BiStr Caption = {"رقم المستودع", "Store number"};
  std::string Check = "C1", Edit = "F1", Button = "B1", Name = "StoreName";
  // Space (without a modifier) in the number opens the store picker, as the button does.
  bool SpaceOpens = false;
};

// Store numbers: the edit starts with the session's current store, the button opens the
// store picker, the name beside it follows the number typed. Publishes StoreID and
// StoreName.
class TStoreCriterion : public TCriterion {
 public:
  TStoreCriterion(TReportScreen& screen, TStoreDecl decl);
  void Defaults() override;
  void Validate() override;
  BoundCriteria Condition() const override;
  void Publish(report::Report& Report) const override;

  ui::CheckBox* Check = nullptr;
  ui::Edit* Edit = nullptr;
  ui::Button* Button = nullptr;
  ui::Edit* Name = nullptr;

 private:
  void showName();
  void openPicker();
  TStoreDecl decl_;
};

// ---- document numbers --------------------------------------------------------------------

struct TNumbersDecl {
  std::string Column{};                    // "Trans_a.Trans_id"
  TNumberList List = TNumberList::Plain;
  int Message = 43;                        // ticked and blank
  ui::BiStr Caption = {"أرقام السندات", "Transaction number(s)"};
  std::string Check = "C2", Edit = "F2";
};

class TNumbersCriterion : public TCriterion {
 public:
  TNumbersCriterion(TReportScreen& screen, TNumbersDecl decl);
  void Validate() override;
  BoundCriteria Condition() const override;

  ui::CheckBox* Check = nullptr;
  ui::Edit* Edit = nullptr;

 private:
  TNumbersDecl decl_;
};

// ---- date range --------------------------------------------------------------------------

struct TDateRangeDecl {
  std::string Column{};                    // "Trans_a.Trans_date"
  int Message = 44;                        // an end is empty or no date
  ui::BiStr Caption = {"خلال فترة", "Date range"};
  std::string Check = "C3", From = "DateRange_a", To = "DateRange_b", PickFrom = "btnPickDate_a",
              PickTo = "btnPickDate_b";
  // No check box: every run has a range.
  bool Always = false;
  // One end filled is the range of that one day.
  bool OneDate = false;
};

// Two date edits, typed or filled by the calendar (which may be switched to Hijri), read in
// the session's date order when the run starts; a Hijri date is compared as its Gregorian
// day, since documents are stored Gregorian. Publishes DateFrom and DateTo (texts, empty
// when the range is off).
class TDateRangeCriterion : public TCriterion {
 public:
  TDateRangeCriterion(TReportScreen& screen, TDateRangeDecl decl);
  void Validate() override;
  BoundCriteria Condition() const override;
  void Publish(report::Report& Report) const override;

  // The Gregorian ends of the range (0, 0 when it is off or not valid).
  bool Active() const;
  int FromDate() const;
  int ToDate() const;
  // "from … to …" in the session's language ("" when the range is off).
  std::string RangeText() const;

  ui::CheckBox* Check = nullptr;
  ui::Edit* From = nullptr;
  ui::Edit* To = nullptr;
  ui::Button* PickFrom = nullptr;
  ui::Button* PickTo = nullptr;

 private:
  void pick(ui::Edit* edit);
  TDateRangeDecl decl_;
};

// A period that ends before it starts is refused with a message (a Gregorian yyyymmdd each).
void RefuseReversedRange(TReportScreen& screen, int from, int to);

// A period as a report prints it: "from 01/02/2024 to 17/02/2024", or in Arabic
// "من … إلى …" read from the right, each date left to right.
std::string DateRangeText(int from, int to);

// The frame's calendar for a date edit: the chosen day (Gregorian or Hijri, as the calendar
// shows it at closing) is written into the edit while the screen is still open.
void PickDateInto(TReportScreen& screen, ui::Edit& edit);

// ---- a vendor or a customer --------------------------------------------------------------

enum class TPartyKind { Vendor, Customer };

struct TPartyDecl {
  TPartyKind Kind = TPartyKind::Vendor;
  std::string Column{};                    // "Trans_a.Vendor_id"
  int Message = 21;                        // no party chosen, or the number has no row
  ui::BiStr Caption = {"مورد محدد", "Specific vendor"};
  std::string Check = "C4", Code = "VendorCode", Button = "B4", Name = "VendorName", Id = "F4";
  // Edits where Space (without a modifier) opens the picker.
  std::vector<std::string> SpaceOpens = {"F1", "F4", "VendorCode"};
  // No check box: every run is about one party.
  bool Always = false;
  // A code typed (not picked) chooses the party it belongs to.
  bool TypedCodeChooses = false;
};

// The party is chosen with its picker: its number goes into the hidden edit, its code and
// name are shown. Emptying the code forgets the party.
class TPartyCriterion : public TCriterion {
 public:
  TPartyCriterion(TReportScreen& screen, TPartyDecl decl);
  void Validate() override;
  BoundCriteria Condition() const override;

  // Chooses a party as the picker does (a test, or a screen that knows it).
  void Choose(int Id, const std::string& Code);

  ui::CheckBox* Check = nullptr;
  ui::Edit* Code = nullptr;
  ui::Button* Button = nullptr;
  ui::Edit* Name = nullptr;
  ui::Edit* Id = nullptr;

 private:
  void showName();
  void openPicker();
  TPartyDecl decl_;
};

// ---- several vendors or customers -------------------------------------------------------

struct TPartyListDecl {
  TPartyKind Kind = TPartyKind::Vendor;
  std::string Column{};                    // "Vendor_id"
  int Message = 21;                        // ticked and nothing chosen
  ui::BiStr Caption = {"رقم المورد", "Vendor number"};
  std::string Check = "C1", Code = "VendorCode", Button = "btnPickVendor", Id = "F1";
  // Emptying the codes forgets the chosen numbers.
  bool EmptyCodeForgets = true;
  // A read-only edit showing the party's name while the list holds one number ("": none).
  std::string Name{};
};

// Each pick of the picker adds the party's number to the hidden list and its code to the
// codes shown; the list reads as numbers and ranges.
class TPartyListCriterion : public TCriterion {
 public:
  TPartyListCriterion(TReportScreen& screen, TPartyListDecl decl);
  void Validate() override;
  BoundCriteria Condition() const override;

  // Adds a party as the picker does (a test, or a screen that knows it).
  void Add(int Id, const std::string& Code);

  ui::CheckBox* Check = nullptr;
  ui::Edit* Code = nullptr;
  ui::Button* Button = nullptr;
  ui::Edit* Id = nullptr;
  ui::Edit* Name = nullptr;

 private:
  void openPicker();
  void showName();
  TPartyListDecl decl_;
};

// ---- a typed text ------------------------------------------------------------------------

enum class TTextMatch {
  Like,   // "*" stands for any text; without it the whole text must match; any case
  Equal,  // the text as typed
};

struct TTextDecl {
  std::string Column{};                    // "Vendor_name"
  TTextMatch Match = TTextMatch::Like;
  int Message = 0;                         // ticked and blank
  ui::BiStr Caption{};
  std::string Check, Edit;
  int MaxLength = 50;
};

class TTextCriterion : public TCriterion {
 public:
  TTextCriterion(TReportScreen& screen, TTextDecl decl);
  void Validate() override;
  BoundCriteria Condition() const override;

  ui::CheckBox* Check = nullptr;
  ui::Edit* Edit = nullptr;

 private:
  TTextDecl decl_;
};

// ---- record status -----------------------------------------------------------------------

struct TStatusDecl {
  std::string Column{};                    // "Trans_a.Deleted"
  // Messages of the entries: all records, deleted records, undeleted records.
  int All = 1, Deleted = 2, Undeleted = 3;
  ui::BiStr Caption = {"الحالة", "Status"};
  std::string Combo = "F5";
};

class TStatusCriterion : public TCriterion {
 public:
  TStatusCriterion(TReportScreen& screen, TStatusDecl decl);
  void Defaults() override;
  BoundCriteria Condition() const override;

  ui::ComboBox* Combo = nullptr;

 private:
  TStatusDecl decl_;
};

// ---- one entry of a code list -------------------------------------------------------------

struct TLookupDecl {
  std::string Column{};                    // "Vouchers.Pay_mode"
  std::string Sql{};                       // its entries: number, Arabic name, English name
  ui::BiStr Caption{};
  std::string Combo;
  int Required = 0;                        // the message when nothing is chosen (0: optional)
};

// A combo of "<number>: <name>" entries; none chosen (the start) is no condition, or, when a
// choice is required, refused with its message.
class TLookupCriterion : public TCriterion {
 public:
  TLookupCriterion(TReportScreen& screen, TLookupDecl decl);
  void Defaults() override;
  void Validate() override;
  BoundCriteria Condition() const override;

  ui::ComboBox* Combo = nullptr;

 private:
  TLookupDecl decl_;
};

// ---- check boxes of fixed conditions -----------------------------------------------------

struct TChoiceEntry {
  std::string Check;                       // "C5"
  ui::BiStr Caption;
  std::string Condition;                   // "Trans_a.Trans_type=5"
};

struct TChoiceDecl {
  std::vector<TChoiceEntry> Entries{};
  // The ticked entries' conditions joined with " Or "; this when none is ticked.
  std::string WhenNone{};
};

class TChoiceCriterion : public TCriterion {
 public:
  TChoiceCriterion(TReportScreen& screen, TChoiceDecl decl);
  BoundCriteria Condition() const override;

  std::vector<ui::CheckBox*> Checks;

 private:
  TChoiceDecl decl_;
};

// ---- a condition every run holds ------------------------------------------------------

// What a report always lists (its document types, open bills only). No control.
class TFixedCriterion : public TCriterion {
 public:
  TFixedCriterion(TReportScreen& screen, std::string condition);
  BoundCriteria Condition() const override { return BoundCriteria{condition_, {}}; }

 private:
  std::string condition_;
};

// ---- the user's own documents ------------------------------------------------------------

// With the setting RestrictUser on, only the logged-in user's documents. No control.
class TUserCriterion : public TCriterion {
 public:
  TUserCriterion(TReportScreen& screen, std::string column);
  BoundCriteria Condition() const override;

 private:
  std::string column_;
};
