#include "frame/documents/DocumentScreen.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "engines/stock/SessionStock.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/datasets/Tx60ADODataSet.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/FailureText.h"
#include "frame/data/SessionConn.h"
#include "frame/dialogs/AskFor.h"
#include "frame/dialogs/CalendarForm.h"
#include "frame/dialogs/SharedHelpers.h"
#include "frame/dialogs/UnsavedTyping.h"
#include "frame/documents/DocumentMoney.h"
#include "frame/documents/LineQuantity.h"
#include "frame/documents/NamedHolds.h"
#include "frame/documents/MoneyColumns.h"
#include "frame/documents/HeaderMoneyWriter.h"
#include "frame/documents/LineMoney.h"
#include "frame/documents/PartyCodeEdit.h"
#include "platform/db/FieldReads.h"
#include "frame/documents/TypedBatch.h"
#include "frame/forms/FormSetup.h"
#include "foundation/routines/Converters.h"
#include "frame/routines/Criteria.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/DatabaseReadError.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/MissingDay.h"
#include "foundation/routines/SessionDates.h"
#include "frame/security/AskedBy.h"
#include "frame/security/Permissions.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/SecRecords.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"
#include "platform/db/Dataset.h"
#include "platform/db/DatasetError.h"
#include "platform/ui/Abort.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/DataSetRef.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/PopupMenu.h"
#include "frame/routines/FindText.h"
#include "platform/ui/DatabaseFailure.h"

// Keeps the screen's controls in step with its datasets: every change of state, record or
// content of the header or the lines passes through here.
class TDocumentObserver : public db::DatasetObserver {
 public:
  explicit TDocumentObserver(TDocumentScreen& screen, void (TDocumentScreen::*refresh)())
      : screen_(screen), refresh_(refresh) {}
  void dataEvent(db::Dataset&, db::DataEvent ev, const db::Field*) override {
    if (ev == db::DataEvent::Destroyed || ev == db::DataEvent::FieldChanged) return;
    (screen_.*refresh_)();
  }

 private:
  TDocumentScreen& screen_;
  void (TDocumentScreen::*refresh_)();
};

// The frame puts the header into edit to save it after a line changed. When that unit of
// work rolls back, the header comes back in edit (as it was just before its write) with the
// totals of a line that was not saved: it is cancelled, and shows what is stored again.
class THeaderResave : public db::TxParticipant {
 public:
  explicit THeaderResave(db::Dataset& header) : header_(header) {}
  void unitCommitted() override {}
  void unitRolledBack() override {
    if (header_.IsEditing()) header_.Cancel();
  }

 private:
  db::Dataset& header_;
};

// What a header's save fills in by itself (its number, its user, a book number, a link) goes
// back when the unit of work that saved it rolls back: the header is left as the user left it,
// and a retry draws those values again instead of keeping numbers another document may take
// meanwhile. Enlisted when the save begins, and again after the header's own write, so it
// hears a rollback after the dataset has put its record back.
class THeaderFills : public db::TxParticipant {
 public:
  explicit THeaderFills(db::Dataset& header) : header_(header) {}
  // The header as the user left it, before the save fills anything in.
  void SaveBegins() {
    before_.clear();
    filled_.clear();
    for (int i = 0; i < header_.FieldCount(); ++i) before_.push_back(header_.Fields(i).AsValue());
  }
  // The fields the save filled in: those that differ from the user's.
  void SaveFilled() {
    filled_.clear();
    for (int i = 0; i < header_.FieldCount() && i < static_cast<int>(before_.size()); ++i) {
      const db::Field& f = header_.Fields(i);
      if (!f.IsCalculated() && f.AsValue() != before_[static_cast<size_t>(i)]) filled_.push_back(i);
    }
  }
  void unitCommitted() override { filled_.clear(); }
  void unitRolledBack() override {
    if (header_.IsEditing()) {
      for (int i : filled_) {
        try {
          header_.Fields(i).setValue(before_[static_cast<size_t>(i)]);
        } catch (...) {
          // nothing may throw into a rollback; the field keeps what the save gave it
        }
      }
    }
    filled_.clear();
  }

 private:
  db::Dataset& header_;
  std::vector<db::Value> before_;
  std::vector<int> filled_;
};

namespace {

// The frame's own texts; a screen names its Fx numbers instead in TDocumentMessages.
constexpr const char* kNotFoundA = "رقم السجل المحدد غير موجود.";
constexpr const char* kNotFoundE = "The specified record number not found.";
constexpr const char* kDeletedA = "هذه الحركة ملغاة من قبل.";
constexpr const char* kDeletedE = "This transaction is already deleted.";
constexpr const char* kPostedA = "لا يمكن التعديل أو الإلغاء لأن هذه الحركة مرحلة للحسابات.";
constexpr const char* kPostedE = "Editing or deleteing is not allowed because this transaction is posted to Accounts.";
constexpr const char* kConfirmDeleteA = "سيتم إلغاء الحركة رقم (@).";
constexpr const char* kConfirmDeleteE = "Attempt to delete transaction number (@).";
constexpr const char* kGotoPromptA = "رقم الحركة";
constexpr const char* kGotoPromptE = "Transaction number";
constexpr const char* kBadDateA = "التاريخ غير صحيح.";
constexpr const char* kBadDateE = "Incorrect date.";
constexpr const char* kStoreFixedA = "لا يمكن تغيير المخزن لأن الحركة بها أصناف.";
constexpr const char* kStoreFixedE = "The store can't be changed because the transaction has items.";
constexpr const char* kDateFixedA = "لا يمكن تغيير التاريخ لأن الحركة بها أصناف.";
constexpr const char* kDateFixedE = "The date can't be changed because the transaction has items.";

std::string joinInts(const std::vector<int>& values) {
  std::string out;
  for (int v : values) out += (out.empty() ? "" : ",") + std::to_string(v);
  return out;
}

bool usesHijriCalendar() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData && m->SetupData->UseHijri;
}

// A typed or picked date as it is stored: Gregorian; 0 when it is no real date.
int StoredDate(int date) {
  if (date <= 0 || !IsValidDateInt(date)) return 0;
  return IsHijriDateInt(date) ? ConvertCalendarInt(date) : date;
}

db::Field* fieldOf(const db::Dataset& ds, const std::string& name) {
  return name.empty() || !ds.Active() ? nullptr : ds.FindField(name);
}

ui::SpeedButton& toolButton(ui::Form& f, ui::Component& bar, const std::string& name, ui::BiStr caption) {
  auto& b = f.add<ui::SpeedButton>(name, &bar);
  b.Hint = caption;
  b.Caption = std::move(caption);
  return b;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Building

// The current document's stored lines as read for its money (storedLines).
struct TDocumentScreen::TListedLines {
  bool Valid = false;
  std::uint64_t Serial = 0, Others = 0, Writes = 0;
  TDocumentKey Key;
  documents::TStoredLines Lines;
};

TDocumentScreen::TDocumentScreen(TDocumentDecl decl)
    : Fx("Fx", decl.FormName), Msg1("Msg1", decl.FormName), decl_(std::move(decl)) {
  setName(decl_.FormName);
  Caption = decl_.Caption;
  totals_ = std::make_unique<TLineTotalsKeeper>(decl_.LineTable, decl_.LineSums, lineRowKey());
  listed_ = std::make_shared<TListedLines>();
  Width = 900;
  Height = 600;
  db1_ = std::make_unique<Tx60ADODataSet>();
  db1_->Name = "db1";
  // A list may hold years of documents: the screen shows one at a time, so only the keys
  // are read when it opens and a header when it is shown.
  db1_->FetchOnDemand = true;
  db2_ = std::make_unique<Tx60ADODataSet>();
  db2_->Name = "db2";
  buildForm();
  wireHeader();
  wireLines();
  observer_ = std::make_unique<TDocumentObserver>(*this, &TDocumentScreen::refreshControls);
  resave_ = std::make_unique<THeaderResave>(*db1_);
  fills_ = std::make_unique<THeaderFills>(*db1_);
  db1_->addObserver(observer_.get());
  db2_->addObserver(observer_.get());

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx, &Msg1});
    if (SessionUserId() == 0) {
      Close();
      return;
    }
    BindDBEditsFromHint(*this);
  };
  OnClose = [this](ui::CloseAction& action) {
    // A header or line holding changes typed and not saved is asked about first; Yes gives
    // them up, then the screen closes as it always does.
    bool typed = false;
    for (const Tx60ADODataSet* ds : {db1_.get(), db2_.get()})
      typed = typed || (ds->Active() && ds->IsEditing() && ds->Modified());
    AskBeforeClosingWithTyping(*this, action, typed, [](ui::Form& f) {
      auto& screen = static_cast<TDocumentScreen&>(f);
      if (screen.Lines().IsEditing()) screen.Lines().Cancel();
      if (screen.Header().IsEditing()) screen.Header().Cancel();
    });
    if (action == ui::CloseAction::None) return;
    removeLinelessOnClose(action);
  };
}

TDocumentScreen::~TDocumentScreen() {
  // Controls observe the datasets: they let go before the datasets do.
  if (G_) G_->setDataSource(nullptr);
  if (db1_) db1_->removeObserver(observer_.get());
  if (db2_) db2_->removeObserver(observer_.get());
  if (db2_) db2_->setMaster(nullptr, {});
  if (db::Connection* c = db1_ ? db1_->connection() : nullptr) {
    c->delist(resave_.get());
    c->delist(fills_.get());
  }
}

void TDocumentScreen::buildForm() {
  auto& ref1 = add<ui::DataSetRef>("db1");
  ref1.DataSet = db1_.get();
  auto& ref2 = add<ui::DataSetRef>("db2");
  ref2.DataSet = db2_.get();

  Toolbar_ = &add<ui::Toolbar>("ToolBar");
  Toolbar_->Alignment = ui::Align::Top;
  auto generic = [this](ui::SpeedButton& b) { b.OnClick = [this, &b] { Button_BDClick_(*this, b); }; };
  // New documents go to the end of the list, where their numbers belong.
  toolButton(*this, *Toolbar_, "btnAdd_db1", {"جديد", "New"}).OnClick = [this] {
    db1_->Append();
    SetFocus();  // the header's first field to type in
  };
  generic(toolButton(*this, *Toolbar_, "btnEdit_db1", {"تعديل", "Edit"}));
  generic(toolButton(*this, *Toolbar_, "btnSave_db1", {"حفظ", "Save"}));
  generic(toolButton(*this, *Toolbar_, "btnCancel_db1", {"تراجع", "Cancel"}));
  toolButton(*this, *Toolbar_, "btnDel_db1", {"إلغاء", "Delete"}).OnClick = [this] { DeleteDocument(); };
  generic(toolButton(*this, *Toolbar_, "btnFirst_db1", {"الأول", "First"}));
  generic(toolButton(*this, *Toolbar_, "btnPrior_db1", {"السابق", "Prior"}));
  generic(toolButton(*this, *Toolbar_, "btnNext_db1", {"التالي", "Next"}));
  generic(toolButton(*this, *Toolbar_, "btnLast_db1", {"الأخير", "Last"}));
  btnGoto_ = &toolButton(*this, *Toolbar_, "btnGoto", {"انتقال", "Go to"});
  btnGoto_->Glyph = "select";
  btnGoto_->OnClick = [this] { ShowGotoMenu(); };
  toolButton(*this, *Toolbar_, "btnRefresh", {"تحديث", "Refresh"}).OnClick = [this] { RefreshDocument(); };
  toolButton(*this, *Toolbar_, "btnPrint", {"طباعة", "Print"}).OnClick = [this] { PrintDocument(); };
  toolButton(*this, *Toolbar_, "btnClose", {"خروج", "Close"}).OnClick = [this] { Close(); };

  Menu_ = &add<ui::PopupMenu>("Menu");
  Menu_->add({"برقم الحركة", "By number"}, [this] { AskGotoNumber(); });
  if (!decl_.Party.Field.empty()) {
    Menu_->add({"برقم الحساب", "By code"}, [this] { AskGotoParty(false); });
    Menu_->add({"بالاسم", "By name"}, [this] { AskGotoParty(true); });
  }
  Menu_->add({"بالتاريخ", "By date"}, [this] { AskGotoDate(); });

  header_ = &add<ui::Panel>("pnlHeader");
  header_->Alignment = ui::Align::Top;
  header_->ChildLayout = ui::Layout::Grid;
  header_->Columns = 6;
  header_->Gap = 4;
  header_->Padding = 6;
  auto& number = AddHeaderEdit("edtTrans_id", decl_.NumberField, {"الرقم", "Number"}, 90);
  number.ReadOnly = true;
  edtDate_ = &AddHeaderEdit("edtTrans_date", decl_.DateField, {"التاريخ", "Date"}, 110);
  edtDate_->SideButton = true;
  edtDate_->OnButtonClick = [this] { AskDate(); };

  Status_ = &add<ui::Panel>("Status");
  Status_->Alignment = ui::Align::Top;
  Status_->Caption = ui::BiStr("حركة ملغاة", "Deleted transaction");
  Status_->Color = "#FF8080";
  Status_->TextFont.bold = true;
  Status_->Height = 0;
  Status_->Visible = false;

  Toolbar2_ = &add<ui::Toolbar>("Toolbar2");
  Toolbar2_->Alignment = ui::Align::Top;
  toolButton(*this, *Toolbar2_, "btnAdd_db2", {"سطر جديد", "New line"}).OnClick = [this] {
    db2_->Append();
    FocusNewLine();
  };
  // A new line nobody typed into is no line to save: it is dropped, as F12 and the grid drop it.
  toolButton(*this, *Toolbar2_, "btnSave_db2", {"حفظ السطر", "Save line"}).OnClick = [this] { db2_->CheckBrowseMode(); };
  generic(toolButton(*this, *Toolbar2_, "btnCancel_db2", {"تراجع", "Cancel"}));
  toolButton(*this, *Toolbar2_, "btnDel_db2", {"حذف السطر", "Delete line"}).OnClick = [this] { DeleteLine(); };

  G_ = &add<ui::DBGrid>("G");
  G_->Alignment = ui::Align::Client;
  G_->setDataSource(db2_.get());
  // Space opens the picker of its column; Enter keeps moving through the cells.
  G_->Keys = {" "};
  G_->EnterToServer = false;
  G_->OnKeyDown = [this](ui::KeyEvent& k) { gridKey(k); };
}

ui::DBEdit& TDocumentScreen::AddHeaderEdit(const std::string& name, const std::string& field, ui::BiStr caption,
                                           int width) {
  auto& label = add<ui::Label>("lbl" + name.substr(name.rfind("edt") == 0 ? 3 : 0), header_);
  label.Caption = std::move(caption);
  auto& edit = add<ui::DBEdit>(name, header_);
  edit.Width = width;
  edit.bind(db1_.get(), field);
  return edit;
}

ui::Edit& TDocumentScreen::AddPartyCodeEdit(const std::string& name, std::function<void()> pick,
                                            std::function<void()> typed) {
  auto& edit = add<documents::TPartyCodeEdit>(name, header_);
  edit.SideButton = true;
  edit.OnButtonClick = pick;
  edit.OnChange = [this, &edit, typed] {
    // A code typed on an Arabic keyboard ("١") is the code of the same digits ("1").
    edit.Text = ui::LatinDigits(edit.Text);
    StartForTyping(edit);
    if (typed) typed();
  };
  edit.OnKeyPress = [pick](std::string& key) {
    if (key == " ") {
      key.clear();
      pick();
    }
  };
  return edit;
}

void TDocumentScreen::OnHeaderField(const std::string& field, std::function<void(db::Field&)> handler) {
  headerHandlers_[field] = std::move(handler);
}

void TDocumentScreen::OnHeaderTyped(const std::string& field, std::function<void(const std::string&)> check) {
  headerChecks_[field] = std::move(check);
}

void TDocumentScreen::OnLineField(const std::string& field, std::function<void(db::Field&)> handler) {
  lineHandlers_[field] = std::move(handler);
}

void TDocumentScreen::AddGotoItem(ui::BiStr caption, std::function<void()> action) {
  Menu_->add(std::move(caption), std::move(action));
}

void TDocumentScreen::SetLinePicker(const std::string& field, std::function<void()> picker) {
  linePickers_[field] = std::move(picker);
  // What is picked in a column (an item by its number or name) is read there to know the
  // right one was taken: the column shows it whole.
  if (ui::GridColumn* c = G_ ? G_->column(field) : nullptr) c->Whole = true;
}

void TDocumentScreen::bindFieldHandlers() {
  auto bind = [](db::Dataset& ds, const std::map<std::string, std::function<void(db::Field&)>>& handlers) {
    for (const auto& [name, fn] : handlers)
      if (db::Field* f = ds.FindField(name)) f->OnChange = fn;
  };
  bind(*db1_, headerHandlers_);
  bind(*db2_, lineHandlers_);
  for (const auto& [name, check] : headerChecks_)
    if (db::Field* f = db1_->FindField(name))
      f->OnSetText = [check](db::Field& field, const std::string& typed) {
        check(typed);
        field.setAsString(typed);
      };
  bindNumberFields();
  documents::GuardTypedHeaderMoney(*db1_, decl_.HeaderRule);
  // A batch number typed on a line that takes stock out names one of the store's batches.
  if (db::Field* batch = decl_.LineBatchFromStock ? fieldOf(*db2_, decl_.LineBatchField) : nullptr)
    batch->OnSetText = [this](db::Field& f, const std::string& typed) {
      documents::TTypedBatchRule rule;
      db::Field* store = fieldOf(*db1_, decl_.StoreField);
      rule.Store_id = store ? FieldInt(*store) : 0;
      rule.ItemField = decl_.LineItemField.empty() ? "Item_id" : decl_.LineItemField;
      rule.ExpField = decl_.LineExpField;
      rule.TakePrice = decl_.TypedBatchPrice;
      documents::TakeTypedBatch(f, typed, rule, this);
    };
  // An item's code or barcode typed on an Arabic keyboard names the item of the same
  // digits: codes are kept in 0-9, so the line finds what a scanner finds.
  if (db::Field* item = fieldOf(*db2_, decl_.LineItemField.empty() ? "Item_id" : decl_.LineItemField);
      item && !item->OnSetText)
    item->OnSetText = [](db::Field& f, const std::string& typed) { f.setAsString(ui::LatinDigits(typed)); };
  // The date shows in the session's order and is typed in it; a Hijri date is stored as
  // its Gregorian day, a day that does not exist is refused.
  std::vector<std::string> dates = decl_.OtherDateFields;
  dates.insert(dates.begin(), decl_.DateField);
  for (const std::string& name : dates) {
    db::Field* d = fieldOf(*db1_, name);
    if (!d) continue;
    d->OnGetText = [](const db::Field& f) { return SessionDateText(static_cast<int>(f.AsInteger())); };
    d->OnSetText = [this](db::Field& f, const std::string& text) {
      const int date = SessionDateValue(text);
      if (const ui::BiStr missing = date == 0 ? MissingDay(text) : ui::BiStr(); !missing.empty())
        RaiseError(LangText(missing.ar, missing.en), this);
      if (date == 0) RaiseError(Text(decl_.Messages.BadDate, kBadDateA, kBadDateE), this);
      f.setAsInteger(date);
    };
  }
  // A line's expiry the same way, in the grid as in the header.
  if (db::Field* exp = decl_.LineExpField.empty() ? nullptr : db2_->FindField(decl_.LineExpField);
      exp && exp->DataType() == db::FieldType::Integer)
    BindSessionDateField(*exp);
  FieldsBound();
}

void TDocumentScreen::bindNumberFields() {
  auto listed = [](const std::string& name, const std::vector<std::string>& names) {
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return db::AsciiLower(n) == db::AsciiLower(name); });
  };
  // Every money column of the document tables, and the screen's own money, shows from its
  // fixed-point value: amounts with the money decimals, a unit's price as held.
  auto kindOf = [&](bool header, const std::string& name) {
    const documents::TMoneyKind k = header ? documents::HeaderMoneyKind(name) : documents::LineMoneyKind(name);
    if (k != documents::TMoneyKind::None) return k;
    return listed(name, header ? decl_.MoneyFields : decl_.LineMoneyFields) ? documents::TMoneyKind::Amount : k;
  };
  for (const bool header : {true, false}) {
    db::Dataset& ds = header ? *db1_ : *db2_;
    for (int i = 0; i < ds.FieldCount(); ++i) {
      db::Field& f = ds.Fields(i);
      const documents::TMoneyKind kind = kindOf(header, f.Name());
      if (kind == documents::TMoneyKind::None) continue;
      if (kind == documents::TMoneyKind::UnitPrice)
        f.OnGetText = [](const db::Field& v) { return v.IsNull() ? std::string() : documents::PriceText(v.AsCurrency()); };
      else
        f.OnGetText = [](const db::Field& v) { return v.IsNull() ? std::string() : db::MoneyText(v.AsCurrency()); };
      // An amount typed into the header holds no more decimals than it is shown with, so
      // the box, the stored row and the ledgers it moves hold the number typed; one with
      // more is refused, never rounded. A line's unit price, cost and discount keep up to
      // four decimals as typed (2.4875 a strip).
      if (header && kind == documents::TMoneyKind::Amount &&
          (f.DataType() == db::FieldType::Currency || f.DataType() == db::FieldType::Float))
        f.OnSetText = [](db::Field& field, const std::string& text) {
          const auto typed = Currency::parse(text, db::Rounding::HalfEven);
          if (typed && typed->rounded(db::kMoneyDecimals) != *typed) {
            const std::string n = std::to_string(db::kMoneyDecimals);
            throw db::FieldValueError(field.Label(), text, "يقبل " + n + " منازل عشرية على الأكثر.",
                                      "takes at most " + n + " decimals.");
          }
          field.setAsString(text);
        };
    }
  }
  // The header's discount percent is a number wherever a screen shows it, declared or not.
  auto headerNumber = [&](const std::string& name) {
    return kindOf(true, name) != documents::TMoneyKind::None || listed(name, decl_.NumberFields) ||
           (!decl_.HeaderRule.Percent.empty() && db::AsciiLower(name) == db::AsciiLower(decl_.HeaderRule.Percent));
  };
  for (ui::Component* c : header_->children())
    if (auto* box = dynamic_cast<ui::DBEdit*>(c); box && headerNumber(box->DataField())) box->Filter = ui::KeyFilter::Number;
  if (G_)
    for (ui::GridColumn& col : G_->Columns)
      if (kindOf(false, col.FieldName) != documents::TMoneyKind::None || listed(col.FieldName, decl_.LineNumberFields))
        col.Filter = ui::KeyFilter::Number;
}

// ---------------------------------------------------------------------------------------
// Header events

void TDocumentScreen::wireHeader() {
  Tx60ADODataSet& h = *db1_;
  h.BeforeInsert = [this](db::Dataset&) {
    if (decl_.AskAddRight) CheckAddPermission(decl_.ScreenKey);
  };
  h.OnNewRecord = [this](db::Dataset& ds) {
    auto set = [&ds](const std::string& name, const db::Value& v) {
      if (db::Field* f = fieldOf(ds, name)) f->setValue(v);
    };
    set(decl_.TypeField, decl_.Type);
    set(decl_.NumberField, 0);
    set(decl_.DateField, TodayIntDate());
    if (decl_.Locks.Deleted) set("Deleted", 0);
    if (decl_.Locks.Posted) set("Posted", 0);
    if (!decl_.Party.Field.empty()) set(decl_.Party.Field, decl_.Party.Default);
    const TUniMainModule* m = UniMainModule();
    int store = m ? m->CurStore_id : 0;
    if (decl_.Store == TDocumentStoreRule::DefaultStore && m && m->SetupData && m->SetupData->UseDefaultStore) {
      const int dflt = StrToIntDef0(m->SetupData->DStoreNo);
      if (dflt > 0) store = dflt;
    }
    set(decl_.StoreField, store);
    isNew_ = true;
    HeaderDefaults(ds);
  };
  h.BeforeEdit = [this](db::Dataset&) { headerBeforeEdit(); };
  h.BeforePost = [this](db::Dataset&) { headerBeforePost(); };
  h.BeforeDelete = [this](db::Dataset&) { headerBeforeDelete(); };
  h.AfterScroll = [this](db::Dataset& ds) {
    if (ds.State() != db::DatasetState::Insert) isNew_ = false;
    DocumentChanged();
  };
  h.AfterPost = [this](db::Dataset& ds) {
    documents::RefuseIfNamedGone(headerHold_, this);
    // Enlisted after the header's own write, so it hears a rollback after the header did.
    if (db::Connection* c = ds.connection(); c && c->inUnitOfWork()) {
      c->delist(fills_.get());
      c->enlist(fills_.get());
      if (savingTotals_) c->enlist(resave_.get());
    }
    justSaved_ = true;
    try {
      DocumentChanged();
    } catch (...) {
      justSaved_ = false;
      throw;
    }
    justSaved_ = false;
  };
  h.AfterCancel = [this](db::Dataset&) { closeIfEmpty(); };
  h.AfterDelete = [this](db::Dataset&) { closeIfEmpty(true); };
}

void TDocumentScreen::headerBeforeEdit() {
  if (!isNew_ && !savingTotals_ && decl_.AskEditRight) CheckEditPermission(decl_.ScreenKey);
  checkLocks();
}

void TDocumentScreen::headerBeforePost() {
  db::Dataset& h = *db1_;
  fills_->SaveBegins();
  try {
    saveHeader(h);
  } catch (...) {
    // A refusal after something was filled in (a number drawn under its lock) takes it back
    // with the unit.
    fills_->SaveFilled();
    if (db::Connection* c = h.connection(); c && c->inUnitOfWork()) c->enlist(fills_.get());
    throw;
  }
  fills_->SaveFilled();
}

void TDocumentScreen::saveHeader(db::Dataset& h) {
  const bool inserting = h.State() == db::DatasetState::Insert;
  // The header's money as typed first, then as the screen's checks derived it.
  documents::CheckHeaderMoney(h, decl_.HeaderRule, *this, false);
  CheckHeader(h);
  documents::CheckHeaderMoney(h, decl_.HeaderRule, *this, true);
  if (!inserting && (decl_.Locks.StoreFixedOnceLines || decl_.Locks.DateFixedOnceLines)) {
    const db::Field* store = fieldOf(h, decl_.StoreField);
    const db::Field* date = fieldOf(h, decl_.DateField);
    const bool storeMoved = decl_.Locks.StoreFixedOnceLines && store && store->OldValue() != store->AsValue();
    const bool dateMoved = decl_.Locks.DateFixedOnceLines && date && date->OldValue() != date->AsValue();
    if (storeMoved || dateMoved) {
      TDocumentKey stored = CurrentKey();
      if (store) stored.Store_id = static_cast<int>(store->OldValue().AsInteger());
      if (HasLines(stored)) {
        if (storeMoved) RaiseError(Text(decl_.Messages.StoreFixed, kStoreFixedA, kStoreFixedE), this);
        RaiseError(Text(decl_.Messages.DateFixed, kDateFixedA, kDateFixedE), this);
      }
    }
  }
  if (db::Field* d = fieldOf(h, decl_.DateField); d && StoredDate(static_cast<int>(d->AsInteger())) == 0)
    RaiseError(Text(decl_.Messages.BadDate, kBadDateA, kBadDateE), this);
  // A header being inserted always draws its number: a number left from a save that was
  // rolled back may belong to another document by now.
  if (inserting) h.FieldByName(decl_.NumberField).setAsInteger(newNumber());
  if (db::Field* u = h.FindField("User_id")) u->setAsInteger(SessionUserId());
  joinUnitOfWork();
  if (db::Connection* c = h.connection(); c && c->inUnitOfWork()) c->enlist(fills_.get());
  documents::HoldNamedRecords(h, decl_.HeaderTable, headerHold_, this);
  if (!inserting) PostHeader(h, TPosting::TakeBack);
  PostHeader(h, TPosting::Apply);
  if (!inserting) keepChargedLineVat(h);
}

void TDocumentScreen::keepChargedLineVat(const db::Dataset& h) {
  // Each line's VAT column holds what it was charged: a save that moves the lines or the
  // header discount, with a discount before or after it, writes the lines' new shares.
  if (!decl_.Money.Declared || !decl_.Lines) return;
  const db::Field* discount = fieldOf(h, decl_.Money.Discount);
  if (!discount) return;
  const Currency now = documents::Shown(db::FieldMoney(*discount));
  const Currency stored = documents::Shown(db::ValueMoney(discount->OldValue()));
  if (now.isZero() && stored.isZero()) return;
  if (!savingTotals_ && now == stored) return;
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  db::Connection& c = *conn->Db();
  if (!storedLines()) return;
  db::Params params;
  const std::string where = keyCriteria(params, CurrentKey());
  std::string error, sql;
  if (!documents::WriteChargedLineVat(c, decl_.Money, decl_.LineTable, where, params, listed_->Lines, now, error,
                                      sql)) {
    listed_->Valid = false;
    RaiseDatabaseError(error, sql);
  }
  const std::uint64_t writes = c.tableWriteCount(decl_.LineTable);
  if (writes == listed_->Writes) return;
  // The lines read hold what was just written; the grid's rows are read again so that a
  // line's next save finds them as stored.
  listed_->Writes = writes;
  if (db2_->Active() && db2_->State() == db::DatasetState::Browse) db2_->Refresh();
  listed_->Writes = c.tableWriteCount(decl_.LineTable);
}

void TDocumentScreen::joinUnitOfWork() {
  // The engines open and commit a unit of their own when none is open: the postings of a
  // header start the event's unit first, so a later refusal takes them back too.
  Tx11AdoConnection* conn = SessionConn();
  db::Connection* c = conn ? conn->Db() : nullptr;
  if (c && !c->inUnitOfWork() && !c->beginUnit()) RaiseDbError(c->lastError());
}

void TDocumentScreen::headerBeforeDelete() {
  // Reached for a document without lines only: one with lines is cancelled instead.
  checkLocks();
  takeBackHeader();
}

void TDocumentScreen::takeBackHeader() {
  joinUnitOfWork();
  PostHeader(*db1_, TPosting::TakeBack);
  ReleaseLinks(*db1_);
}

int TDocumentScreen::newNumber() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  db::Connection& c = *conn->Db();
  std::vector<int> types = decl_.NumberTypes.empty() ? std::vector<int>{decl_.Type} : decl_.NumberTypes;
  std::sort(types.begin(), types.end());
  types.erase(std::unique(types.begin(), types.end()), types.end());
  std::string sql = "SELECT MAX(" + decl_.NumberField + ") FROM " + decl_.HeaderTable;
  bool locked = true;
  if (decl_.TypeField.empty()) {
    locked = c.lockNextKeyWithNext(decl_.HeaderTable, decl_.NumberField);
  } else {
    // One lock per type, in one order, keyed as every other draw of that type is.
    for (int t : types)
      locked = locked && c.lockNextKeyWithNext(decl_.HeaderTable, decl_.NumberField + "#" + std::to_string(t));
    sql += " WHERE " + decl_.TypeField + " IN (" + joinInts(types) + ")";
  }
  if (!locked) RaiseDbError(c.lastError());
  const auto r = c.query(sql);
  if (!r) RaiseDatabaseError(r.error, sql);
  const std::int64_t next = r.scalar().AsInteger() + 1;
  if (next > 2147483647) RaiseError(LangText("لا توجد أرقام متاحة.", "No document numbers are left."));
  return static_cast<int>(next);
}

// The next line number of the current document: the largest plus one, read inside the
// unit that inserts the line under the lock every draw of the line table's numbers takes
// (sent with the read, in one exchange where the engine can).
int TDocumentScreen::newLineNumber() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  db::Connection& c = *conn->Db();
  if (!c.lockNextKeyWithNext(decl_.LineTable, decl_.RowField)) RaiseDbError(c.lastError());
  db::Params params;
  const std::string sql =
      "SELECT MAX(" + decl_.RowField + ") FROM " + decl_.LineTable + " WHERE " + keyCriteria(params, CurrentKey());
  const auto r = c.query(sql, params);
  if (!r) RaiseDatabaseError(r.error, sql);
  return static_cast<int>(r.scalar().AsInteger() + 1);
}

// ---------------------------------------------------------------------------------------
// Line events

void TDocumentScreen::wireLines() {
  Tx60ADODataSet& l = *db2_;
  l.BeforeInsert = [this](db::Dataset&) { lineBeforeInsert(); };
  l.OnNewRecord = [this](db::Dataset& ds) {
    auto set = [&ds](const std::string& name, const db::Value& v) {
      if (db::Field* f = fieldOf(ds, name)) f->setValue(v);
    };
    for (const std::string* name : {&decl_.StoreField, &decl_.TypeField, &decl_.NumberField, &decl_.DateField})
      if (db::Field* hf = fieldOf(*db1_, *name)) set(*name, hf->AsValue());
    set(decl_.RowField, 0);
    set("Deleted", 0);
    LineDefaults(ds);
  };
  l.BeforeEdit = [this](db::Dataset&) { lineBeforeEdit(); };
  l.BeforePost = [this](db::Dataset&) { lineBeforePost(); };
  l.BeforeDelete = [this](db::Dataset&) { lineBeforeDelete(); };
  l.AfterPost = [this](db::Dataset&) {
    documents::RefuseIfNamedGone(lineHold_, this);
    afterLineWrite(false);
    lineChanged();
  };
  l.AfterDelete = [this](db::Dataset&) {
    afterLineWrite(true);
    lineChanged();
  };
}

bool TDocumentScreen::mayChangeLines() const {
  return db1_->Active() && (HasDocument() || db1_->State() == db::DatasetState::Insert);
}

void TDocumentScreen::refuseWithoutDocument() const {
  if (mayChangeLines()) return;
  // Nothing to hang a line on: the window shows no document (an empty list, the new one
  // given up).
  if (db1_->Active() && db1_->IsEmpty())
    RaiseError(LangText("لا يوجد سند تضاف إليه الأصناف: ابدأ سنداً جديداً أولاً (جديد) أو اكتب في بياناته.",
                        "There is no document to add lines to: start one first (New), or type in its boxes."));
  throw ui::Abort{};
}

void TDocumentScreen::lineBeforeInsert() {
  refuseWithoutDocument();
  if (!isNew_) CheckEditPermission(decl_.ScreenKey);
  CheckAddPermission(decl_.ScreenKey);
  // Every line is saved under a numbered header: a new or edited header is saved first.
  if (db1_->IsEditing()) db1_->Post();
  checkLocks();
}

void TDocumentScreen::lineBeforeEdit() {
  refuseWithoutDocument();
  if (!isNew_) CheckEditPermission(decl_.ScreenKey);
  if (db1_->IsEditing()) db1_->Post();
  checkLocks();
}

void TDocumentScreen::lineBeforePost() {
  db::Dataset& l = *db2_;
  const bool inserting = l.State() == db::DatasetState::Insert;
  // The checks run inside the unit of work that writes the line: what they read of the
  // item (its facts, kept through the unit) serves the postings too, and nothing they
  // passed can change before the write.
  joinUnitOfWork();
  CheckLine(l);
  for (const std::string& qty : decl_.LineQuantityFields)
    if (l.FindField(qty)) documents::CheckLineQuantityCounts(l, qty, this, G_);
  if (decl_.Money.Declared) documents::WriteLineVat(decl_.Money, l);
  beforeLineWrite(inserting, false);
  if (inserting && !decl_.RowField.empty())  // lines keyed by their own columns have no number
    l.FieldByName(decl_.RowField).setAsInteger(newLineNumber());
  lockLineRows(!inserting);
  // After the stock rows, in the same exchange: the item, unit and store the line names.
  documents::HoldNamedRecords(l, decl_.LineTable, lineHold_, this);
  if (!inserting) PostLine(l, TPosting::TakeBack);
  PostLine(l, TPosting::Apply);
  lineWriteNext();
}

void TDocumentScreen::lineBeforeDelete() {
  CheckDeletePermission(decl_.ScreenKey);
  if (decl_.AskEditRight) CheckEditPermission(decl_.ScreenKey);
  checkLocks();
  beforeLineWrite(false, true);
  lockLineRows(false);
  PostLine(*db2_, TPosting::TakeBack);
  lineWriteNext();
}

void TDocumentScreen::lockLineRows(bool withOld) {
  db::Dataset& l = *db2_;
  const db::Field* item = fieldOf(l, decl_.LineItemField);
  if (!item) return;
  const db::Field* store = fieldOf(l, decl_.StoreField);
  const db::Field* batch = fieldOf(l, decl_.LineBatchField);
  const db::Field* exp = fieldOf(l, decl_.LineExpField);
  auto key = [&](bool old) {
    auto num = [old](const db::Field* f) { return f ? static_cast<int>((old ? f->OldValue() : f->AsValue()).AsInteger()) : 0; };
    return TTStock::TRowKey{num(store), (old ? item->OldValue() : item->AsValue()).AsString(), num(batch), num(exp)};
  };
  std::vector<TTStock::TRowKey> keys;
  const bool browsing = l.State() == db::DatasetState::Browse;
  keys.push_back(key(browsing));
  // An edit that keeps the line's row names it once: each key is taken apart and read.
  if (withOld && key(true) != keys.front()) keys.push_back(key(true));
  const std::size_t own = keys.size();
  for (int other : OtherLineStores())
    for (std::size_t i = 0; i < own; ++i) {
      TTStock::TRowKey k = keys[i];
      k.Store_id = other;
      keys.push_back(std::move(k));
    }
  TTStock* stock = SessionStock();
  if (stock && !stock->LockStockRows(std::move(keys))) RaiseError(stock->ErrorMessage());
}

void TDocumentScreen::lineChanged() {
  // The header follows every line: its totals from the stored lines, then its own save
  // with its postings, in the same unit of work as the line.
  db::Dataset& h = *db1_;
  if (!HasDocument()) return;
  if (!decl_.HeaderFollowsLines) {
    DocumentChanged();
    return;
  }
  savingTotals_ = true;
  const bool started = !h.IsEditing();
  Tx11AdoConnection* conn = SessionConn();
  if (conn && conn->Db()) totals_->HoldThroughUntoldWrites(*conn->Db());
  try {
    if (started) h.Edit();
    RecomputeTotals(h);
    if (db::Field* cost = fieldOf(h, decl_.ItemsCostField); cost && cost->AsCurrency() <= Currency{}) {
      if (db::Field* a = fieldOf(h, decl_.DiscAField)) a->setAsCurrency(Currency{});
      if (db::Field* b = fieldOf(h, decl_.DiscBField)) b->setAsCurrency(Currency{});
    }
    h.Post();
  } catch (...) {
    savingTotals_ = false;
    totals_->EndHold();
    // Refused before the header was written: it shows what is stored again.
    if (started && h.IsEditing()) h.Cancel();
    throw;
  }
  savingTotals_ = false;
  totals_->EndHold();
}

void TDocumentScreen::DeleteLine() {
  db::Dataset& l = *db2_;
  if (l.State() == db::DatasetState::Insert) {
    l.Cancel();
    return;
  }
  if (!l.Active() || l.IsEmpty()) return;
  const db::Value row = l.FieldByName(decl_.RowField).AsValue();
  const TDocumentKey key = CurrentKey();
  auto later = Later(*this);
  const std::string question =
      decl_.Messages.ConfirmLineDelete > 0
          ? ReplaceStr(Fx.GetItem(decl_.Messages.ConfirmLineDelete), "@", LineCaption(), 0)
          : LangText("سيتم حذف هذا السجل ", "This record will be deleted ");
  ui::Confirm(question, [later, key, row](int answer) {
    if (answer != ui::mrYes) return;
    later([&](TDocumentScreen& f) {
      if (!f.GotoKey(key)) return;
      db::Dataset& lines = f.Lines();
      if (lines.IsEditing()) lines.Cancel();
      if (lines.Locate(f.Decl().RowField, row)) lines.Delete();
    });
  });
}

// ---------------------------------------------------------------------------------------
// Locks, state, keys

void TDocumentScreen::checkLocks() const {
  if (IsDeleted()) RaiseError(Text(decl_.Messages.AlreadyDeleted, kDeletedA, kDeletedE));
  if (IsPosted()) RaiseError(Text(decl_.Messages.Posted, kPostedA, kPostedE));
}

bool TDocumentScreen::HasDocument() const {
  const db::Dataset& h = *db1_;
  if (!h.Active() || h.IsEmpty() || h.State() == db::DatasetState::Insert) return false;
  const db::Field* n = h.FindField(decl_.NumberField);
  return n && n->AsInteger() > 0;
}

bool TDocumentScreen::IsDeleted() const {
  const db::Field* f = decl_.Locks.Deleted ? fieldOf(*db1_, "Deleted") : nullptr;
  return f && HasDocument() && f->AsInteger() != 0;
}

bool TDocumentScreen::IsPosted() const {
  const db::Field* f = decl_.Locks.Posted ? fieldOf(*db1_, "Posted") : nullptr;
  return f && HasDocument() && f->AsInteger() != 0;
}

TDocumentKey TDocumentScreen::CurrentKey() const {
  TDocumentKey k;
  if (!HasDocument()) return k;
  const db::Dataset& h = *db1_;
  if (const db::Field* s = fieldOf(h, decl_.StoreField)) k.Store_id = static_cast<int>(s->AsInteger());
  if (const db::Field* t = fieldOf(h, decl_.TypeField)) k.Trans_type = static_cast<int>(t->AsInteger());
  k.Trans_id = static_cast<int>(h.FieldByName(decl_.NumberField).AsInteger());
  return k;
}

std::string TDocumentScreen::keyCriteria(db::Params& params, const TDocumentKey& key) const {
  std::string sql;
  auto add = [&](const std::string& col, int v) {
    if (col.empty()) return;
    sql += (sql.empty() ? "" : " AND ") + col + " = ?";
    params.emplace_back(v);  // made in place: nothing half-moved for GCC 12 to warn about
  };
  add(decl_.StoreField, key.Store_id);
  add(decl_.TypeField, key.Trans_type);
  add(decl_.NumberField, key.Trans_id);
  return sql;
}

bool TDocumentScreen::HasLines(const TDocumentKey& key) const {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  db::Params params;
  // The first line answers: a long document is not counted through.
  const std::string sql = "SELECT 1 FROM " + decl_.LineTable + " WHERE " + keyCriteria(params, key) +
                          conn->Db()->dialect().limitClause(1);
  const auto r = conn->Db()->query(sql, params);
  // A query that cannot be read must not pass for "no lines": that would remove a header.
  if (!r) RaiseDatabaseReadError(r.error, sql);
  return !r.rows.empty();
}

std::string TDocumentScreen::Text(int number, const char* arabic, const char* english) const {
  return number > 0 ? Fx.GetItem(number) : LangText(arabic, english);
}

db::Value TDocumentScreen::ValueFor(const db::Field& f, TPosting p) {
  return p == TPosting::TakeBack ? f.OldValue() : f.AsValue();
}

Currency TDocumentScreen::AmountFor(const db::Field& f, TPosting p) { return FieldAsCurr(f, p == TPosting::TakeBack); }

int TDocumentScreen::IntFor(const db::Field& f, TPosting p) { return FieldAsInt(f, p == TPosting::TakeBack); }

void TDocumentScreen::refreshControls() {
  dbButtons_.Set(*this);
  const bool locked = IsDeleted() || IsPosted();
  const bool editable = mayChangeLines() && !locked;
  Toolbar2_->Enabled = editable;
  G_->ReadOnly = !editable;
  Toolbar2_->Visible = decl_.Lines;
  G_->Visible = decl_.Lines;
  Status_->Visible = IsDeleted();
  Status_->Height = Status_->Visible ? 32 : 0;
}

void TDocumentScreen::closeIfEmpty(bool deleted) {
  if (decl_.OpenWhenEmpty && !deleted) return;
  if (decl_.CloseWhenEmpty && opened_ && db1_->Active() && db1_->IsEmpty() && !db1_->IsEditing()) Close();
}

// ---------------------------------------------------------------------------------------
// Opening

void TDocumentScreen::ListStatement(std::string& sql, db::Params& params) const {
  const TUniMainModule* m = UniMainModule();
  std::vector<int> types = decl_.ListTypes.empty() ? std::vector<int>{decl_.Type} : decl_.ListTypes;
  sql = "SELECT * FROM " + decl_.HeaderTable + " WHERE (1 = 1)";
  if (!decl_.StoreField.empty()) {
    sql += " AND (" + decl_.StoreField + " = ?)";
    params.emplace_back(m ? m->CurStore_id : 0);
  }
  if (!decl_.TypeField.empty()) sql += " AND (" + decl_.TypeField + " IN (" + joinInts(types) + "))";
  const bool showDeleted = m && m->SetupData && m->SetupData->Show_Del_Document;
  if (decl_.Locks.Deleted && !showDeleted) sql += " AND (Deleted = 0)";
  sql += " ORDER BY " + decl_.NumberField;
}

void TDocumentScreen::openList() {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Connected()) return;
  std::string sql;
  db::Params params;
  ListStatement(sql, params);
  db1_->setConnection(conn->Db());
  db1_->setCommandText(sql);
  db1_->setParams(params);
  try {
    db1_->Open();
  } catch (const db::DatasetError& e) {
    ShowFailure(this, e, sql);
    return;
  }
  if (decl_.Lines && !db2_->Active() && db2_->Master() == nullptr) {
    std::vector<std::string> cols;
    for (const std::string* c : {&decl_.StoreField, &decl_.TypeField, &decl_.NumberField})
      if (!c->empty()) cols.push_back(*c);
    std::string where, link;
    for (const auto& c : cols) {
      where += (where.empty() ? "" : " AND ") + c + " = ?";
      link += (link.empty() ? "" : ";") + c;
    }
    db2_->setConnection(conn->Db());
    db2_->setCommandText("SELECT * FROM " + decl_.LineTable + " WHERE " + where +
                         (decl_.RowField.empty() ? std::string() : " ORDER BY " + decl_.RowField));
    db2_->setMaster(db1_.get(), link, link);
  }
  bindFieldHandlers();
}

bool TDocumentScreen::MayOpen() {
  if (decl_.Opener == TDocumentOpener::StoreBound && !CheckBranchSelected()) {
    Close();
    return false;
  }
  if (decl_.AskOpenRight && !HasPermission(decl_.ScreenKey, "Open")) {
    Close();
    ShowErrorMsg(nullptr, LangText("ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"));
    return false;
  }
  return true;
}

void TDocumentScreen::ShowDocuments(bool NewDocument) {
  Show();
  try {
    OpenLookups();
    openList();
  } catch (const ui::Abort&) {
    throw;
  } catch (const std::exception& e) {
    ShowFailure(this, e);
    return;
  }
  opened_ = true;
  if (NewDocument && db1_->Active()) {
    // A new document the user may not start (no Add right) leaves the list as it is.
    try {
      db1_->Append();
    } catch (const ui::Abort&) {
    } catch (const db::DatasetError&) {
    }
  }
  refreshControls();
  closeIfEmpty();
}

void TDocumentScreen::ReopenList(const TDocumentKey& key) {
  if (db1_->IsEditing()) db1_->Cancel();
  db1_->Close();
  openList();
  if (key.Trans_id > 0) GotoKey(key);
  refreshControls();
  closeIfEmpty();
}

// ---------------------------------------------------------------------------------------
// Delete, cancel, lineless headers

void TDocumentScreen::DeleteDocument() {
  db::Dataset& h = *db1_;
  if (h.State() == db::DatasetState::Insert) {
    h.Cancel();
    return;
  }
  if (!HasDocument()) return;
  CheckDeletePermission(decl_.ScreenKey);
  if (decl_.AskEditRight) CheckEditPermission(decl_.ScreenKey);
  if (h.IsEditing()) h.Cancel();
  checkLocks();
  CheckDelete(h);
  const TDocumentKey key = CurrentKey();
  auto later = Later(*this);
  const std::string text = ReplaceStr(Text(decl_.Messages.ConfirmDelete, kConfirmDeleteA, kConfirmDeleteE), "@",
                                      std::to_string(key.Trans_id), 0);
  ui::Confirm(text, [later, key](int answer) {
    if (answer != ui::mrYes) return;
    later([&](TDocumentScreen& f) { f.deleteConfirmed(key); });
  });
}

void TDocumentScreen::deleteConfirmed(const TDocumentKey& key) {
  // The answer acts on the document it was asked about, as it is now.
  if (!GotoKey(key)) return;
  db::Dataset& h = *db1_;
  if (h.IsEditing()) h.Cancel();
  CheckDeletePermission(decl_.ScreenKey);
  if (decl_.AskEditRight) CheckEditPermission(decl_.ScreenKey);
  checkLocks();
  CheckDelete(h);
  if (decl_.Lines && !HasLines(key)) {
    h.Delete();
    return;
  }
  CancelDocument(key);
  ReopenList(key);
  closeIfEmpty(true);  // the cancelled document may have left the list
}

void TDocumentScreen::OperationDone(const std::string& text) {
  const TDocumentKey key = CurrentKey();
  ui::ShowMessage(ui::MsgKind::Info, text);
  ReopenList(key);
}

void TDocumentScreen::CancelDocument(const TDocumentKey& key) {
  TTStock* stock = SessionStock();
  if (!stock) RaiseError(LangText("لم يتم فتح قاعدة البيانات بعد.", "The database of this session is not open yet."));
  if (!stock->DelTransaction(key.Store_id, key.Trans_type, key.Trans_id)) RaiseError(stock->ErrorMessage(), this);
}

void TDocumentScreen::removeLinelessOnClose(ui::CloseAction& action) {
  if (!decl_.Lines || !opened_ || !db1_->Active()) return;
  if (db1_->IsEditing()) db1_->Cancel();
  if (!HasDocument() || !decl_.RemoveLinelessOnClose) return;
  const TDocumentKey key = CurrentKey();
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  db::Connection& c = *conn->Db();
  // The removal is all or nothing; when it is refused the screen stays open on the header.
  if (!c.BeginTrans()) {
    ShowErrorMsg(this, ui::DatabaseFailureText(c.lastError(), {}));
    action = ui::CloseAction::None;
    return;
  }
  try {
    if (HasLines(key)) {
      c.CommitTrans();
      return;
    }
    takeBackHeader();
    db::Params params;
    const std::string sql = "DELETE FROM " + decl_.HeaderTable + " WHERE " + keyCriteria(params, key);
    const auto r = c.exec(sql, params);
    if (!r) RaiseDatabaseError(r.error, sql, this);
    if (!c.CommitTrans()) RaiseDbError(c.lastError(), this);
  } catch (const ui::Abort&) {
    c.RollbackTrans();
    action = ui::CloseAction::None;
  } catch (const std::exception& e) {
    c.RollbackTrans();
    ShowFailure(this, e, {}, TDataAccess::Writing);
    action = ui::CloseAction::None;
  }
}

// ---------------------------------------------------------------------------------------
// Go-to, refresh, print, date

std::function<void(std::function<void(TDocumentScreen&)>)> TDocumentScreen::Later(TDocumentScreen& self) {
  const std::string formId = self.id();
  const TAskedBy asker;
  return [formId, asker](std::function<void(TDocumentScreen&)> fn) {
    if (!asker.StillAsked()) return;
    ui::Session* s = ui::Session::current();
    auto* f = s ? dynamic_cast<TDocumentScreen*>(s->formById(formId)) : nullptr;
    if (f && !f->closed()) fn(*f);
  };
}

bool TDocumentScreen::GotoKey(const TDocumentKey& key) {
  db::Dataset& h = *db1_;
  if (!h.Active()) return false;
  std::string fields;
  std::vector<db::Value> values;
  auto add = [&](const std::string& col, int v) {
    if (col.empty()) return;
    fields += (fields.empty() ? "" : ";") + col;
    values.emplace_back(v);
  };
  add(decl_.StoreField, key.Store_id);
  add(decl_.TypeField, key.Trans_type);
  add(decl_.NumberField, key.Trans_id);
  return h.Locate(fields, values);
}

bool TDocumentScreen::GotoNumber(int number) {
  db::Dataset& h = *db1_;
  if (h.Active() && number > 0 && h.Locate(decl_.NumberField, db::Value(number))) return true;
  ShowErrorMsg(this, Text(decl_.Messages.NotFound, kNotFoundA, kNotFoundE));
  return false;
}

void TDocumentScreen::ShowGotoMenu() { Menu_->Popup(*btnGoto_); }

void TDocumentScreen::AskGotoNumber() {
  auto later = Later(*this);
  const int current = HasDocument() ? CurrentKey().Trans_id : 1;
  AskForInteger(
      [later](TUniFormAskFor& form, int result) {
        if (result != ui::mrOk) return;
        const int number = static_cast<int>(form.Integer());
        later([number](TDocumentScreen& f) { f.GotoNumber(number); });
      },
      LangText("انتقال الى", "Go to"), Text(decl_.Messages.GotoPrompt, kGotoPromptA, kGotoPromptE), current, 1,
      2147483647);
}

void TDocumentScreen::AskGotoParty(bool byName) {
  if (decl_.Party.Field.empty()) return;
  auto later = Later(*this);
  const ui::BiStr& prompt = byName ? decl_.Party.NamePrompt : decl_.Party.CodePrompt;
  AskForString(
      [later, byName](TUniFormAskFor& form, int result) {
        if (result != ui::mrOk) return;
        const std::string typed = form.Text();
        later([typed, byName](TDocumentScreen& f) { f.gotoParty(typed, byName); });
      },
      LangText("انتقال الى", "Go to"), prompt.pick(SessionIsRTL()), "", false);
}

void TDocumentScreen::gotoParty(const std::string& typed, bool byName) {
  const TDocumentParty& p = decl_.Party;
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  db::Connection& c = *conn->Db();
  const std::string like = std::string(" ") + std::string(c.dialect().likeInsensitive()) + " ?" + kLikeEscape;
  // A code is kept in 0-9: one typed on an Arabic keyboard is the code of the same digits.
  const std::string pattern = LikeStartsWithPattern(byName ? typed : ui::LatinDigits(typed));
  std::string sql = "SELECT " + p.IdColumn + " FROM " + p.Table + " WHERE ";
  db::Params params;
  if (byName) {
    const std::string& shown = SessionIsRTL() ? p.NameAColumn : p.NameEColumn;
    sql += "(" + p.NameAColumn + like + ") OR (" + p.NameEColumn + like + ") ORDER BY " + shown + ", " + p.IdColumn;
    params = {pattern, pattern};
  } else {
    sql += p.CodeColumn + like + " ORDER BY " + p.CodeColumn + ", " + p.IdColumn;
    params = {pattern};
  }
  sql += c.dialect().limitClause(1);
  const auto r = c.query(sql, params);
  if (!r) RaiseFindFailure(r.error, sql, this);
  // No party of that code or name: never the documents of party 0.
  if (r.rows.empty() || !db1_->Active() || !db1_->Locate(p.Field, r.rows[0][0])) {
    ShowErrorMsg(this, Text(decl_.Messages.NotFound, kNotFoundA, kNotFoundE));
  }
}

void TDocumentScreen::AskGotoDate() {
  auto later = Later(*this);
  if (decl_.Messages.GotoDatePrompt) {
    AskForString(
        [later](TUniFormAskFor& form, int result) {
          if (result != ui::mrOk) return;
          std::string typed = form.Text();
          typed.erase(0, typed.find_first_not_of(' '));
          typed.erase(typed.find_last_not_of(' ') + 1);
          later([typed](TDocumentScreen& f) { f.GotoTypedDate(typed); });
        },
        LangText("انتقال الى", "Go to"), Fx.GetItem(decl_.Messages.GotoDatePrompt), "", false);
    return;
  }
  ShowCalendar(
      [later](TTUniFormCalendar& cal, int result) {
        if (result != ui::mrOk) return;
        const int date = StoredDate(cal.SelDate);
        if (date == 0) return;
        later([date](TDocumentScreen& f) {
          if (!f.Header().Active() || !f.Header().Locate(f.Decl().DateField, db::Value(date)))
            ShowErrorMsg(&f, f.Text(f.Decl().Messages.NotFound, kNotFoundA, kNotFoundE));
        });
      },
      usesHijriCalendar(), 0);
}

bool TDocumentScreen::GotoTypedDate(const std::string& text) {
  const std::string typed = ui::NumericText(text);
  // Eight digits are yyyymmdd; anything else is read in the session's order of parts.
  const bool digits = typed.size() == 8 && std::all_of(typed.begin(), typed.end(), [](char c) {
    return c >= '0' && c <= '9';
  });
  const int date = StoredDate(digits ? std::stoi(typed) : EnteredDateToInt(typed));
  if (date != 0 && Header().Active() && Header().Locate(decl_.DateField, db::Value(date))) return true;
  ShowErrorMsg(this, Text(decl_.Messages.NotFound, kNotFoundA, kNotFoundE));
  return false;
}

void TDocumentScreen::AskDate() {
  if (!db1_->Active()) return;
  auto later = Later(*this);
  ShowCalendar(
      [later](TTUniFormCalendar& cal, int result) {
        if (result != ui::mrOk) return;
        const int picked = cal.SelDate;
        later([picked](TDocumentScreen& f) { f.SetDocumentDate(picked); });
      },
      usesHijriCalendar(), 0);
}

void TDocumentScreen::SetDocumentDate(int date) {
  const int stored = StoredDate(date);
  if (stored == 0) RaiseError(Text(decl_.Messages.BadDate, kBadDateA, kBadDateE), this);
  db::Dataset& h = *db1_;
  if (!h.IsEditing()) h.Edit();
  h.FieldByName(decl_.DateField).setAsInteger(stored);
}

void TDocumentScreen::RefreshDocument() {
  db::Dataset& h = *db1_;
  if (!h.Active()) return;
  if (h.IsEditing()) h.Post();
  const TDocumentKey key = CurrentKey();
  h.Requery();
  if (key.Trans_id > 0) GotoKey(key);
  refreshControls();
}

void TDocumentScreen::PrintDocument() {
  if (decl_.PrintName.empty() || !HasDocument()) return;
  db::Dataset& h = *db1_;
  if (h.IsEditing()) h.Post();
  db::Params keys;
  for (const std::string& k : decl_.PrintKeys) keys.push_back(h.FieldByName(k).AsValue());
  CallPrint(decl_.PrintName, keys);
}

const TLineTotals& TDocumentScreen::LineTotals() const {
  static const TLineTotals none;
  Tx11AdoConnection* conn = SessionConn();
  const TDocumentKey k = CurrentKey();
  if (!conn || !conn->Db() || k.Trans_id <= 0) return none;
  db::Params params;
  const std::string where = keyCriteria(params, k);
  return totals_->Totals(*conn->Db(), k, where, params);
}

documents::TLineSums TDocumentScreen::MoneySums() const {
  documents::TLineSums s = documents::MoneySums(LineTotals(), decl_.MoneySumsAt);
  if (!decl_.Money.Declared || !LineTotals().Any) return s;
  // The lines' VAT columns hold what each line was charged under the stored discount: under
  // a discount (the one typed or the one stored) each line's VAT is taken again from its
  // percent and its share.
  const db::Field* discount = fieldOf(*db1_, decl_.Money.Discount);
  if (!discount) return s;
  const bool discounted = !documents::Shown(db::FieldMoney(*discount)).isZero() ||
                          !documents::Shown(db::ValueMoney(discount->OldValue())).isZero();
  if (!discounted) return s;
  const documents::TStoredLines* stored = storedLines();
  if (!stored) return s;
  documents::TLineSums listed;
  for (const documents::TLineMoney& l : stored->Lines) listed.Add(l);
  return listed;
}

const documents::TStoredLines* TDocumentScreen::storedLines() const {
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return nullptr;
  db::Connection& c = *conn->Db();
  // Read once while nothing may have written the lines since: the screen asks for them
  // several times in one save (the totals, the header's checks, the lines' VAT).
  const TDocumentKey key = CurrentKey();
  const std::uint64_t writes = c.tableWriteCount(decl_.LineTable), others = c.othersVersion();
  TListedLines& l = *listed_;
  if (l.Valid && l.Serial == c.serial() && l.Others == others && l.Writes == writes && l.Key == key) return &l.Lines;
  l.Valid = false;
  db::Params params;
  const std::string where = keyCriteria(params, key);
  std::string error, sql;
  if (!documents::ReadStoredLines(c, decl_.Money, decl_.LineTable, where, params, l.Lines, error, sql))
    RaiseDatabaseReadError(error, sql);
  l.Valid = true;
  l.Serial = c.serial();
  l.Others = others;
  l.Writes = c.tableWriteCount(decl_.LineTable);
  l.Key = key;
  return &l.Lines;
}

// The columns naming one line: its document's key and its number (none when the lines are
// keyed by their own columns).
std::vector<std::string> TDocumentScreen::lineRowKey() const {
  if (decl_.RowField.empty()) return {};
  std::vector<std::string> key;
  for (const std::string* c : {&decl_.StoreField, &decl_.TypeField, &decl_.NumberField, &decl_.RowField})
    if (!c->empty()) key.push_back(*c);
  return key;
}

// The line's row key, as stored or as current.
db::Params TDocumentScreen::lineRowValues(bool stored) const {
  db::Params values;
  for (const std::string& c : lineRowKey()) {
    const db::Field* f = fieldOf(*db2_, c);
    if (!f) return {};
    values.push_back(stored ? f->OldValue() : f->AsValue());
  }
  return values;
}

// The line about to be written (saved or deleted) and the line just written move the kept
// totals of its document.
void TDocumentScreen::beforeLineWrite(bool inserting, bool deleting) {
  Tx11AdoConnection* conn = SessionConn();
  if (conn && conn->Db())
    totals_->BeforeLineWrite(*conn->Db(), CurrentKey(), inserting ? db::Params{} : lineRowValues(true), inserting,
                             deleting);
}

// The line's own write is the connection's next statement.
void TDocumentScreen::lineWriteNext() {
  Tx11AdoConnection* conn = SessionConn();
  if (conn && conn->Db()) totals_->LineWriteNext(*conn->Db(), CurrentKey(), lineRowValues(false));
}

void TDocumentScreen::afterLineWrite(bool deleted) {
  Tx11AdoConnection* conn = SessionConn();
  if (conn && conn->Db()) totals_->AfterLineWrite(*conn->Db(), CurrentKey(), deleted ? db::Params{} : lineRowValues(false));
}

void TDocumentScreen::FocusNewLine() {
  for (const ui::GridColumn& c : G_->Columns)
    if (c.Visible && !c.ReadOnly) {
      G_->SelectedField = c.FieldName;
      break;
    }
  G_->SetFocus();
}

void TDocumentScreen::StartForTyping(ui::Edit& box) {
  db::Dataset& h = *db1_;
  if (!h.Active() || h.IsEditing() || !h.IsEmpty()) return;
  // The new document's defaults show in its boxes: this one shows what was typed again.
  const std::string typed = box.Text;
  h.Append();
  box.Text = typed;
}

void TDocumentScreen::DocumentKeys(ui::KeyEvent& k) {
  db::Dataset& h = *db1_;
  db::Dataset& l = *db2_;
  if (k.ctrl && k.key == "Delete") {
    k.handled = true;
    if (l.State() == db::DatasetState::Insert) l.Cancel();
    else if (l.Active() && !l.IsEmpty()) l.Delete();
  } else if (k.alt && (k.key == "x" || k.key == "X")) {
    k.handled = true;
    Close();
  } else if (k.ctrl && (k.key == "z" || k.key == "Z")) {
    k.handled = true;
    if (h.IsEditing()) h.Cancel();
    else if (l.IsEditing()) l.Cancel();
  } else if (!k.ctrl && !k.alt && k.key == "F4") {
    k.handled = true;
    l.Append();
    FocusNewLine();
  } else if (!k.ctrl && !k.alt && k.key == "F12") {
    k.handled = true;
    if (h.IsEditing()) h.Post();
    else l.CheckBrowseMode();
  }
}

void TDocumentScreen::gridKey(ui::KeyEvent& k) {
  if (k.shift || k.ctrl || k.alt) return;
  if (k.key == "Enter") {
    // Enter past the last column saved the line: the next one starts in its first column,
    // as F4 starts it.
    k.handled = true;
    db2_->Append();
    FocusNewLine();
    return;
  }
  if (k.key != " ") return;
  for (const auto& [field, picker] : linePickers_) {
    if (!ui::SameTextCI(field, G_->SelectedField)) continue;
    k.handled = true;
    if (picker) picker();
    return;
  }
}
