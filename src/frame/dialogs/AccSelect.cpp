/*
 * Shows the accounts of one firm and year as a tree in a modal dialog and reports the chosen one
 * through a callback. ShowAccSelect obtains the connection, sets the filter fields, loads the
 * tree, selects the current account and then shows the form. The filter fields must be set before
 * LoadAccounts, because ListSQL builds the statement from them. Each node carries its account id
 * in raw Currency form in Data, which both selection and OK rely on.
 */
#include "frame/dialogs/AccSelect.h"

#include <filesystem>
#include <map>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/FailureText.h"
#include "frame/forms/FormSetup.h"
#include "platform/db/Dataset.h"
#include "platform/db/Open.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Panel.h"
#include "platform/ui/controls/Tree.h"

namespace fs = std::filesystem;

TAccSelect::TAccSelect() : Fx("Fx", "AccSelect") {
  setName("AccSelect");
  setCaption("عرض شجرة الحسابات واختيار حساب", "View Accounts Tree And Select Account");
  Border = ui::BorderStyle::Dialog;
  Width = 480;
  Height = 520;
  KeyPreview = true;
  // The numbers are the keys passed to GetItem: search uses 10, 11 and 101, and okClicked uses
  // 100. Renumbering an entry means changing its caller too.
  Fx.SetItems({
      {1, "الاصول", "Assets"},
      {2, "الخصوم", "Liabilities"},
      {3, "المصروفات", "Expenses"},
      {4, "الايرادات", "Income"},
      {10, "اسم الحساب", "Account name"},
      {11, "بحث عن حساب", "Account search"},
      {100, "لايمكن إختيار حساب رئيسي ، من فضلك إختر حساب فرعي.",
       "Selecting a main account is not allowed. Please select another account."},
      {101, "لايوجد حساب يماثل البحث المطلوب.", "No matched name for the specified account."},
  });

  auto& bar = add<ui::Toolbar>("ToolBar");
  bar.Alignment = ui::Align::Bottom;
  auto& ok = add<ui::Button>("btn_ok", &bar);
  ok.setCaption("موافق", "Ok");
  ok.Glyph = "ok";
  ok.OnClick = [this] { okClicked(); };
  auto& cancel = add<ui::Button>("btn_Cancel", &bar);
  cancel.setCaption("إهمال", "Cancel");
  cancel.Glyph = "cancel";
  cancel.ModalResult = ui::mrCancel;

  auto& tree = add<ui::Tree>("tv1");
  tree.Alignment = ui::Align::Client;
  tree.OnDblClick = [this] { okClicked(); };
  tree.OnEnterKey = [this] { okClicked(); };
  // Only plain Escape and plain space are taken here; with a modifier held, or for another key,
  // the event is left unhandled. Unlike the form's own handler, Escape in the tree sets mrCancel
  // before closing.
  tree.OnKeyDown = [this](ui::KeyEvent& k) {
    if (k.shift || k.ctrl || k.alt) return;
    if (k.key == "Escape") {
      k.handled = true;
      ModalResult = ui::mrCancel;
      Close();
    } else if (k.key == " ") {
      k.handled = true;
      search();
    }
  };
  tv1_ = &tree;
  // Escape on the form closes it without a result.
  OnKeyDown = [this](ui::KeyEvent& k) {
    if (k.key == "Escape" && !k.shift && !k.ctrl && !k.alt) {
      k.handled = true;
      Close();
    }
  };

  OnCreate = [this] { InitForm(*this, 2, 0, 4, {&Fx}); };
}

TAccSelect::~TAccSelect() = default;

// All the values are ints, so they go into the text without quoting. Both type bounds are
// inclusive: the defaults give Acc_type Between 1 And 4. The order by code also sets the order of
// siblings added in the same pass of LoadAccounts.
std::string TAccSelect::ListSQL() const {
  return " Select * From Accounts  Where (Firm_id = " + std::to_string(Firm_id) + ") And " +
         "(Year_id = " + std::to_string(Year_id) + ") And " + "\t" + "(Acc_type Between " + std::to_string(TypeLow) +
         " And " + std::to_string(TypeHigh) + ") " + "   Order By Acc_code ";
}

bool TAccSelect::LoadAccounts(Tx11AdoConnection& Conn) {
  // Cleared before the query runs, so a failed load leaves an empty tree and not the accounts of
  // an earlier firm or year.
  tv1_->clear();
  accounts_ = std::make_unique<db::Dataset>(Conn.Db());
  accounts_->ReadOnly = true;
  accounts_->setCommandText(ListSQL());
  try {
    accounts_->Open();
  } catch (const std::exception& e) {
    ShowFailure(this, e);
    accounts_.reset();
    return false;
  }
  const bool arabic = rtl();
  struct Row {
    Currency id, parent;
    std::string text;
  };
  std::vector<Row> rows;
  // Holds every id in the result before any node is made, so that a parent that merely comes later
  // can be told from one that is not listed at all.
  std::map<std::int64_t, bool> known;
  for (accounts_->First(); !accounts_->Eof(); accounts_->Next()) {
    Row r;
    r.id = accounts_->FieldByName("Acc_id").AsCurrency();
    r.parent = accounts_->FieldByName("Parent_id").AsCurrency();
    db::Field* nameE = accounts_->FindField("Name_e");
    std::string nm = accounts_->FieldByName("Name_a").AsString();
    // The English name is used only when the column exists and is filled; otherwise the Arabic
    // name stands in, so a missing translation never leaves the node nameless.
    if (!arabic && nameE && !nameE->AsString().empty()) nm = nameE->AsString();
    r.text = accounts_->FieldByName("Acc_code").AsString() + " - " + nm;
    known[r.id.raw()] = true;
    rows.push_back(std::move(r));
  }
  // Rows come in account-code order, so a parent normally precedes its children; an
  // account whose parent is not in the list (a top account) is a root.
  std::map<std::int64_t, ui::TreeNode*> nodes;
  // Points into rows, which must not grow or be reordered from here on.
  std::vector<const Row*> pending;
  for (const Row& r : rows) pending.push_back(&r);
  bool progress = true;
  // Each pass places the rows whose parent already has a node and defers the others. If account 12
  // comes before its parent 11, the first pass defers 12 and places 11, and the second places 12.
  // A pass that places nothing ends the loop; what remains lies on a parent loop or hangs below
  // one.
  while (!pending.empty() && progress) {
    progress = false;
    std::vector<const Row*> later;
    for (const Row* r : pending) {
      // An account is a root when it has no parent, when its parent was filtered out of the list,
      // or when it names itself as parent. Without the last two tests such rows would be deferred
      // in vain.
      const bool isRoot = r->parent.isZero() || !known.count(r->parent.raw()) || r->parent == r->id;
      ui::TreeNode* parent = nullptr;
      if (!isRoot) {
        auto it = nodes.find(r->parent.raw());
        if (it == nodes.end()) {
          later.push_back(r);
          continue;
        }
        parent = it->second;
      }
      ui::TreeNode& n = parent ? tv1_->addChild(*parent, r->text, r->id.raw()) : tv1_->addTop(r->text, r->id.raw());
      nodes[r->id.raw()] = &n;
      progress = true;
    }
    pending.swap(later);
  }
  // Accounts caught in a parent loop still show, at the top.
  for (const Row* r : pending) nodes[r->id.raw()] = &tv1_->addTop(r->text, r->id.raw());
  return true;
}

namespace {

// Searches depth first and returns the first match. The data argument must be a raw() value, as
// stored by LoadAccounts, not the plain account number.
ui::TreeNode* findData(const std::vector<std::unique_ptr<ui::TreeNode>>& items, std::int64_t data) {
  for (const auto& n : items) {
    if (n->Data == data) return n.get();
    if (ui::TreeNode* c = findData(n->Items, data)) return c;
  }
  return nullptr;
}

}  // namespace

// When the account is not in the tree, the present selection is left alone.
bool TAccSelect::SelectAccount(Currency Acc_id) {
  ui::TreeNode* n = findData(tv1_->items(), Acc_id.raw());
  if (n) tv1_->select(n);
  return n != nullptr;
}

void TAccSelect::okClicked() {
  ui::TreeNode* n = tv1_->selected();
  if (!n) return;
  const bool hasChildren = !n->Items.empty();
  // With SelectMain off, a node with children is refused with a warning; with it on, a node
  // without children is refused without a message. Children are counted in the loaded tree, so an
  // account whose sub-accounts were all filtered out counts as a sub-account.
  if (hasChildren != SelectMain) {
    if (!SelectMain) ui::ShowMessage(ui::MsgKind::Warning, Fx.GetItem(100));
    return;
  }
  SelAcc_id = Currency::fromRaw(n->Data);
  ModalResult = ui::mrOk;
  Close();
}

void TAccSelect::search() {
  TAccSelect* self = this;
  ui::PromptText(Fx.GetItem(11), Fx.GetItem(10), "", [self](int result, const std::string& text) {
    // The answer comes through a callback, and the picker may have been closed by then, so that is
    // tested before the tree is touched.
    if (result != ui::mrOk || text.empty() || self->closed()) return;
    // Matches the account code or the name after it.
    ui::TreeNode* n = self->tv1_->findByTextPrefix(text);
    if (!n) {
      // Tried only when the prefix lookup finds nothing. In "1101 - Cash" the name starts three
      // characters after the dash position, so "Ca" matches and "ash" does not; case counts. A
      // std::function is used so that the lambda can call itself for child nodes.
      std::function<ui::TreeNode*(const std::vector<std::unique_ptr<ui::TreeNode>>&)> byName =
          [&](const std::vector<std::unique_ptr<ui::TreeNode>>& items) -> ui::TreeNode* {
        for (const auto& c : items) {
          const auto dash = c->Text.find(" - ");
          if (dash != std::string::npos && c->Text.compare(dash + 3, text.size(), text) == 0) return c.get();
          if (ui::TreeNode* found = byName(c->Items)) return found;
        }
        return nullptr;
      };
      n = byName(self->tv1_->items());
    }
    if (n)
      self->tv1_->select(n);
    else
      ui::ShowMessage(ui::MsgKind::Info, self->Fx.GetItem(101));
  });
}

// The returned connection is owned by the session's ConnAccount, so callers must not delete it.
Tx11AdoConnection* SessionAccountsConnection(std::string& Why) {
  Why.clear();
  TUniMainModule* m = UniMainModule();
  if (!m) {
    Why = LangText("لا توجد جلسة.", "There is no session.");
    return nullptr;
  }
  if (m->ConnAccount && m->ConnAccount->Connected()) return m->ConnAccount.get();
  const std::string target = m->SetupData ? m->SetupData->AccountsPath : std::string();
  if (target.find_first_not_of(" \t") == std::string::npos) {
    Why = LangText("لم يتم تحديد قاعدة بيانات الحسابات في الإعدادات.",
                   "No accounting database is set in the options.");
    return nullptr;
  }
  auto conn = std::make_shared<Tx11AdoConnection>();
  // An "=" marks the setting as a conninfo, such as "host=db dbname=acc"; without one it is a file
  // path.
  if (target.find('=') != std::string::npos) {
    conn->SetConnectionString(db::Kind::Postgres, target);
  } else {
    fs::path file = target;
    // A relative path is taken from the application folder, not from the current directory of the
    // process.
    if (file.is_relative()) file = fs::path(m->AppPath) / file;
    // Opening a missing file would create an empty database in its place.
    std::error_code ec;
    if (!fs::is_regular_file(file, ec)) {
      Why = LangText("قاعدة بيانات الحسابات غير موجودة: ", "The accounting database cannot be found: ") +
            file.string();
      return nullptr;
    }
    conn->SetConnectionString(db::Kind::Sqlite, file.string());
  }
  if (!conn->Open()) {
    const std::string reason = conn->Db() ? conn->Db()->lastError() : std::string();
    Why = LangText("لا يمكن الاتصال بقاعدة بيانات الحسابات: ", "The accounting database cannot be opened: ") + reason;
    return nullptr;
  }
  conn->Name = "ConnAccount";
  // Stored only after a successful open, so a failed attempt leaves ConnAccount as it was. This
  // shared reference also keeps the connection alive after the local one goes.
  m->ConnAccount = conn;
  return conn.get();
}

int ShowAccSelect(TAccSelectCallback Callback, int Firm_id, int Year_id, Currency Acc_id) {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->SetupData || !m->SetupData->LinkToAccounts) return 0;
  std::string why;
  Tx11AdoConnection* conn = SessionAccountsConnection(why);
  if (!conn) {
    ui::ShowMessage(ui::MsgKind::Error, why);
    return 0;
  }
  auto& f = ui::FormInstance<TAccSelect>();
  if (f.closed()) return 0;
  f.Firm_id = Firm_id;
  f.Year_id = Year_id;
  f.TypeLow = 1;
  f.TypeHigh = 4;
  // Preset to the caller's account and replaced only by OK. After a cancel it still holds that
  // account, so the callback must look at the result before reading it.
  f.SelAcc_id = Acc_id;
  f.SelectMain = false;
  if (!f.LoadAccounts(*conn)) {
    f.Close();
    return 0;
  }
  // The result is ignored on purpose: an account that is not listed does not stop the picker from
  // opening.
  f.SelectAccount(Acc_id);
  TAccSelect* form = &f;
  f.ShowModal([form, cb = std::move(Callback)](int result) {
    if (cb) cb(*form, result);
  });
  return 0;
}
