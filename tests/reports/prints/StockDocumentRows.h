#pragma once
// Stock documents the stock prints are tested on, added to the report fixture of an
// engine once per test program: adjustment 25 made by stocktaking 7 of store 1 and
// adjustment 26 typed by hand (cancelled); transfer 28 from store 1 to store 4 whose second
// line moved nothing; the lines of stocktaking 7.
#include <gtest/gtest.h>

#include "reports/kit/ReportKit.h"

namespace stockprints {

inline void AddStockDocuments(reportkit::Engine e) {
  static bool added[2] = {false, false};
  settingstest::EngineDb* fixture = reportkit::FixtureDb(e);
  const int i = e == reportkit::Engine::Sqlite ? 0 : 1;
  if (!fixture || added[i]) return;
  added[i] = true;
  const char* rows[] = {
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, User_id, Remarks, Deleted, Posted) "
      "VALUES (1, 3, 25, 20240305, 2, 'March count', 0, 0), (1, 3, 26, 20240306, 3, 'Broken box', 1, 0)",
      "INSERT INTO Stock_a (Store_id, Trans_id, V_Store_id, V_Trans_type, Trans_date, V_Serial_id, Posted, User_id) "
      "VALUES (1, 7, 1, 3, 20240305, 25, 1, 2)",
      "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, "
      "Unit_qty, Qty, Qty_in, Qty_out, Cost, Price, Deleted) VALUES "
      "(1, 3, 25, 1, 'P500', 3, 20240305, 20261130, 1, 1, 2, 2, 0, 7.25, 9.5, 0), "
      "(1, 3, 25, 2, 'AMX250', 7, 20240305, 20250630, 1, 1, 3, 0, 3, 20.5, 30, 0), "
      "(1, 3, 26, 1, 'VITC', 0, 20240306, 0, 1, 1, 1, 0, 1, 1, 2, 1)",
      "INSERT INTO Trans_a (Store_id, Trans_type, Trans_ID, Trans_date, TStore_id, User_id, Remarks, Deleted, Posted) "
      "VALUES (1, 4, 28, 20240307, 4, 3, 'To the north', 0, 0)",
      "INSERT INTO Trans_b (Store_id, Trans_type, Trans_id, Row_id, Item_id, Batch_id, Trans_date, Exp_date, Unit_id, "
      "Unit_qty, Qty, Qty_out, Cost, Price, Deleted) VALUES "
      "(1, 4, 28, 1, 'P500', 3, 20240307, 20261130, 2, 10, 2, 20, 7.25, 9.5, 0), "
      "(1, 4, 28, 2, 'AMX250', 7, 20240307, 20250630, 1, 1, 1, 0, 100, 200, 0)",
      "INSERT INTO Stock_b (Store_id, Trans_id, Item_id, Batch_id, Exp_date, Unit_id, Unit_qty, Qty, Qty_Stock, "
      "Difference, cost, Price) VALUES (1, 7, 'P500', 3, 20261130, 1, 1, 2, 4, 2, 7.25, 9.5), "
      "(1, 7, 'P500', 5, 20271031, 1, 1, 6, 5, -1, 7.25, 9.5), (1, 7, 'AMX250', 7, 20250630, 2, 1, 3, 3, 0, 20.5, 30)",
  };
  for (const char* sql : rows) {
    const auto r = fixture->conn().exec(sql);
    EXPECT_TRUE(r.ok) << r.error << "\n" << sql;
  }
  EXPECT_TRUE(fixture->conn().commit()) << fixture->conn().lastError();
}

}  // namespace stockprints
