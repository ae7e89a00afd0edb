// A store, item, unit, customer, vendor or terminal that a document, a sheet, a list or a
// setting (a user's default store or terminal, the web shop's store, the cash customer) still names is never deleted nor renumbered: for every column the schema declares
// as naming such a record, a row naming it locks its number and refuses its deletion, naming
// the table in the session's language. Once nothing names it, it goes with the rows that
// belong to it, so a record given the same number later inherits nothing. The schema's
// declarations themselves are held complete: every column that holds such a key says what
// it is.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

#include "MasterSession.h"
#include "foundation/schema/MasterReferences.h"
#include "foundation/schema/SchemaScript.h"
#include "masters/CustEdit.h"
#include "masters/ItemEdit.h"
#include "masters/ListUnits.h"
#include "masters/POSEdit.h"
#include "masters/StoreEdit.h"
#include "masters/VendorEdit.h"
#include "platform/db/AsciiCase.h"

namespace masterstest {
namespace {

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The columns of a table's primary key, as its CREATE TABLE statement names them.
std::vector<std::string> PrimaryKey(const std::string& create) {
  const std::string lower = Lower(create);
  const size_t at = lower.find("primary key");
  if (at == std::string::npos) return {};
  const size_t open = create.find('(', at), close = create.find(')', at);
  std::vector<std::string> key;
  std::string word;
  for (size_t i = open + 1; i <= close; ++i) {
    const char ch = create[i];
    if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_') {
      word += ch;
    } else if (!word.empty()) {
      key.push_back(Lower(word));
      word.clear();
    }
  }
  return key;
}

TEST(MasterReferences, EveryColumnHoldingAMasterKeySaysWhatItIs) {
  // How the columns that hold a master's key are named.
  const char* const keys[] = {"store_id", "item_id", "unit_id", "cust_id", "vendor_id", "pos_id", "cashier_id",
                              "user_id"};
  // Columns of those names that hold no master's key: a list entry's own number, the
  // account numbers of customers and vendors, and the till number in the key of the line a
  // kit's parts left by (0 for a line that is not a till's).
  const std::set<std::pair<std::string, std::string>> notKeys = {{"lists", "item_id"},
                                                                 {"customers", "acc_cust_id"},
                                                                 {"vendors", "acc_vendor_id"},
                                                                 {"trans_kit_parts", "cashier_id"}};
  std::set<std::pair<std::string, std::string>> declared;
  for (const auto& r : schema::ColumnReferences()) declared.insert({Lower(r.table), Lower(r.column)});
  int checked = 0;
  for (const std::string& table : schema::ScriptTables(db::Kind::Sqlite)) {
    const std::string create = schema::CreateTableStatement(db::Kind::Sqlite, table);
    const std::vector<std::string> key = PrimaryKey(create);
    for (const auto& col : schema::ParseCreateTableColumns(create)) {
      const std::string name = Lower(col.name);
      if (std::none_of(std::begin(keys), std::end(keys), [&](const char* k) { return EndsWith(name, k); })) continue;
      // A table's own key: a code list's number, a master's own id.
      if (key.size() == 1 && key[0] == name) continue;
      if (notKeys.count({Lower(table), name})) continue;
      ++checked;
      EXPECT_TRUE(declared.count({Lower(table), name})) << table << "." << col.name << " says nothing of what it names";
    }
  }
  EXPECT_GT(checked, 100) << "the schema's key columns were found";

  // Each declaration names a real column of a real table, and a master that exists; each
  // table that holds a record has a title in both languages.
  const std::set<std::string> masters = {"stores", "items", "lunit", "customers", "vendors", "pos", "secusers"};
  for (const auto& r : schema::ColumnReferences()) {
    SCOPED_TRACE(r.table + "." + r.column);
    EXPECT_TRUE(masters.count(Lower(r.master))) << r.master;
    const std::string create = schema::CreateTableStatement(db::Kind::Sqlite, r.table);
    ASSERT_FALSE(create.empty());
    const auto cols = schema::ParseCreateTableColumns(create);
    EXPECT_TRUE(std::any_of(cols.begin(), cols.end(), [&](const auto& c) { return Lower(c.name) == Lower(r.column); }));
    if (r.kind == schema::ReferenceKind::Names) {
      const auto title = schema::TitleOf(r.table);
      ASSERT_TRUE(title.has_value());
      EXPECT_FALSE(title->arabic.empty());
      EXPECT_FALSE(title->english.empty());
    }
  }
}

schema::TableColumn Where(const schema::ColumnReference& r) { return {r.table, r.column, r.setting}; }

void InsertNaming(MasterSession& s, db::Kind kind, const schema::ColumnReference& r, const db::Value& id) {
  if (r.setting == 0) {
    schematest::InsertNaming(s.s.db.conn(), kind, r.table, r.column, id);
    return;
  }
  // The setting of a user of its own, so that no stored setting is in the way.
  s.exec("Insert Into " + r.table + " (Setting_id, Setting_name, " + r.column + ", Dept_ID, User_ID) Values (?, 'x', ?, 0, 99)",
         {r.setting, schema::NamingValue(Where(r), id)});
}

// The rows of the reference's table that name the record `id`.
int Naming(MasterSession& s, const schema::ColumnReference& r, const db::Value& id) {
  return s.count("Select Count(*) From " + r.table + " Where " + schema::NamingCriterion(Where(r)),
                 {schema::NamingValue(Where(r), id)});
}

// One master screen: its table, the record the test walks with and a second one to move to,
// how to show a record, and whether the screen deletes at all.
struct Master {
  const char* table;
  const char* idField;
  db::Value id, other;
  std::function<void(MasterSession&)> seed;
  std::function<masters::TMasterForm*(MasterSession&)> open;
  std::function<void(MasterSession&, masters::TMasterForm&, const db::Value&)> show;
  bool deletes = true;
};

void Locate(MasterSession& s, masters::TMasterForm& f, const char* field, const db::Value& id) {
  s.t().run([&] { ASSERT_TRUE(f.Data().Locate(field, id)); });
}

std::vector<Master> Masters() {
  return {
      {"Stores", "Store_id", db::Value(7), db::Value(8),
       [](MasterSession& s) {
         s.exec("Insert Into Stores (Store_id, Store_name, Store_nameE) Values (7, 'سبعة', 'Seven'), (8, 'ثمانية', "
                "'Eight')");
       },
       [](MasterSession& s) -> masters::TMasterForm* { return s.open<TStoreEdit>("StoreEdit"); },
       [](MasterSession& s, masters::TMasterForm& f, const db::Value& id) { Locate(s, f, "Store_id", id); }},
      {"Items", "Item_id", db::Value(std::string("W7")), db::Value(std::string("W8")),
       [](MasterSession& s) {
         s.exec("Insert Into Items (Item_id, Name_a, Name_e, Unit_id) Values ('W7', 'سبعة', 'Seven', 1), "
                "('W8', 'ثمانية', 'Eight', 1)");
       },
       [](MasterSession& s) -> masters::TMasterForm* { return s.open<TItemEdit>("ItemEdit"); },
       [](MasterSession& s, masters::TMasterForm& f, const db::Value& id) {
         s.t().run([&] { static_cast<TItemEdit&>(f).GotoItem(id.AsString()); });
       }},
      {"LUnit", "Item_id", db::Value(77), db::Value(78),
       [](MasterSession& s) {
         s.exec("Insert Into LUnit (Item_id, Name_a, Name_e) Values (77, 'سبعة', 'Seven'), (78, 'ثمانية', 'Eight')");
       },
       [](MasterSession& s) -> masters::TMasterForm* { return s.open<TListUnits>("ListUnits"); },
       [](MasterSession& s, masters::TMasterForm& f, const db::Value& id) { Locate(s, f, "Item_id", id); }},
      {"Customers", "Cust_id", db::Value(7), db::Value(8),
       [](MasterSession& s) {
         s.exec("Insert Into Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) Values (7, 'C7', 'سبعة', 'Seven'), "
                "(8, 'C8', 'ثمانية', 'Eight')");
       },
       [](MasterSession& s) -> masters::TMasterForm* { return s.open<TCustEdit>("CusTEdit"); },
       [](MasterSession& s, masters::TMasterForm& f, const db::Value& id) { Locate(s, f, "Cust_id", id); }},
      {"Vendors", "Vendor_id", db::Value(7), db::Value(8),
       [](MasterSession& s) {
         s.exec("Insert Into Vendors (Vendor_id, Vendor_Code, Vendor_name, Vendor_nameE) Values (7, 'V7', 'سبعة', "
                "'Seven'), (8, 'V8', 'ثمانية', 'Eight')");
       },
       [](MasterSession& s) -> masters::TMasterForm* { return s.open<TVendorEdit>("VendorEdit"); },
       [](MasterSession& s, masters::TMasterForm& f, const db::Value& id) { Locate(s, f, "Vendor_id", id); }},
      {"POS", "POS_id", db::Value(7), db::Value(8),
       [](MasterSession& s) { s.exec("Insert Into POS (POS_id, POS_name) Values (7, 'Till seven'), (8, 'Till eight')"); },
       [](MasterSession& s) -> masters::TMasterForm* { return s.open<TPOSEdit>("POSEdit"); },
       [](MasterSession& s, masters::TMasterForm& f, const db::Value& id) { Locate(s, f, "POS_id", id); }},
  };
}

class MasterInUse : public BothEngines {};

TEST_P(MasterInUse, EveryColumnThatNamesARecordKeepsItAndSaysWhere) {
  for (const bool arabic : {false, true}) {
    for (const Master& m : Masters()) {
      SCOPED_TRACE(std::string(m.table) + (arabic ? " (Arabic)" : ""));
      Options o;
      o.arabic = arabic;
      MasterSession s(GetParam(), o);
      if (!s.available()) GTEST_SKIP();
      const db::Kind kind = GetParam() == Engine::Sqlite ? db::Kind::Sqlite : db::Kind::Postgres;
      m.seed(s);
      masters::TMasterForm* f = m.open(s);
      ASSERT_NE(f, nullptr);
      s.takeMessages();
      if (f->Data().IsEditing()) s.t().click(*f, "btnCancel");
      const auto refs = schema::ReferencesNaming(m.table);
      ASSERT_FALSE(refs.empty());
      // Settings that hold a record's number are walked with the columns.
      const bool bySetting = std::any_of(refs.begin(), refs.end(), [](const auto& r) { return r.setting != 0; });
      EXPECT_EQ(bySetting, std::string(m.table) == "Stores" || std::string(m.table) == "POS" ||
                               std::string(m.table) == "Customers");
      for (const auto& r : refs) {
        SCOPED_TRACE(r.table + "." + r.column);
        InsertNaming(s, kind, r, m.id);
        m.show(s, *f, m.other);
        m.show(s, *f, m.id);
        EXPECT_TRUE(f->F(m.idField).ReadOnly) << "its number is held";
        if (m.deletes) {
          s.t().click(*f, "btnDel");
          const auto title = schema::TitleOf(r.table);
          ASSERT_TRUE(title.has_value());
          const std::string expected =
              arabic ? "لا يمكن حذف هذا السجل لأنه مستخدم بالفعل. يستخدمه: " + title->arabic + "."
                     : "Can't delete this record because it is already deployed. It is used by the " + title->english +
                           ".";
          EXPECT_EQ(s.takeMessages(), std::vector<std::string>{expected});
          EXPECT_FALSE(s.answer(ui::mrYes)) << "refused before any question";
        }
        EXPECT_EQ(s.count(std::string("Select Count(*) From ") + m.table + " Where " + m.idField + " = ?", {m.id}), 1);
        s.exec("Delete From " + r.table + " Where " + schema::NamingCriterion(Where(r)), {schema::NamingValue(Where(r), m.id)});
        // A row of a master table (an item naming its unit) is a record of its own: its
        // deletion is noted, and the next row's filler ("x", 1) would name a deleted record.
        s.exec("Delete From Deleted_records");
      }
      m.show(s, *f, m.other);
      m.show(s, *f, m.id);
      EXPECT_FALSE(f->F(m.idField).ReadOnly) << "nothing names it any more";
      if (!m.deletes) continue;

      // What belongs to the record goes with it, and what it only fills is emptied: a
      // record that draws the same number later finds nothing of this one.
      for (const auto& r : schema::ColumnReferences()) {
        if (!db::SameName(r.master, m.table)) continue;
        if (r.kind == schema::ReferenceKind::BelongsTo || r.kind == schema::ReferenceKind::ClearedWith)
          InsertNaming(s, kind, r, m.id);
      }
      s.t().click(*f, "btnDel");
      s.answer(ui::mrYes);
      EXPECT_TRUE(s.takeMessages().empty());
      EXPECT_EQ(s.count(std::string("Select Count(*) From ") + m.table + " Where " + m.idField + " = ?", {m.id}), 0);
      for (const auto& r : schema::ColumnReferences()) {
        if (!db::SameName(r.master, m.table) || r.kind == schema::ReferenceKind::Records) continue;
        EXPECT_EQ(Naming(s, r, m.id), 0)
            << r.table << "." << r.column << " still names the deleted record";
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Engines, MasterInUse, ::testing::Values(Engine::Sqlite, Engine::Postgres), EngineName);

}  // namespace
}  // namespace masterstest
