#include "foundation/schema/SchemaUpgrade.h"

#include <algorithm>
#include <cctype>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

#include "foundation/schema/ChangeLogTriggers.h"
#include "foundation/schema/NamedRecordChecks.h"
#include "foundation/schema/DocumentListIndexes.h"
#include "foundation/schema/ItemNameIndexes.h"
#include "foundation/schema/ItemSearchIndex.h"
#include "foundation/schema/LatinBarcodes.h"
#include "foundation/schema/LineVersions.h"
#include "foundation/schema/SchemaScript.h"
#include "foundation/schema/SchemaVersion.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/AnswerLimit.h"
#include "platform/db/Connection.h"
#include "platform/ui/Log.h"

namespace schema {
namespace {

std::timed_mutex& UpgradeMutex() {
  static std::timed_mutex m;
  return m;
}

// The upgrade failed and was undone. The database's words and the statement go to the
// log; the person reads what it means for the data.
std::mutex& DataStepsMutex() {
  static std::mutex m;
  return m;
}
std::map<std::string, UpgradeDataStep>& DataSteps() {
  static std::map<std::string, UpgradeDataStep> steps;
  return steps;
}

Outcome NotUpgraded(const std::string& detail) {
  ui::LogLine("the database could not be upgraded: " + (detail.empty() ? std::string("(no text)") : detail));
  return Outcome::Failure("تعذر تحديث قاعدة البيانات. لم يتغير شيء فيها؛ التفاصيل في سجل البرنامج.",
                          "The database could not be upgraded. Nothing in it was changed; the details are in the "
                          "program's log.");
}

// The cash-credit customer that version 3.0.17 introduced.
const char* kCashCreditName = "نقدى اجل ";

class Upgrader {
 public:
  enum class Need { Nothing, Upgrade, Refused };

  explicit Upgrader(db::Connection& conn) : conn_(conn), kind_(conn.kind()) {}

  bool Exec(const std::string& sql, const db::Params& params = {}) {
    const auto r = conn_.exec(sql, params);
    if (!r.ok) {
      error_ = r.error.empty() ? conn_.lastError() : r.error;
      error_ += "\n" + sql;
      return false;
    }
    changed_ = true;
    return true;
  }

  bool TableExists(std::string_view table) {
    if (!tablesLoaded_) {
      for (const auto& t : conn_.tables()) tables_.insert(db::AsciiLower(t));
      tablesLoaded_ = true;
    }
    return tables_.count(db::AsciiLower(table)) > 0;
  }

  bool FieldExists(std::string_view table, std::string_view field) {
    for (const auto& c : conn_.columns(table))
      if (db::AsciiLower(c.name) == db::AsciiLower(field)) return true;
    return false;
  }

  // A table of the current script that the database lacks: made with its indexes and
  // code-list rows.
  bool CreateTable(const std::string& table) {
    const std::string create = CreateTableStatement(kind_, table);
    if (create.empty()) return true;
    if (!Exec(create)) return false;
    for (const auto& s : IndexStatements(kind_, table))
      if (!Exec(s)) return false;
    for (const auto& s : SeedStatements(kind_, table))
      if (!Exec(s)) return false;
    tables_.insert(db::AsciiLower(table));
    return true;
  }

  // Items.Photo became VARCHAR(250) in 3.0.8. The column is rebuilt through a copy so
  // the picture names survive the change of type.
  bool RebuildPhotoColumn() {
    if (!FieldExists("Items", "Photo")) return Exec("ALTER TABLE Items ADD COLUMN Photo VARCHAR(250)");
    return Exec("ALTER TABLE Items ADD COLUMN Photo_Upgrade VARCHAR(250)") &&
           Exec("UPDATE Items SET Photo_Upgrade = CAST(Photo AS VARCHAR(250))") &&
           Exec("ALTER TABLE Items DROP COLUMN Photo") && Exec("ALTER TABLE Items ADD COLUMN Photo VARCHAR(250)") &&
           Exec("UPDATE Items SET Photo = Photo_Upgrade") && Exec("ALTER TABLE Items DROP COLUMN Photo_Upgrade");
  }

  // Every table and column of the current script: the tax columns of 3.0.13, the
  // customer-bearing columns of 3.0.15 and everything added since.
  bool AddMissingTablesAndColumns() {
    for (const auto& table : ScriptTables(kind_)) {
      if (!TableExists(table)) {
        if (!CreateTable(table)) return false;
        continue;
      }
      std::set<std::string> have;
      for (const auto& c : conn_.columns(table)) have.insert(db::AsciiLower(c.name));
      for (const auto& col : ParseCreateTableColumns(CreateTableStatement(kind_, table))) {
        if (have.count(db::AsciiLower(col.name))) continue;
        if (!Exec("ALTER TABLE " + table + " ADD COLUMN " + col.name + " " + col.definition)) return false;
      }
    }
    return true;
  }

  // The change logs' reading order (Seq_Id, and on PostgreSQL the writing transaction),
  // added where missing. The changes already logged keep their number as their order, so a
  // position a branch or the main stock holds still means what it did.
  bool AddChangeLogOrder() {
    for (const char* log : {"Items_Log", "Items_Stock_Log"}) {
      if (!TableExists(log) || FieldExists(log, "Seq_Id")) continue;
      for (const auto& col : ParseCreateTableColumns(CreateTableStatement(kind_, log))) {
        const std::string name = db::AsciiLower(col.name);
        if ((name == "seq_id" || name == "tx_id") &&
            !Exec("ALTER TABLE " + std::string(log) + " ADD COLUMN " + col.name + " " + col.definition))
          return false;
      }
      if (!Exec("UPDATE " + std::string(log) + " SET Seq_Id = P_Id")) return false;
    }
    for (const auto& s : ChangeLogOrderIndexes())
      if (!Exec(s)) return false;
    return true;
  }

  bool AddCashCreditCustomer() {
    const auto r = conn_.query("SELECT COUNT(*) FROM Customers WHERE Cust_id = -1 OR Cust_Code = '-1'");
    if (!r.ok) {
      error_ = r.error;
      return false;
    }
    if (r.scalar().AsInteger() > 0) return true;
    return Exec("INSERT INTO Customers (Cust_id, Cust_Code, Cust_name, Cust_nameE) VALUES (-1, '-1', ?, ?)",
                {kCashCreditName, kCashCreditName});
  }

  // The change-log triggers (and on PostgreSQL the routines) as this version writes them.
  bool RefreshLogsAndRoutines() {
    if (kind_ == db::Kind::Postgres) {
      for (const auto& s : SplitSqlStatements(ReadSQL(kind_)))
        if (db::AsciiLower(s.substr(0, 26)) == "create or replace function" && !Exec(s)) return false;
    }
    for (const auto& s : ChangeLogTriggerStatements(kind_))
      if (!Exec(s)) return false;
    for (const auto& s : LineVersionTriggerStatements(kind_))
      if (!Exec(s)) return false;
    return true;
  }

  // The named-record checks, made again at the end of the upgrade (its own moves of data
  // run without them, as old rows may name records deleted long ago).
  bool DropNamedRecordChecks() {
    for (const auto& s : NamedRecordCheckDrops(kind_, [&](const std::string& t) { return TableExists(t); }))
      if (!Exec(s)) return false;
    return true;
  }
  bool MakeNamedRecordChecks() {
    for (const auto& s : NamedRecordCheckStatements(kind_))
      if (!Exec(s)) return false;
    return true;
  }

  // The substring index of the item drop-downs, made and filled where it is missing.
  bool AddItemSearchIndex() {
    if (ItemSearchIndexExists(conn_)) return true;
    for (const auto& s : ItemSearchIndexStatements(kind_))
      if (!Exec(s)) return false;
    return true;
  }

  // The document lists' type indexes, made again where they still hold the type alone.
  bool WidenDocumentListIndexes() {
    for (const auto& s : DocumentListIndexStatements(conn_))
      if (!Exec(s)) return false;
    return true;
  }

  // The picker's name indexes, put in place of older ones.
  bool ReplaceItemNameIndexes() {
    for (const auto& s : ItemNameIndexStatements(conn_))
      if (!Exec(s)) return false;
    return true;
  }

  // Purchase returns saved before a return named its invoice by store and type as well as
  // by number: the invoice is a purchase (type 5) of the return's own store.
  bool FillReturnsInvoiceKey() {
    return Exec("UPDATE Trans_a SET Purch_Rej_Store_ID = COALESCE(Purch_Rej_Store_ID, Store_id), "
                "Purch_Rej_trans_type = COALESCE(Purch_Rej_trans_type, 5) WHERE Trans_type = 6 AND "
                "COALESCE(Purch_Rej_InvID, 0) > 0 AND (Purch_Rej_Store_ID IS NULL OR Purch_Rej_trans_type IS NULL)");
  }

  // Kit lines saved before a kit's line kept what its parts moved: each is recorded as its
  // parts took it then, the kit's present parts (nested kits taken apart in their turn) on
  // the line's own batch, so a return, a cancel and the rebuild of stock go on as the stock
  // stands. A sale's returned quantity is what returns brought back of it.
  bool RecordOldKitLines() {
    static const char* kLines[][2] = {{"Trans_b", "0"}, {"Trans_pos_b", "1"}};
    for (const auto& [table, till] : kLines) {
      const std::string t = table;
      const std::string cashier = t == "Trans_pos_b" ? "l.Cashier_id" : "0";
      const std::string sql =
          "INSERT INTO Trans_kit_parts (Till, Store_id, Trans_type, Cashier_id, Trans_id, Row_id, Item_id, Batch_id, "
          "Exp_date, Kit_qty, Qty_in, Qty_out, Qty_back, Cost) "
          "WITH RECURSIVE ex (Store_id, Trans_type, Cashier_id, Trans_id, Row_id, Batch_id, Exp_date, Kit_qty, Item_id, "
          "Per, IsKit, Depth) AS (SELECT l.Store_id, l.Trans_type, " + cashier +
          ", l.Trans_id, l.Row_id, l.Batch_id, l.Exp_date, "
          "CAST(CASE WHEN l.Trans_type = 8 THEN COALESCE(l.Qty_in, 0) ELSE COALESCE(l.Qty_out, 0) END AS NUMERIC), "
          "CAST(l.Item_id AS VARCHAR(35)), CAST(1 AS NUMERIC), 1, 0 FROM " + t +
          " l JOIN Items i ON i.Item_id = l.Item_id WHERE i.Is_asm <> 0 AND l.Deleted = 0 AND l.Trans_type IN (7, 8, 9) "
          "AND NOT EXISTS (SELECT 1 FROM Trans_kit_parts k WHERE k.Till = " + till +
          " AND k.Store_id = l.Store_id AND k.Trans_type = l.Trans_type AND k.Cashier_id = " + cashier +
          " AND k.Trans_id = l.Trans_id AND k.Row_id = l.Row_id) "
          "UNION ALL SELECT ex.Store_id, ex.Trans_type, ex.Cashier_id, ex.Trans_id, ex.Row_id, ex.Batch_id, ex.Exp_date, "
          "ex.Kit_qty, CAST(a.Asm_id AS VARCHAR(35)), CAST(ROUND(ex.Per * a.Qty, 4) AS NUMERIC), "
          "CASE WHEN EXISTS (SELECT 1 FROM Items p WHERE p.Item_id = a.Asm_id AND p.Is_asm <> 0) THEN 1 ELSE 0 END, "
          "ex.Depth + 1 FROM ex JOIN Items_asm a ON a.Item_id = ex.Item_id WHERE ex.IsKit = 1 AND ex.Depth < 16) "
          "SELECT " + till + ", x.Store_id, x.Trans_type, x.Cashier_id, x.Trans_id, x.Row_id, x.Item_id, x.Batch_id, "
          "x.Exp_date, MAX(x.Kit_qty), "
          "ROUND(SUM(CASE WHEN x.Trans_type = 8 THEN x.Kit_qty * x.Per ELSE 0 END), 4), "
          "ROUND(SUM(CASE WHEN x.Trans_type = 8 THEN 0 ELSE x.Kit_qty * x.Per END), 4), "
          "ROUND(SUM(CASE WHEN x.Trans_type = 7 THEN COALESCE(l.Qty_in, 0) * x.Per ELSE 0 END), 4), 0 "
          "FROM ex x JOIN " + t + " l ON l.Store_id = x.Store_id AND l.Trans_type = x.Trans_type AND l.Trans_id = "
          "x.Trans_id AND l.Row_id = x.Row_id" + (t == "Trans_pos_b" ? " AND l.Cashier_id = x.Cashier_id" : "") +
          " WHERE x.IsKit = 0 AND x.Depth > 0 GROUP BY x.Store_id, x.Trans_type, x.Cashier_id, x.Trans_id, x.Row_id, "
          "x.Item_id, x.Batch_id, x.Exp_date";
      if (!Exec(sql)) return false;
    }
    return true;
  }

  // The kit lines recorded above, and those an earlier upgrade recorded with every part at
  // cost 0, get the cost the line was sold at: its price less its profit, for what its rows
  // moved (the quantity with any bonus), spread over the parts by what each costs at the
  // upgrade (its batch's cost in its base unit, else that unit's last cost); a
  // line whose sale says no cost (no profit kept, none above 0) and a booking's line, which
  // keeps no profit, give each part that cost at the upgrade. A return's line brings its
  // parts back at what they left its sold line at, as a return does now: each part at the
  // cost its sold line's rows of it hold (once they are costed here), else at its cost at the
  // upgrade. A line any of whose rows has a cost already was recorded as it moved, and keeps
  // those costs; its rows left at 0 get their part's cost at the upgrade.
  bool CostOldKitLines() {
    // A part's batch's cost in its base unit as a line of it would be costed: its purchase
    // price in that unit, else what it cost in the unit it was bought in (of its units bought,
    // the largest, then the lowest number) by the units' factors, else the unit's last cost.
    const auto partCost = [](const std::string& row) {
      const std::string batch = "p.Item_id = " + row + ".Item_id AND p.Batch_ID = " + row + ".Batch_id AND p.Exp_Date = " +
                                row + ".Exp_date AND p.Purch_Price > 0";
      return "COALESCE((SELECT MAX(p.Purch_Price) FROM Items_prices p JOIN Items i ON i.Item_id = p.Item_id AND "
             "i.Unit_id = p.Unit_id WHERE " + batch + "), (SELECT p.Purch_Price * COALESCE(NULLIF(b.Qty, 0), 1) / o.Qty "
             "FROM Items_prices p JOIN Items_units o ON o.Item_id = p.Item_id AND o.Unit_id = p.Unit_id JOIN Items i ON "
             "i.Item_id = p.Item_id LEFT JOIN Items_units b ON b.Item_id = i.Item_id AND b.Unit_id = i.Unit_id WHERE " +
             batch + " AND o.Qty > 0 ORDER BY o.Qty DESC, p.Unit_id LIMIT 1), (SELECT MAX(pu.Cost) FROM Items_units pu "
             "JOIN Items pj ON pj.Item_id = pu.Item_id AND pj.Unit_id = pu.Unit_id WHERE pu.Item_id = " + row +
             ".Item_id AND pu.Cost > 0), 0)";
    };
    static const char* kLines[][2] = {{"Trans_b", "0"}, {"Trans_pos_b", "1"}};
    for (const auto& [table, till] : kLines) {
      const std::string t = table;
      const bool pos = t == "Trans_pos_b";
      const std::string sameLine = [&](const std::string& a, const std::string& b) {
        return a + ".Till = " + b + ".Till AND " + a + ".Store_id = " + b + ".Store_id AND " + a + ".Trans_type = " +
               b + ".Trans_type AND " + a + ".Cashier_id = " + b + ".Cashier_id AND " + a + ".Trans_id = " + b +
               ".Trans_id AND " + a + ".Row_id = " + b + ".Row_id";
      }("r", "Trans_kit_parts");
      const std::string moved = "(COALESCE(r.Qty_out, 0) + COALESCE(r.Qty_in, 0))";
      // What the line's rows cost as it was sold: Qty at its net price less its profit, for
      // the kits its rows moved (Qty_out over Qty, in base units). The oldest versions'
      // invoices kept no margin: their profit was Qty x (Price - Cost - Disc_a) over a Cost
      // that was already the net price, which is Qty x Disc_a_2 (0 without a second discount)
      // whatever the line cost.
      const std::string sold =
          "(SELECT (l.Qty * (l.Price - COALESCE(l.Disc_a, 0)" + std::string(pos ? "" : " - COALESCE(l.Disc_a_2, 0)") +
          ") - l.Profit) * l.Qty_out * 1.0 / NULLIF(l.Qty * l.Unit_qty, 0) FROM " + t +
          " l WHERE l.Store_id = Trans_kit_parts.Store_id AND l.Trans_type = Trans_kit_parts.Trans_type AND "
          "l.Trans_id = Trans_kit_parts.Trans_id AND l.Row_id = Trans_kit_parts.Row_id" +
          (pos ? " AND l.Cashier_id = Trans_kit_parts.Cashier_id" : "") +
          " AND Trans_kit_parts.Trans_type = 7 AND l.Qty_out > 0 AND " +
          (pos ? std::string("l.Profit <> 0)") : std::string("ABS(l.Profit - l.Qty * COALESCE(l.Disc_a_2, 0)) >= 0.00005)"));
      const std::string weight = "(SELECT SUM(" + moved + " * " + partCost("r") + ") FROM Trans_kit_parts r WHERE " +
                                 sameLine + ")";
      const std::string quantity = "(SELECT SUM(" + moved + ") FROM Trans_kit_parts r WHERE " + sameLine + ")";
      // The lines to cost are marked first (-1, no cost), so that on SQLite, which updates
      // row by row, a line's first row costed does not hide its others.
      const std::string mark = std::string("UPDATE Trans_kit_parts SET Cost = -1 WHERE Till = ") + till +
                               " AND COALESCE(Cost, 0) = 0 AND NOT EXISTS (SELECT 1 FROM Trans_kit_parts r WHERE " +
                               sameLine + " AND COALESCE(r.Cost, 0) > 0)";
      const std::string cost =
          "UPDATE Trans_kit_parts SET Cost = ROUND(CAST(CASE "
          "WHEN " + sold + " > 0 AND " + weight + " > 0 THEN " + partCost("Trans_kit_parts") + " * " + sold + " / " +
          weight + " WHEN " + sold + " > 0 AND " + quantity + " > 0 THEN " + sold + " / " + quantity + " ELSE " +
          partCost("Trans_kit_parts") + " END AS NUMERIC), 4) WHERE Till = " + till +
          " AND Cost = -1 AND Trans_type <> 8";
      // A return's line names its sale by its header and the sold line by Return_id: what the
      // sold line's rows of the part cost, by their quantities.
      const std::string returned =
          "(SELECT SUM(s.Qty_out * s.Cost) / NULLIF(SUM(s.Qty_out), 0) FROM " +
          std::string(pos ? "Trans_pos_b l JOIN Trans_pos_a h ON h.Store_id = l.Store_id AND h.Trans_type = "
                            "l.Trans_type AND h.Trans_id = l.Trans_id AND h.Cashier_id = l.Cashier_id JOIN "
                            "Trans_kit_parts s ON s.Till = 1 AND s.Store_id = h.Rej_Store_id AND s.Cashier_id = "
                            "h.Rej_Cashier_id AND s.Trans_id = h.Rej_Trans_id"
                          : "Trans_b l JOIN Trans_a h ON h.Store_id = l.Store_id AND h.Trans_type = l.Trans_type AND "
                            "h.Trans_ID = l.Trans_id JOIN Trans_kit_parts s ON s.Till = 0 AND s.Store_id = "
                            "COALESCE(h.Sales_Store_id, h.Store_id) AND s.Cashier_id = 0 AND s.Trans_id = "
                            "h.Sales_Trans_ID") +
          " AND s.Trans_type = 7 AND s.Row_id = l.Return_id WHERE l.Store_id = Trans_kit_parts.Store_id AND "
          "l.Trans_type = 8 AND l.Trans_id = Trans_kit_parts.Trans_id AND l.Row_id = Trans_kit_parts.Row_id" +
          (pos ? " AND l.Cashier_id = Trans_kit_parts.Cashier_id" : "") +
          " AND s.Item_id = Trans_kit_parts.Item_id AND s.Cost > 0 AND s.Qty_out > 0)";
      const std::string costReturns = "UPDATE Trans_kit_parts SET Cost = ROUND(CAST(COALESCE(" + returned + ", " +
                                      partCost("Trans_kit_parts") + ") AS NUMERIC), 4) WHERE Till = " + till +
                                      " AND Cost = -1 AND Trans_type = 8";
      // A line part of whose rows has a cost and part 0 (an old line whose quantity was raised
      // after its parts were recorded at 0: the raise's rows were costed as they moved) keeps
      // the costed rows; each row left at 0 gets its part's cost at the upgrade, a return's the
      // cost its sold line's rows of the part hold (the sales first, so a return reads them).
      const std::string left = " WHERE Till = " + std::string(till) + " AND COALESCE(Cost, 0) = 0 AND Trans_type ";
      const std::string costLeft = "UPDATE Trans_kit_parts SET Cost = ROUND(CAST(" + partCost("Trans_kit_parts") +
                                   " AS NUMERIC), 4)" + left + "<> 8";
      const std::string costLeftReturns = "UPDATE Trans_kit_parts SET Cost = ROUND(CAST(COALESCE(" + returned + ", " +
                                          partCost("Trans_kit_parts") + ") AS NUMERIC), 4)" + left + "= 8";
      if (!Exec(mark) || !Exec(cost) || !Exec(costReturns) || !Exec(costLeft) || !Exec(costLeftReturns)) return false;
    }
    return true;
  }

  // The steps the layers above installed (SetUpgradeDataStep), in the order of their names.
  bool RunDataSteps() {
    std::map<std::string, UpgradeDataStep> steps;
    {
      std::lock_guard<std::mutex> lock(DataStepsMutex());
      steps = DataSteps();
    }
    for (const auto& [name, step] : steps) {
      std::string error;
      if (!step || step(conn_, error)) continue;
      error_ = name + ": " + (error.empty() ? conn_.lastError() : error);
      return false;
    }
    changed_ = changed_ || !steps.empty();
    return true;
  }

  bool DropChangeLogTriggers() {
    for (const auto& t : ChangeLogTables()) {
      if (!TableExists(t.table)) continue;
      for (const char* name : {t.deleteTrigger, t.insertTrigger, t.updateTrigger}) {
        std::string sql = std::string("DROP TRIGGER IF EXISTS ") + name;
        if (kind_ == db::Kind::Postgres) sql += std::string(" ON ") + t.table;
        if (!Exec(sql)) return false;
      }
    }
    return true;
  }

  // What the database needs, read without writing anything (no lock is taken) and without
  // reading any table's rows beyond Settings: a database of this version that holds
  // everything this version makes is left alone.
  Need Check(UpgradeResult& result) {
    const bool hasStoresUser = TableExists("Stores_user");
    version_ = ReadSettingText(conn_, kVersionSettingId, "");
    dataVersion_ = ReadDataVersion(conn_);
    result.fromVersion = version_;
    if (version_.empty()) return Need::Upgrade;
    const int cmp = IsWellFormedVersion(version_) ? CompareVersions(version_, kSchemaVersion) : -1;
    if (cmp > 0) {
      result.outcome = Outcome::Failure("إصدار البرنامج أقدم من إصدار قاعدة البيانات ، لايمكن الإستمرار.",
                                        "Program version older than database version, can't continue.");
      result.outcome.Append(std::string("(") + version_ + " > " + kSchemaVersion + ")");
      refused_ = true;
      return Need::Refused;
    }
    return hasStoresUser && cmp == 0 && Complete() ? Need::Nothing : Need::Upgrade;
  }

  // A database of this version made before its last additions (the cash journal's
  // columns and tables, the purchase-order link of invoice lines, the wider list indexes,
  // the change logs' typed literals, the line versions, the web orders' mail, the order
  // lines' offer discount and extra cost, the named-record checks, the values a stocktaking
  // line keeps) or whose rows have not been through this version's moves of data gets them
  // too; otherwise it is left alone.
  // Every question here is one of the catalogue or of Settings: none reads a big table.
  bool Complete() {
    return FieldExists("Vouchers", "Trans_time") && TableExists("VoucherTypes") && TableExists("Order_Mail") &&
           FieldExists("Trans_b", "Serial_id") && FieldExists("Trans_a", "Own_Extra_cost") &&
           FieldExists("Purchase_b", "Offer_disc") && FieldExists("Purchase_b", "Offer_extra") &&
           FieldExists("Trans_pos_a", "Own_Extra_cost") && ItemSearchIndexExists(conn_) &&
           DocumentListIndexStatements(conn_).empty() && ItemNameIndexStatements(conn_).empty() &&
           ChangeLogTriggersCurrent(conn_) && LineVersionsCurrent(conn_) && NamedRecordChecksCurrent(conn_) &&
           TableExists("Trans_kit_parts") && FieldExists("Items_Log", "Seq_Id") &&
           FieldExists("Items_Stock_Log", "Seq_Id") && FieldExists("Stock_b", "Count_cost") &&
           FieldExists("Stock_b", "Count_price") && dataVersion_ >= kDataVersion;
  }

  // Brings the database up to this version, inside the caller's unit. `step` hears how
  // many of the steps are done.
  bool Run(UpgradeResult& result, const std::function<void(int, int)>& step) {
    switch (Check(result)) {
      case Need::Nothing: return true;
      case Need::Refused: return false;
      case Need::Upgrade: break;
    }
    if (!TableExists("Stores_user") && !CreateTable("Stores_user")) return false;
    if (version_.empty()) {
      // No stamp: the settings reader's rule inserts the current version.
      if (!SaveSettingText(conn_, kVersionSettingId, "Version", kSchemaVersion)) return Fail();
      changed_ = true;
      return true;
    }
    if (CompareVersions(version_, kSchemaVersion) == 0 && Complete()) return true;
    const std::string& v = version_;
    // The upgrade's own moves of data are not item changes: the change logs are off
    // until the end, when they are made again as this version writes them.
    const std::function<bool()> steps[] = {
        [&] { return DropChangeLogTriggers() && DropNamedRecordChecks(); },
        [&] { return CompareVersions(v, "3.0.8") >= 0 || RebuildPhotoColumn(); },
        [&] { return AddChangeLogOrder(); },
        [&] { return AddMissingTablesAndColumns(); },
        [&] { return CompareVersions(v, "3.0.17") >= 0 || AddCashCreditCustomer(); },
        [&] { return RefreshLogsAndRoutines(); },
        [&] { return AddItemSearchIndex(); },
        [&] { return WidenDocumentListIndexes(); },
        [&] { return ReplaceItemNameIndexes(); },
        [&] { return dataVersion_ >= 1 || FillReturnsInvoiceKey(); },
        [&] { return dataVersion_ >= 1 || MakeBarcodesLatin(conn_, error_); },
        [&] { return dataVersion_ >= 2 || RecordOldKitLines(); },
        // Run again below 5: an upgrade to 3 or 4 left a part at 0 where its line's other rows
        // were costed as they moved; the costing touches only rows without a cost.
        [&] { return dataVersion_ >= 5 || CostOldKitLines(); },
        [&] { return RunDataSteps(); },
        [&] { return MakeNamedRecordChecks(); },
    };
    const int count = static_cast<int>(std::size(steps));
    if (step) step(0, count);
    for (int i = 0; i < count; ++i) {
      if (!steps[i]()) return false;
      if (step) step(i + 1, count);
    }
    if (!SaveSettingText(conn_, kVersionSettingId, "Version", kSchemaVersion) ||
        !SaveSettingText(conn_, kDataVersionSettingId, kDataVersionSettingName,
                         std::to_string(std::max(dataVersion_, kDataVersion))))
      return Fail();
    changed_ = true;
    return true;
  }

  bool Fail() {
    error_ = conn_.lastError();
    return false;
  }

  const std::string& error() const { return error_; }
  bool changed() const { return changed_; }
  bool refused() const { return refused_; }

 private:
  db::Connection& conn_;
  db::Kind kind_;
  std::set<std::string> tables_;
  bool tablesLoaded_ = false;
  bool changed_ = false;
  bool refused_ = false;
  std::string error_;
  std::string version_;  // as the database holds it
  int dataVersion_ = 0;   // likewise
};

}  // namespace

void SetUpgradeDataStep(const std::string& name, UpgradeDataStep step) {
  std::lock_guard<std::mutex> lock(DataStepsMutex());
  if (step) DataSteps()[name] = std::move(step);
  else DataSteps().erase(name);
}

bool UpgradeTableExists(db::Connection& conn, std::string_view table) {
  for (const auto& t : conn.tables())
    if (db::AsciiLower(t) == db::AsciiLower(table)) return true;
  return false;
}

bool UpgradeFieldExists(db::Connection& conn, std::string_view table, std::string_view field) {
  for (const auto& c : conn.columns(table))
    if (db::AsciiLower(c.name) == db::AsciiLower(field)) return true;
  return false;
}

UpgradeResult RunSchemaUpgrade(db::Connection& conn, const UpgradeWatch& watch) {
  UpgradeResult result;
  if (!conn.isOpen()) return result;

  // Most sessions open a database that is up to date: they find it so by reading, under
  // the caller's answer limit, and take no lock (a long import's writes keep going).
  {
    Upgrader look(conn);
    switch (look.Check(result)) {
      case Upgrader::Need::Nothing: return result;
      case Upgrader::Need::Refused: return result;
      case Upgrader::Need::Upgrade: break;
    }
  }

  // One session of the process upgrades; the others wait for it, told why, and then find
  // the work done.
  std::unique_lock<std::timed_mutex> lock(UpgradeMutex(), std::try_to_lock);
  if (!lock.owns_lock()) {
    if (watch.waiting) watch.waiting();
    if (!lock.try_lock_for(db::LongWorkAnswerLimit())) {
      result.outcome = Outcome::Failure("جارٍ تحديث قاعدة البيانات من جلسة أخرى. أعد المحاولة بعد قليل.",
                                        "The database is being upgraded by another session. Try again in a moment.");
      return result;
    }
  }
  // The upgrade rightly runs long on a large database (an index over millions of lines).
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());

  // Inside a caller's unit of work the upgrade is a savepoint of it; otherwise a unit of
  // its own.
  const bool nested = conn.inUnitOfWork();
  const bool begun = nested ? conn.BeginTrans() : conn.beginUnit();
  if (!begun || !conn.lockNextKey("Settings", "Setting_value")) {
    result.outcome = NotUpgraded(conn.lastError());
    if (begun) nested ? conn.RollbackTrans() : conn.rollback();
    return result;
  }

  Upgrader up(conn);
  const bool ok = up.Run(result, watch.progress);
  if (ok) {
    const bool committed = nested ? conn.CommitTrans() : conn.commit();
    if (committed) {
      result.changed = up.changed();
      return result;
    }
    result.outcome = NotUpgraded(conn.lastError());
    return result;
  }
  nested ? conn.RollbackTrans() : conn.rollback();
  if (!up.refused()) result.outcome = NotUpgraded(up.error());
  return result;
}

}  // namespace schema
