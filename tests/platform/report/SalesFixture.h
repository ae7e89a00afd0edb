/*
 * Gives report tests one template and the data to print with it. The two halves meet by name: the
 * template's bands ask for datasets db1 and db2 and spell out their fields, and SalesData holds
 * row sources under those names, so a dataset or field is renamed in both places. SalesTemplate()
 * parses the XML again on each call and returns its own copy, so a test may edit its template
 * freely.
 */
#pragma once
// Invoices (db1) with their lines (db2), grouped by store: the shape of most lists
// and document prints. Store "Main" holds invoices 1-3 (net 10 + 20 + 30), the
// Arabic store "فرع الشمال" invoices 4-5 (net 40 + 45): 145 in all.
#include <memory>
#include <string>

#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/report/TemplateXml.h"

namespace report_test {

// MD walks db1, and DD shows the db2 rows whose Trans_id matches the current invoice. GF is tied
// to GH by its master attribute, and the totals name the band whose rows they add up. With
// SalesData, store Main totals 60.00 over 3 invoices and the other store 85.00 over 2. The quotes
// in the condition are written as entities because they stand inside an attribute; in element text
// they can stay plain.
inline const char* kSalesTemplate = R"(<?xml version="1.0" encoding="UTF-8"?>
<Report name="sales">
  <Page paper="A4" width="210" height="297" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <Variables><Variable name="FirmName" value="'صيدلية النور'"/></Variables>
  <Bands>
    <Band kind="ReportTitle" name="Title" height="12">
      <Text name="firm" width="190" height="10" size="14" bold="1" hAlign="center">[FirmName]</Text>
    </Band>
    <Band kind="PageHeader" name="PH" height="8">
      <Text name="heading" width="190" height="6">Sales by store</Text>
    </Band>
    <Band kind="ColumnHeader" name="CH" height="7">
      <Text name="hInv" width="30" height="6" border="b">Invoice</Text>
      <Text name="hCust" left="30" width="100" height="6" border="b">Customer</Text>
      <Text name="hNet" left="130" width="40" height="6" border="b" hAlign="right">Net</Text>
    </Band>
    <Band kind="GroupHeader" name="GH" height="8" condition="db1.&quot;Store&quot;">
      <Text name="store" width="190" height="7" bold="1">Store: [db1."Store"]</Text>
    </Band>
    <Band kind="MasterData" name="MD" dataset="db1" height="7">
      <Text name="inv" width="30" height="6">Inv [db1."Trans_id"]</Text>
      <Text name="cust" left="30" width="100" height="6">[db1."Customer"]</Text>
      <Text name="net" left="130" width="40" height="6" hAlign="right">[db1."Net"]</Text>
    </Band>
    <Band kind="DetailData" name="DD" dataset="db2" master="MD" masterFields="Trans_id" detailFields="Trans_id" height="6">
      <Text name="item" left="35" width="60" height="5" size="8">[db2."Item"]</Text>
      <Text name="qty" left="95" width="20" height="5" size="8">[db2."Qty"] x [db2."Price"]</Text>
    </Band>
    <Band kind="GroupFooter" name="GF" master="GH" height="8">
      <Text name="storeTotal" width="190" height="7">Store total [FORMATNUMBER('0.00', SUM(db1."Net", MD))] invoices [COUNT(MD)]</Text>
    </Band>
    <Band kind="ReportSummary" name="Sum" height="10">
      <Text name="grand" width="190" height="8">Grand total [FORMATNUMBER('0.00', SUM(db1."Net", MD))] lines [SUM(db2."Qty" * db2."Price", DD)]</Text>
    </Band>
    <Band kind="PageFooter" name="PF" height="8">
      <Text name="pageNo" width="190" height="6" hAlign="center">Page [Page#] of [TotalPages#]</Text>
    </Band>
  </Bands>
</Report>
)";

// Each invoice's Net equals the sum of Qty * Price over its lines, so both grand totals come to
// 145. Keep that when editing rows: invoice 4 is 8 x 5 = 40.
struct SalesData {
  report::MemoryRowSource invoices{"db1",
                                   {{"Trans_id", report::FieldType::Number},
                                    {"Store"},
                                    {"Customer"},
                                    {"Net", report::FieldType::Number}}};
  report::MemoryRowSource lines{"db2",
                                {{"Trans_id", report::FieldType::Number},
                                 {"Item"},
                                 {"Qty", report::FieldType::Number},
                                 {"Price", report::FieldType::Number}}};
  SalesData() {
    // Cells are passed as text in the order of the fields declared above, numbers included.
    invoices.addRow({"1", "Main", "محمد أحمد", "10"});
    invoices.addRow({"2", "Main", "Cash customer", "20"});
    invoices.addRow({"3", "Main", "شركة الدواء 2", "30"});
    invoices.addRow({"4", "فرع الشمال", "Ali", "40"});
    invoices.addRow({"5", "فرع الشمال", "Omar", "45"});
    lines.addRow({"1", "Aspirin", "2", "5"});
    lines.addRow({"2", "باراسيتامول", "4", "5"});
    lines.addRow({"3", "Vitamin C", "1", "30"});
    lines.addRow({"4", "Bandage", "8", "5"});
    lines.addRow({"5", "Syrup", "3", "15"});
    // Its product is 0, so it adds a printed line but leaves the sums unchanged.
    lines.addRow({"1", "Cotton", "0", "1"});  // a second line of invoice 1, out of order
  }
};

inline report::Template SalesTemplate() {
  report::TemplateLoad t = report::ParseTemplateXml(kSalesTemplate);
  // Stops with the parser's message, so that an empty value is not dereferenced below.
  if (!t.value) throw std::runtime_error(t.error.en);
  return *t.value;
}

}  // namespace report_test
