/*
 * Shows the open documents a declaration selects and leads the current one to its conversion. The
 * constructor builds the toolbar and grids, activation runs OpenLists, and a scroll of docs_
 * reloads lines_ through openLines, so the lines follow the current row. ConvertCurrent checks
 * rights and data before AskConvert, where a derived screen can use AskBook; its answers arrive
 * later, so the form is looked up again by name. Converted reports success and reopens the lists.
 */
#include "frame/documents/ConversionList.h"

#include <exception>
#include <utility>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "frame/data/FailureText.h"
#include "frame/data/SessionConn.h"
#include "frame/documents/BookId.h"
#include "frame/dialogs/DialogSession.h"
#include "frame/forms/FormSetup.h"
#include "frame/security/AskedBy.h"
#include "frame/security/Permissions.h"
#include "platform/db/Dataset.h"
#include "platform/db/FieldReads.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/Session.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Panel.h"

namespace {

void addColumns(ui::DBGrid& g, const std::vector<TConversionColumn>& columns) {
  for (const auto& c : columns) g.addColumn(c.Field, c.Title, c.Width);
}

}  // namespace

// Fx reads decl's names before decl_ takes them by move, which holds only while Fx is declared
// ahead of decl_ in the class.
TConversionList::TConversionList(TConversionListDecl decl)
    : Fx(decl.MsgName, decl.FormName), decl_(std::move(decl)) {
  setName(decl_.FormName);
  Caption = decl_.Caption;
  Width = decl_.Width;
  Height = decl_.Height;
  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Top;
  auto& post = add<ui::Button>("btnPost", &bar);
  post.setCaption(decl_.ConvertCaption.ar, decl_.ConvertCaption.en);
  post.OnClick = [this] { ConvertCurrent(); };
  auto& close = add<ui::Button>("btnClose", &bar);
  close.setCaption("خروج", "Close");
  close.Glyph = "exit";
  close.Cancel = true;
  close.OnClick = [this] { Close(); };

  // Without LinesSql G2_ stays null, and the other methods test G2_ to tell whether the screen has
  // lines.
  const bool withLines = !decl_.LinesSql.empty();
  G_ = &add<ui::DBGrid>("G");
  G_->Alignment = withLines ? ui::Align::Top : ui::Align::Client;
  if (withLines) G_->Height = 220;
  G_->ReadOnly = true;
  G_->RowSelect = true;
  addColumns(*G_, decl_.ListColumns);
  if (decl_.ConvertOnDoubleClick) G_->OnDblClick = [this] { ConvertCurrent(); };
  if (withLines) {
    G2_ = &add<ui::DBGrid>("G2");
    G2_->Alignment = ui::Align::Client;
    G2_->ReadOnly = true;
    addColumns(*G2_, decl_.LineColumns);
  }

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4, {&Fx});
    if (!DialogUserLoggedIn()) Close();
  };
  OnActivate = [this] { OpenLists(); };
}

// docs_ and lines_ are destroyed before the base form, so the grids let go of them here rather
// than point at freed datasets.
TConversionList::~TConversionList() {
  if (G_) G_->setDataSource(nullptr);
  if (G2_) G2_->setDataSource(nullptr);
}

// On false the caller drops its local dataset, so docs_ or lines_ stays null and counts as empty.
bool TConversionList::open(db::Dataset& ds) {
  try {
    ds.Open();
    return true;
  } catch (const std::exception& e) {
    if (decl_.ShowErrors) ShowFailure(this, e);
    return false;
  }
}

void TConversionList::OpenLists() {
  // The grids are detached before their datasets are freed, and an early return below leaves them
  // blank.
  G_->setDataSource(nullptr);
  if (G2_) G2_->setDataSource(nullptr);
  lines_.reset();
  docs_.reset();
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  auto ds = std::make_unique<db::Dataset>(conn->Db());
  ds->Name = "db1";
  ds->ReadOnly = true;
  ds->setCommandText(decl_.ListSql);
  if (decl_.ByStore) {
    const TUniMainModule* m = UniMainModule();
    ds->setParams({m ? m->CurStore_id : 0});
  }
  if (!decl_.DateText.empty()) {
    ds->AddCalcField(decl_.DateText, db::FieldType::Text, 20);
    ds->OnCalcFields = [name = decl_.DateText](db::Dataset& d) {
      const int date = FieldInt(d.FieldByName("Trans_date"));
      d.FieldByName(name).setAsString(SessionDateText(date));
    };
  }
  if (!open(*ds)) return;
  docs_ = std::move(ds);
  // Hooked only once docs_ owns the opened set, because openLines reads its keys from there; the
  // direct call below loads the first row's lines.
  if (G2_) docs_->AfterScroll = [this](db::Dataset&) { openLines(); };
  G_->setDataSource(docs_.get());
  openLines();
}

void TConversionList::openLines() {
  if (!G2_) return;
  // Cleared before anything can fail, so one document's lines never stay on view under another.
  G2_->setDataSource(nullptr);
  lines_.reset();
  if (!docs_ || docs_->IsEmpty()) return;
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) return;
  auto ds = std::make_unique<db::Dataset>(conn->Db());
  ds->Name = "db2";
  ds->ReadOnly = true;
  ds->setCommandText(decl_.LinesSql);
  // Values follow the order of LineKeys: with Store_id, Trans_id on a row holding 2 and 15, the
  // statement gets 2, then 15.
  db::Params keys;
  for (const auto& k : decl_.LineKeys) keys.emplace_back(FieldInt(docs_->FieldByName(k)));  // in place: GCC 12 warns otherwise
  ds->setParams(keys);
  if (!open(*ds)) return;
  lines_ = std::move(ds);
  G2_->setDataSource(lines_.get());
}

void TConversionList::ConvertCurrent() {
  if (!decl_.RightsKey.empty() && (!CheckAddPermission(decl_.RightsKey) || !CheckEditPermission(decl_.RightsKey)))
    return;
  if (!decl_.WritesKey.empty() && !CheckAddPermission(decl_.WritesKey)) return;
  if (!docs_ || docs_->IsEmpty()) return;
  // lines_ is also null after a failed lines statement, so that document can't be converted
  // either.
  if (G2_ && (!lines_ || lines_->IsEmpty())) return;
  AskConvert();
}

// Also 0 when there is no current document, so a caller can't tell that from a stored 0.
int TConversionList::Current(const char* field) const {
  return docs_ && !docs_->IsEmpty() ? FieldInt(docs_->FieldByName(field)) : 0;
}

void TConversionList::Converted(const std::string& text) {
  ui::ShowMessage(ui::MsgKind::Info, text);
  OpenLists();
}

namespace {

// The book id's prompt, starting with typed: an answer that is no book id is refused in
// words and asked again with the typing kept; answered hears the number in Latin digits.
void promptBookId(const TAskedBy& asker, const std::string& caption, const std::string& typed,
                  const std::function<void(const std::string& book)>& answered) {
  // The callback can run after this call returns, so [=] copies what the reference parameters
  // refer to.
  ui::PromptText(caption, caption, typed, [=](int result, const std::string& book) {
    if (result != ui::mrOk || !asker.StillAsked()) return;
    const documents::TBookIdAnswer id = documents::ReadBookId(book);
    if (id.Refusal) {
      ui::ShowMessage(ui::MsgKind::Error, LangText(id.Refusal->ar, id.Refusal->en), [=](int) {
        if (asker.StillAsked()) promptBookId(asker, caption, book, answered);
      });
      return;
    }
    answered(id.Latin);
  });
}

}  // namespace

void AskBookId(const std::string& question, const std::string& caption, std::function<void()> check,
               std::function<void(const std::string& book)> answered) {
  const TAskedBy asker;
  ui::Confirm(question, [=](int answer) {
    if (answer != ui::mrYes || !asker.StillAsked()) return;
    // check returns nothing, so throwing is its way to keep the prompt from opening.
    if (check) check();
    promptBookId(asker, caption, "", answered);
  });
}

void TConversionList::AskBook(const std::string& question, const std::string& caption, std::function<void()> check,
                              std::function<void(TConversionList&, const std::string& book)> convert) const {
  // Captures the form's name instead of this, since the screen may close while the prompt waits;
  // convert must work on the form it is handed, and is skipped when none is open.
  AskBookId(question, caption, std::move(check), [name = decl_.FormName, convert](const std::string& book) {
    if (TConversionList* f = OpenScreen(name)) convert(*f, book);
  });
}

TConversionList* TConversionList::OpenScreen(const std::string& formName) {
  ui::Session* s = ui::Session::current();
  return s ? dynamic_cast<TConversionList*>(s->findFormCI(formName)) : nullptr;
}
