// Every registered screen opened by a user with every right: each data-aware box takes no
// more characters than its column holds, the grids are headed in the session's language
// with captions, never with field names, every date box shows and takes the session's
// dates, every box of a number takes the number typed or refuses it, never another, and no
// box or cell takes a text holding a control character or a noncharacter.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <set>

#include <nlohmann/json.hpp>

#include "MainFormSession.h"
#include "app/Wiring.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/session/SecUserInfo.h"
#include "frame/admin/AskForRange.h"
#include "frame/dialogs/CalendarForm.h"
#include "frame/documents/DocumentScreen.h"
#include "frame/login/SecLogin.h"
#include "frame/mainform/MainForm.h"
#include "frame/mainform/UniFormSelectStore.h"
#include "frame/security/Registries.h"
#include "foundation/session/UniMainModule.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/ListWindow.h"
#include "platform/db/QueryPlans.h"
#include "platform/sys/TextCharacters.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/DateColumn.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Memo.h"
#include "platform/ui/controls/TypedText.h"
#include "pos/PosInvoiceSearch.h"
#include "purchasing/PurchaseOfferSearches.h"
#include "purchasing/VendorBillSearch.h"
#include "reports/frame/ReportOpeners.h"

using mainformtest::openForm;
using ui::testing::TestSession;

namespace {

bool HasArabicLetter(const std::string& s) {
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    const unsigned char a = static_cast<unsigned char>(s[i]), b = static_cast<unsigned char>(s[i + 1]);
    if ((a == 0xD8 && b >= 0xA1) || (a == 0xD9 && b <= 0x8A)) return true;
  }
  return false;
}

// A title that is a field's name as the database spells it ("POS_id", "Name_e").
bool LooksLikeFieldName(const std::string& title, const std::string& field) {
  return !title.empty() && title == field && title.find('_') != std::string::npos;
}

// A user with every right, logged in to store 1 on a fresh installation.
struct Keeper {
  mainformtest::Installation inst;
  std::unique_ptr<TestSession> t;
  TMainForm* main = nullptr;

  void login() {
    RegisterScreens();
    inst.newSession("10.1.0.1")->open<TMainForm>();
    inst.addUser(30, "keeper", "pw");
    inst.addStore(1, "الرئيسي", "Main");
    inst.allowStore(30, 1);
    for (const TScreen_List& s : ScreenList())
      inst.setRight(30, s.Key, kRightOpen | kRightAdd | kRightEdit | kRightDelete);
    t = inst.newSession("10.1.0.2");
    main = &t->open<TMainForm>();
    ASSERT_TRUE(t->click(*main, "btnLogin").ok());
    auto* login = openForm<TSecLogin>(*t);
    ASSERT_NE(login, nullptr);
    ASSERT_TRUE(t->setText(*login, "XUserName", "keeper").ok());
    ASSERT_TRUE(t->setText(*login, "XPassword", "pw").ok());
    ASSERT_TRUE(t->click(*login, "btnOk").ok());
    if (auto* stores = openForm<TUniFormSelectStore>(*t)) {
      ASSERT_TRUE(t->click(*stores, "btnOk").ok());
    }
  }
  // Whatever the screen asked is answered, and it is closed again.
  void closeAll() {
    for (int i = 0; i < 5 && !t->openDialogs().empty(); ++i) t->answerLast(ui::mrCancel);
    for (ui::Form* f : t->session().forms())
      if (f != main && !f->closed()) t->closeForm(*f);
    for (int i = 0; i < 5 && !t->openDialogs().empty(); ++i) t->answerLast(ui::mrNo);
    // A record window with a change not saved asks whether to close without it: yes.
    for (ui::Form* f : t->session().forms())
      if (f != main && !f->closed()) t->closeForm(*f);
    for (int i = 0; i < 5 && !t->openDialogs().empty(); ++i) t->answerLast(ui::mrYes);
  }
};

TEST(ScreensWalk, BoxesTakeNoMoreThanTheirColumnsAndGridsAreHeadedInTheSessionsLanguage) {
  Keeper k;
  ASSERT_NO_FATAL_FAILURE(k.login());
  TestSession* t = k.t.get();
  TMainForm& main = *k.main;

  int boxes = 0, grids = 0;
  for (const std::string& proc : ProcNames()) {
    SCOPED_TRACE(proc);
    t->run([&] { CallProc(proc); });
    for (ui::Form* f : t->session().forms()) {
      if (f == &main || f->closed()) continue;
      for (const auto& c : f->components()) {
        if (auto* e = dynamic_cast<const ui::DBEdit*>(c.get())) {
          const db::Field* field = e->Link.field();
          if (!field || field->DataType() != db::FieldType::Text || field->Size() <= 0) continue;
          ++boxes;
          EXPECT_GT(e->CharLimit(), 0) << f->name() << "." << e->name() << " over " << field->Name();
          EXPECT_LE(e->CharLimit(), field->Size()) << f->name() << "." << e->name() << " over " << field->Name();
        } else if (auto* g = dynamic_cast<const ui::DBGrid*>(c.get())) {
          ++grids;
          for (const ui::GridColumn& col : g->Columns) {
            if (!col.Visible || col.Title.empty()) continue;
            const std::string& en = col.Title.pick(false);
            EXPECT_FALSE(HasArabicLetter(en)) << f->name() << "." << g->name() << " column " << col.FieldName << ": " << en;
            EXPECT_FALSE(LooksLikeFieldName(en, col.FieldName)) << f->name() << "." << g->name() << ": " << en;
          }
        }
      }
    }
    k.closeAll();
  }
  EXPECT_GT(boxes, 50) << "the walk reached the screens";
  EXPECT_GT(grids, 20);
}

// A box named for a date ("xTrans_date", "edDate", "DateRange_a"), not for an update.
bool NamedForDate(std::string name) {
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (std::size_t at = name.find("date"); at != std::string::npos; at = name.find("date", at + 1))
    if (at < 2 || name.compare(at - 2, 2, "up") != 0) return true;
  return false;
}

bool CalendarOpen(TestSession& t) {
  for (ui::Form* f : t.session().forms())
    if (dynamic_cast<TTUniFormCalendar*>(f) && !f->closed()) return true;
  return false;
}

// Every box a date is typed or picked in, on every screen the main form opens and on the
// searches the documents open: a data-aware box over a date column shows and takes it
// through the field's date texts, and any other box that takes a date (named for one, or
// whose side button opens the calendar) is a session date box. A box bound the old way
// (a fixed order, the calendar's own digits, no typing) fails here by its name.
TEST(ScreensWalk, EveryDateBoxShowsAndTakesTheSessionsDates) {
  Keeper k;
  ASSERT_NO_FATAL_FAILURE(k.login());
  TestSession* t = k.t.get();
  std::vector<std::pair<std::string, std::function<void()>>> openers;
  for (const std::string& proc : ProcNames()) openers.emplace_back(proc, [proc] { CallProc(proc); });
  openers.emplace_back("vendor bill search", [] { ShowSearchVendorInvoice({}, ""); });
  openers.emplace_back("purchase offer search", [] { ShowSearchPurchaseOffers({}); });
  openers.emplace_back("purchase offer request search", [] { ShowSearchPurchaseOffersRequest({}); });
  openers.emplace_back("POS invoice search", [] { ShowPOSInvoiceSearch({}); });
  openers.emplace_back("range of the user log", [] { AskForRange({}); });
  // The reports the reports browser opens by their keys ("PrintRep402").
  for (int n = 400; n < 500; ++n) {
    const std::string key = "PrintRep" + std::to_string(n);
    if (ReportOpenerRegistered(key)) openers.emplace_back(key, [key] { OpenReport(key); });
  }

  int dateBoxes = 0;
  for (const auto& [what, open] : openers) {
    SCOPED_TRACE(what);
    t->run(open);
    std::vector<std::pair<ui::Form*, std::string>> pickers;
    for (ui::Form* f : t->session().forms()) {
      if (f == k.main || f->closed() || dynamic_cast<TTUniFormCalendar*>(f)) continue;
      for (const auto& c : f->components()) {
        const std::string where = f->name() + "." + c->name();
        if (auto* e = dynamic_cast<const ui::DBEdit*>(c.get())) {
          const db::Field* field = e->Link.field();
          if (!field || !ui::IsDateFieldName(field->Name())) continue;
          if (field->DataType() != db::FieldType::Integer) continue;
          ++dateBoxes;
          EXPECT_TRUE(field->OnSetText && field->OnGetText) << where << " over " << field->Name();
        } else if (auto* e = dynamic_cast<const ui::Edit*>(c.get())) {
          if (e->DateBox) {
            ++dateBoxes;
            continue;
          }
          EXPECT_FALSE(NamedForDate(e->name()) && (!e->ReadOnly || e->SideButton)) << where << " takes a date the old way";
          if (e->SideButton && e->OnButtonClick && e->Enabled && e->Visible) pickers.emplace_back(f, e->name());
        }
      }
    }
    // A side button that opens the calendar makes a date box, whatever the box is named.
    for (const auto& [f, name] : pickers) {
      if (f->closed()) continue;
      std::set<ui::Form*> before;
      for (ui::Form* g : t->session().forms())
        if (!g->closed()) before.insert(g);
      t->event(*f, name, "button");
      EXPECT_FALSE(CalendarOpen(*t)) << f->name() << "." << name << " opens the calendar but is no date box";
      for (int i = 0; i < 5 && !t->openDialogs().empty(); ++i) t->answerLast(ui::mrCancel);
      for (ui::Form* g : t->session().forms())
        if (!g->closed() && !before.count(g)) t->closeForm(*g);
    }
    k.closeAll();
  }
  EXPECT_GT(dateBoxes, 20) << "the walk reached the date boxes";
}

// Every document screen the main form opens, and each screen a document opens from it:
// the list of its documents is read by index ranges that stop after a window of rows, so
// opening it and moving through it cost the same however many documents are stored. The
// plans are SQLite's, which choose an index the same way on an empty table as on a full one.
TEST(ScreensWalk, EveryDocumentListIsReadByIndexRanges) {
  Keeper k;
  ASSERT_NO_FATAL_FAILURE(k.login());
  TestSession* t = k.t.get();
  int lists = 0;
  for (const std::string& proc : ProcNames()) {
    SCOPED_TRACE(proc);
    std::vector<std::pair<std::string, db::Params>> reads;
    db::Connection* conn = nullptr;
    t->run([&] { CallProc(proc); });
    for (ui::Form* f : t->session().forms()) {
      auto* d = dynamic_cast<TDocumentScreen*>(f);
      if (!d || d->closed() || !d->Header().Active() || !d->Header().connection()) continue;
      conn = d->Header().connection();
      db::WatchListReads([&](std::string_view sql, const db::Params& p) { reads.emplace_back(std::string(sql), p); });
      t->run([&] {
        if (d->Header().IsEditing()) d->Header().Cancel();
        d->Header().Requery();
        d->Header().Last();
        d->GotoKey({1, d->Decl().Type, 1});
      });
      db::WatchListReads(nullptr);
      EXPECT_FALSE(reads.empty()) << f->name() << ": its list is read whole";
      const std::string table = db::AsciiLower(d->Decl().HeaderTable);
      for (const auto& [sql, p] : reads) {
        ++lists;
        const std::string plan = scratch::QueryPlan(*conn, sql, p);
        EXPECT_EQ(scratch::PlanFault(conn->kind(), plan, table, 0), "") << f->name() << "\n" << sql << "\n" << plan;
      }
      reads.clear();
    }
    k.closeAll();
  }
  EXPECT_GT(lists, 20) << "the walk reached the document screens";
}

// Whether a field holds fractions (a quantity, an amount, a percentage). A vendor's invoice
// number sits in a floating column but names an invoice: a whole number.
bool HoldsFractions(const db::Field& f) {
  if (f.Name() == "Vendor_Inv_ID") return false;
  return f.DataType() == db::FieldType::Currency || f.DataType() == db::FieldType::Float;
}

// The value a box stands for: its field's, else its text read as a number; nothing when it
// holds none.
std::optional<db::Currency> BoxValue(const ui::Edit& e) {
  if (const auto* bound = dynamic_cast<const ui::DBEdit*>(&e)) {
    const db::Field* f = bound->Link.field();
    const db::Dataset* ds = bound->Link.dataset();
    if (!f || !ds || !ds->Active() || f->IsNull()) return std::nullopt;
    return f->AsCurrency();
  }
  return db::Currency::parse(ui::NumericText(e.Text));
}

// Every box and grid column of a number on every screen the main form opens, typed as a
// person types: where its value can hold a fraction it takes "1.5" with the decimal point
// and "١٫٥" with Arabic-Indic digits and the Arabic decimal separator, as 1.5; a box of whole
// numbers refuses "1.5" with a message, keeping the typing. No box ever keeps another number
// than the one typed (15 for "1.5", 2 for a rounded 1.5), and no column over a field that
// holds fractions stops a decimal point.
TEST(ScreensWalk, EveryNumberBoxTakesTheNumberTypedOrRefusesIt) {
  Keeper k;
  ASSERT_NO_FATAL_FAILURE(k.login());
  TestSession* t = k.t.get();
  const db::Currency oneAndAHalf = db::Currency::fromRaw(15000);
  int fractionBoxes = 0, wholeBoxes = 0, columns = 0;
  for (const std::string& proc : ProcNames()) {
    SCOPED_TRACE(proc);
    t->run([&] { CallProc(proc); });
    std::vector<std::pair<ui::Form*, std::string>> boxes;
    for (ui::Form* f : t->session().forms()) {
      if (f == k.main || f->closed()) continue;
      for (const auto& c : f->components()) {
        if (auto* g = dynamic_cast<const ui::DBGrid*>(c.get())) {
          const db::Dataset* ds = g->DataSource();
          for (const ui::GridColumn& col : g->Columns) {
            const db::Field* field = ds ? ds->FindField(col.FieldName) : nullptr;
            if (!field || !col.Visible || col.ReadOnly || field->ReadOnly || field->IsCalculated()) continue;
            if (!HoldsFractions(*field) || ui::IsDateFieldName(field->Name())) continue;
            ++columns;
            EXPECT_NE(col.Filter, ui::KeyFilter::Digits)
                << f->name() << "." << g->name() << " column " << col.FieldName << " holds fractions but takes digits only";
          }
        } else if (auto* e = dynamic_cast<const ui::Edit*>(c.get())) {
          if (ui::HoldsNumber(*e) && !e->ReadOnly && e->Enabled && e->Visible) boxes.emplace_back(f, e->name());
        }
      }
    }
    for (const auto& [f, name] : boxes) {
      if (f->closed()) continue;
      auto* e = dynamic_cast<ui::Edit*>(f->findComponent(name));
      if (!e || e->ReadOnly || !e->reachable()) continue;
      const auto* bound = dynamic_cast<const ui::DBEdit*>(e);
      const db::Field* field = bound ? bound->Link.field() : nullptr;
      const bool fractions = field ? HoldsFractions(*field) : e->Filter == ui::KeyFilter::Number;
      (fractions ? fractionBoxes : wholeBoxes)++;
      const std::string where = f->name() + "." + name;
      bool refused = false;
      for (const char* typed : {"1.5", "١٫٥"}) {
        const std::optional<db::Currency> before = BoxValue(*e);
        t->clearMessages();
        t->setText(*f, name, typed);
        const std::vector<std::string> said = t->messages();
        for (int i = 0; i < 5 && !t->openDialogs().empty(); ++i) t->answerLast(ui::mrCancel);
        if (f->closed()) break;
        const std::optional<db::Currency> after = BoxValue(*e);
        // Never the typing turned into another number: its point dropped, cut or rounded.
        for (const char* wrong : {"15", "2"})
          EXPECT_FALSE(after != before && after == db::Currency::parse(wrong))
              << where << " typed " << typed << " holds " << wrong;
        // The same number typed again over a refused typing still in the box is no new value.
        const bool stillRefused = refused && ui::NumericText(e->shownText()) == "1.5";
        if (said.empty() && !stillRefused) {
          EXPECT_TRUE(fractions) << where << " holds whole numbers and took " << typed;
          EXPECT_TRUE(after == oneAndAHalf) << where << " took " << typed << " as " << (after ? after->toString() : "nothing");
        }
        refused = refused || !said.empty();
        // A screen may refuse a value for its own reasons (no document yet, a lock); the box
        // itself never refuses the decimal point of a number that holds fractions.
        if (!said.empty() && fractions) {
          EXPECT_EQ(said[0].find("whole number"), std::string::npos) << where << ": " << said[0];
        }
      }
    }
    k.closeAll();
  }
  EXPECT_GT(fractionBoxes, 20) << "the walk reached the number boxes";
  EXPECT_GT(wholeBoxes, 5);
  EXPECT_GT(columns, 20);
}

// A text no box takes: a line break (CR LF), a NUL, a line separator and a noncharacter.
const std::string kHostileText = std::string("Eve\r\nA\0", 9) + "\u2028B\uFFFE";

// Every text the database holds, with where it stands, that holds a character no box takes.
std::vector<std::string> UnprintableStoredTexts(db::Connection& c) {
  std::vector<std::string> found;
  const db::QueryResult tables = c.query("SELECT name FROM sqlite_master WHERE type = 'table'");
  EXPECT_TRUE(tables.ok) << tables.error;
  for (const auto& t : tables.rows) {
    const db::QueryResult rows = c.query("SELECT * FROM " + t[0].AsString());
    if (!rows.ok) continue;
    for (const auto& row : rows.rows)
      for (std::size_t i = 0; i < row.size(); ++i)
        if (row[i].isText() && sys::ForbiddenCharacter(row[i].text(), sys::TextLines::Many))
          found.push_back(t[0].AsString() + "." + rows.columns[i]);
  }
  return found;
}

// Every box, memo, editable list and grid cell of text on every screen the main form opens,
// typed with a text holding CR, LF, NUL, U+2028 and U+FFFE: each refuses it with a message,
// none stores it, and both the walking session and another one go on answering.
TEST(ScreensWalk, EveryTextBoxAndCellRefusesControlsAndNoncharacters) {
  Keeper k;
  ASSERT_NO_FATAL_FAILURE(k.login());
  TestSession* t = k.t.get();
  std::unique_ptr<TestSession> other = k.inst.newSession("10.1.0.3");
  TMainForm& otherMain = other->open<TMainForm>();
  int boxes = 0, cells = 0;
  for (const std::string& proc : ProcNames()) {
    SCOPED_TRACE(proc);
    t->run([&] { CallProc(proc); });
    struct Target {
      ui::Form* form;
      std::string comp, field;  // field: a grid's column
    };
    std::vector<Target> targets;
    for (ui::Form* f : t->session().forms()) {
      if (f == k.main || f->closed()) continue;
      for (const auto& c : f->components()) {
        if (!c->Visible || !c->Enabled) continue;
        if (auto* g = dynamic_cast<const ui::DBGrid*>(c.get())) {
          const db::Dataset* ds = g->DataSource();
          if (!ds || !ds->Active() || g->ReadOnly) continue;
          for (const ui::GridColumn& col : g->Columns) {
            const db::Field* field = ds->FindField(col.FieldName);
            if (!field || !col.Visible || col.ReadOnly || field->ReadOnly || field->IsCalculated()) continue;
            if (field->DataType() != db::FieldType::Text || col.LookupSource || col.Search) continue;
            targets.push_back({f, g->name(), col.FieldName});
          }
        } else if (auto* e = dynamic_cast<const ui::Edit*>(c.get()); e && !e->ReadOnly) {
          targets.push_back({f, e->name(), {}});
        } else if (auto* m = dynamic_cast<const ui::Memo*>(c.get()); m && !m->ReadOnly) {
          targets.push_back({f, m->name(), {}});
        } else if (auto* b = dynamic_cast<const ui::ComboBox*>(c.get()); b && b->Editable) {
          targets.push_back({f, b->name(), {}});
        }
      }
    }
    const std::string value = nlohmann::json(kHostileText).dump();
    for (const Target& target : targets) {
      if (target.form->closed()) continue;
      ui::Component* c = target.form->findComponent(target.comp);
      if (!c || !c->reachable()) continue;
      const std::string where = target.form->name() + "." + target.comp + (target.field.empty() ? "" : "." + target.field);
      t->clearMessages();
      if (auto* g = dynamic_cast<ui::DBGrid*>(c)) {
        const db::Dataset* ds = g->DataSource();
        // A cell of the current row, or of a new one where the grid has none.
        if (ds->IsEmpty() && !ds->IsEditing() && !t->event(*target.form, target.comp, "gridinsert", R"({"append":true})").ok())
          continue;
        if (!t->messages().empty() || ds->IsEmpty()) {
          for (int i = 0; i < 5 && !t->openDialogs().empty(); ++i) t->answerLast(ui::mrCancel);
          continue;
        }
        ++cells;
        const int row = std::max(0, ds->RecNo() - 1);
        t->event(*target.form, target.comp, "gridedit",
                 R"({"row":)" + std::to_string(row) + R"(,"field":")" + target.field + R"(","value":)" + value + "}");
        const db::Field* f = ds->FindField(target.field);
        EXPECT_FALSE(f && f->AsString() == kHostileText) << where << " took the text";
      } else {
        ++boxes;
        t->event(*target.form, target.comp, "change",
                 dynamic_cast<ui::ComboBox*>(c) ? R"({"text":)" + value + "}" : R"({"value":)" + value + "}");
        if (auto* e = dynamic_cast<ui::DBEdit*>(c); e && e->Link.field()) {
          EXPECT_NE(e->Link.field()->AsString(), kHostileText) << where << " took the text";
        }
        if (auto* m = dynamic_cast<ui::Memo*>(c)) {
          EXPECT_NE(m->Text, kHostileText) << where << " took the text";
          if (m->Link.field()) {
            EXPECT_NE(m->Link.field()->AsString(), kHostileText) << where << " took the text";
          }
        }
      }
      const std::vector<std::string> said = t->messages();
      EXPECT_FALSE(said.empty()) << where << " said nothing of the text";
      for (int i = 0; i < 5 && !t->openDialogs().empty(); ++i) t->answerLast(ui::mrCancel);
    }
    k.closeAll();
    // Both sessions go on answering.
    bool answered = false;
    EXPECT_EQ(t->run([&] { answered = true; }), "");
    EXPECT_TRUE(answered);
    answered = false;
    EXPECT_EQ(other->run([&] { answered = !otherMain.closed(); }), "");
    EXPECT_TRUE(answered);
  }
  EXPECT_GT(boxes, 50) << "the walk reached the text boxes";
  // (A new item's lists take no row until the item is saved.)
  EXPECT_GE(cells, 5) << "the walk reached the grids' text cells";
  EXPECT_EQ(UnprintableStoredTexts(*k.inst.module(*t)->Conn->Db()), std::vector<std::string>{});
}

}  // namespace

namespace {

// ---- numbers past what a box or a cell holds --------------------------------------------
// Kept apart from the walks above: what is typed here is never a number the box may take.
struct PastLimitText {
  const char* typed;
  bool negative;  // refused by a box of whole digits, which takes no sign
};
const PastLimitText kPastLimitTexts[] = {
    {"6291000000017", false},         // a barcode scanned into the wrong box
    {"12345678901234567890", false},  // past every number a column holds
    {"-5", true},
};

// Whether a field holds a value past what its column keeps: money and quantities at most
// 999,999,999,999.9999 either way, whole numbers within the database's INTEGER.
bool PastItsLimit(const db::Field& f) {
  if (f.IsNull()) return false;
  switch (f.DataType()) {
    case db::FieldType::Currency:
    case db::FieldType::Float: return !(std::fabs(f.AsFloat()) < 1e12);
    case db::FieldType::Integer: return f.AsInteger() > 2147483647LL || f.AsInteger() < -2147483648LL;
    default: return false;
  }
}

bool NumberField(const db::Field& f) {
  return f.DataType() == db::FieldType::Currency || f.DataType() == db::FieldType::Float ||
         f.DataType() == db::FieldType::Integer;
}

}  // namespace

// Every box and grid cell of a number on every screen the main form opens takes a barcode,
// twenty digits and a negative number as a person types them: a value past what its field
// holds is refused (its own figures or what they make), a box of digits refuses the sign,
// the server answers another session after each, and nothing past a limit is stored.
TEST(ScreensWalk, EveryNumberBoxAndCellRefusesWhatPassesItsLimitAndTheServerGoesOn) {
  Keeper k;
  ASSERT_NO_FATAL_FAILURE(k.login());
  TestSession* t = k.t.get();
  auto other = k.inst.newSession("10.1.0.3");
  other->open<TMainForm>();
  int seen = 0, answered = 0;
  auto otherAnswers = [&](const std::string& where) {
    ++seen;
    bool ran = false;
    const std::string refused = other->run([&] { ran = true; });
    EXPECT_TRUE(ran && refused.empty()) << where << ": another session no longer answers";
    if (ran && refused.empty()) ++answered;
  };
  int boxesTyped = 0, cellsTyped = 0;
  for (const std::string& proc : ProcNames()) {
    SCOPED_TRACE(proc);
    t->run([&] { CallProc(proc); });
    std::vector<std::pair<ui::Form*, std::string>> boxes, grids;
    for (ui::Form* f : t->session().forms()) {
      if (f == k.main || f->closed()) continue;
      for (const auto& c : f->components()) {
        if (dynamic_cast<const ui::DBGrid*>(c.get())) grids.emplace_back(f, c->name());
        else if (auto* e = dynamic_cast<const ui::Edit*>(c.get()))
          if (ui::HoldsNumber(*e) && !e->ReadOnly && e->Enabled && e->Visible) boxes.emplace_back(f, e->name());
      }
    }
    for (const auto& [f, name] : boxes) {
      for (const PastLimitText& p : kPastLimitTexts) {
        if (f->closed()) break;
        auto* e = dynamic_cast<ui::Edit*>(f->findComponent(name));
        if (!e || e->ReadOnly || !e->reachable()) break;
        const std::string where = f->name() + "." + name + " typed " + p.typed;
        ++boxesTyped;
        t->clearMessages();
        t->setText(*f, name, p.typed);
        const std::vector<std::string> said = t->messages();
        for (int i = 0; i < 5 && !t->openDialogs().empty(); ++i) t->answerLast(ui::mrCancel);
        otherAnswers(where);
        if (f->closed()) break;
        if (p.negative && e->Filter == ui::KeyFilter::Digits) {
          EXPECT_FALSE(said.empty()) << where << ": a sign taken";
        }
        if (const auto* bound = dynamic_cast<const ui::DBEdit*>(e)) {
          if (const db::Field* field = bound->Link.field(); field && bound->Link.dataset()->Active()) {
            EXPECT_FALSE(PastItsLimit(*field)) << where << " holds " << field->AsString();
          }
        }
      }
    }
    for (const auto& [f, name] : grids) {
      if (f->closed()) continue;
      auto* g = dynamic_cast<ui::DBGrid*>(f->findComponent(name));
      if (!g || !g->reachable() || g->ReadOnly) continue;
      db::Dataset* ds = g->DataSource();
      if (!ds || !ds->Active()) continue;
      if (ds->RecordCount() == 0 && !ds->IsEditing()) t->event(*f, name, "gridinsert", R"({"append":true})");
      for (int i = 0; i < 5 && !t->openDialogs().empty(); ++i) t->answerLast(ui::mrCancel);
      std::vector<std::string> fields;
      for (const ui::GridColumn& col : g->Columns) {
        const db::Field* field = ds->FindField(col.FieldName);
        if (field && col.Visible && !col.ReadOnly && !field->ReadOnly && !field->IsCalculated() && NumberField(*field) &&
            !ui::IsDateFieldName(field->Name()))
          fields.push_back(col.FieldName);
      }
      for (const std::string& field : fields) {
        for (const PastLimitText& p : kPastLimitTexts) {
          if (f->closed() || !ds->Active() || (ds->RecNo() < 1 && !ds->IsEditing())) break;
          const std::string where = f->name() + "." + name + "." + field + " typed " + p.typed;
          ++cellsTyped;
          t->event(*f, name, "gridedit",
                   "{\"row\":" + std::to_string(std::max(0, ds->RecNo() - 1)) + R"(,"field":")" + field +
                       R"(","value":")" + p.typed + "\"}");
          for (int i = 0; i < 5 && !t->openDialogs().empty(); ++i) t->answerLast(ui::mrCancel);
          otherAnswers(where);
          if (f->closed() || !ds->Active()) break;
          if (const db::Field* fl = ds->FindField(field)) {
            EXPECT_FALSE(PastItsLimit(*fl)) << where << " holds " << fl->AsString();
          }
        }
      }
    }
    k.closeAll();
  }
  EXPECT_GT(boxesTyped, 60) << "the walk reached the number boxes";
  EXPECT_GT(cellsTyped, 30) << "the walk reached the number cells";
  EXPECT_EQ(answered, seen);

  // Nothing past a limit reached the database: every number column of every table.
  db::Connection* conn = k.inst.module(*t)->Conn->Db();
  const auto tables = conn->query("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
  ASSERT_TRUE(tables.ok) << tables.error;
  int columns = 0;
  for (const auto& row : tables.rows) {
    const std::string table = row[0].AsString();
    const auto cols = conn->query("PRAGMA table_info(" + table + ")");
    ASSERT_TRUE(cols.ok) << cols.error;
    for (const auto& c : cols.rows) {
      const std::string column = c[1].AsString(), type = db::AsciiLower(c[2].AsString());
      std::string past;
      if (type == "real" || type.find("numeric") != std::string::npos) past = "ABS(" + column + ") >= 1e12";
      else if (type == "integer" || type == "int" || type == "smallint") past = "ABS(" + column + ") > 2147483647";
      if (past.empty()) continue;
      ++columns;
      const auto r = conn->query("SELECT COUNT(*) FROM " + table + " WHERE " + past);
      ASSERT_TRUE(r.ok) << r.error;
      EXPECT_EQ(r.scalar().AsInteger(), 0) << table << "." << column << " holds a value past its limit";
    }
  }
  EXPECT_GT(columns, 100);
}
