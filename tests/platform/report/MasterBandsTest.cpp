/*
 * Checks a report with two independent master bands, invoices and payments, where the payments
 * carry a detail band of cheques. Each test parses the template above, or an edited copy of it,
 * registers the three in-memory sources of one fixture and then either prepares the pages or
 * exports a PDF. Prepared pages let a test compare texts and objects exactly, while the PDF test
 * looks for positions in the text read back from the file.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ReportTestSupport.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/report/TemplateXml.h"

namespace report {
namespace {

using report_test::PdfText;
using report_test::TempDir;

// A statement: the invoices grouped by month, then the payments with the cheques
// of each, then totals of both.
const char* kStatement = R"(<Report name="statement">
  <Page paper="A4" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <Bands>
    <Band kind="ReportTitle" name="Title" height="8"><Text name="title" width="190" height="8">Customer statement</Text></Band>
    <Band kind="GroupHeader" name="GMonth" height="6" condition="inv.&quot;Month&quot;">
      <Text name="month" width="190" height="6">Month [inv."Month"]</Text></Band>
    <Band kind="MasterData" name="Invoices" dataset="inv" height="6">
      <Text name="inv" width="190" height="6">Invoice [inv."No"] [inv."Amount"]</Text></Band>
    <Band kind="GroupFooter" name="FMonth" height="6">
      <Text name="monthTotal" width="190" height="6">Month total [SUM(inv."Amount")]</Text></Band>
    <Band kind="GroupHeader" name="GKind" height="6" condition="pay.&quot;Kind&quot;">
      <Text name="kind" width="190" height="6">Paid by [pay."Kind"]</Text></Band>
    <Band kind="MasterData" name="Payments" dataset="pay" height="6">
      <Text name="pay" width="190" height="6">Payment [pay."No"] [pay."Amount"]</Text></Band>
    <Band kind="DetailData" name="Cheques" dataset="chq" masterFields="No" detailFields="PayNo" height="6">
      <Text name="chq" left="10" width="180" height="6">Cheque [chq."Cheque"]</Text></Band>
    <Band kind="GroupFooter" name="FKind" height="6">
      <Text name="kindTotal" width="190" height="6">Kind total [SUM(pay."Amount")] of [COUNT(Payments)]</Text></Band>
    <Band kind="ReportSummary" name="Sum" height="6">
      <Text name="sum" width="190" height="6">Invoiced [SUM(inv."Amount", Invoices)] paid [SUM(pay."Amount", Payments)]</Text></Band>
  </Bands></Report>)";

// Rows chosen so that each total differs: months give 30 and 40, payment kinds 5 and 40, and the
// whole report 70 invoiced against 45 paid. A sum that runs over the wrong group or band therefore
// shows up as a wrong number.
struct StatementData {
  MemoryRowSource inv{"inv", {{"Month"}, {"No"}, {"Amount", FieldType::Number}}};
  MemoryRowSource pay{"pay", {{"Kind"}, {"No"}, {"Amount", FieldType::Number}}};
  MemoryRowSource chq{"chq", {{"PayNo"}, {"Cheque"}}};
  StatementData() {
    inv.addRow({"01", "I1", "10"});
    inv.addRow({"01", "I2", "20"});
    inv.addRow({"02", "I3", "40"});
    pay.addRow({"Cash", "P1", "5"});
    pay.addRow({"Cheque", "P2", "25"});
    pay.addRow({"Cheque", "P3", "15"});
    // The cheques of P2 are split by the one of P3, so matching PayNo to the payment's No has to
    // pick C-771 and C-773 out of the whole list, not just a run of neighbouring rows.
    chq.addRow({"P2", "C-771"});
    chq.addRow({"P3", "C-772"});
    chq.addRow({"P2", "C-773"});
  }
};

TEST(ReportMasterBands, EveryMasterBandPrintsInOrderWithItsGroupsAndDetails) {
  StatementData data;
  TemplateLoad load = ParseTemplateXml(kStatement);
  ASSERT_TRUE(load.value) << load.error.en;
  Report r(std::move(*load.value));
  r.addDataset(data.inv);
  r.addDataset(data.pay);
  r.addDataset(data.chq);
  ASSERT_TRUE(r.prepare());
  // The message is evaluated only when the check fails, so an empty list is never indexed here.
  EXPECT_TRUE(r.problems().empty()) << r.problems()[0].en;
  std::vector<std::string> texts;
  for (const PreparedPage& p : r.prepared().pages)
    for (const PreparedItem& i : p.items) texts.push_back(i.text);
  // Kind total shows both aggregates restarting per group: Cheque has 25 + 15 = 40 over 2
  // payments, and its three cheque rows do not raise the count.
  const std::vector<std::string> expected{
      "Customer statement",
      "Month 01", "Invoice I1 10", "Invoice I2 20", "Month total 30",
      "Month 02", "Invoice I3 40", "Month total 40",
      "Paid by Cash", "Payment P1 5", "Kind total 5 of 1",
      "Paid by Cheque", "Payment P2 25", "Cheque C-771", "Cheque C-773", "Payment P3 15", "Cheque C-772",
      "Kind total 40 of 2",
      "Invoiced 70 paid 45"};
  EXPECT_EQ(texts, expected);
}

TEST(ReportMasterBands, SecondMasterBandReachesThePdf) {
  TempDir dir;
  StatementData data;
  Report r(*ParseTemplateXml(kStatement).value);
  r.addDataset(data.inv);
  r.addDataset(data.pay);
  r.addDataset(data.chq);
  std::string pdf = dir.file("statement.pdf");
  ASSERT_TRUE(r.exportPdf(pdf));
  std::string text = PdfText(pdf);
  size_t lastInvoice = text.find("Invoice I3 40"), firstPayment = text.find("Payment P1 5");
  // Both finds must succeed before the order is compared: npos is the largest size_t, so a missing
  // payment would otherwise pass as coming later.
  ASSERT_NE(lastInvoice, std::string::npos) << text;
  ASSERT_NE(firstPayment, std::string::npos) << text;
  EXPECT_LT(lastInvoice, firstPayment);
  EXPECT_LT(text.find("Cheque C-773"), text.find("Payment P3 15"));
  EXPECT_NE(text.find("Invoiced 70 paid 45"), std::string::npos);
}

TEST(ReportMasterBands, DetailNamingAnUnknownMasterIsReported) {
  std::string xml = kStatement;
  // 14 is the length of name="Cheques", so the attribute is put back whole with a master that no
  // band is called.
  xml.replace(xml.find("name=\"Cheques\""), 14, "name=\"Cheques\" master=\"Nowhere\"");
  StatementData data;
  Report r(*ParseTemplateXml(xml).value);
  r.addDataset(data.inv);
  r.addDataset(data.pay);
  r.addDataset(data.chq);
  // The bad link does not fail the preparation; it is recorded as a problem that names the band.
  ASSERT_TRUE(r.prepare());
  ASSERT_FALSE(r.problems().empty());
  EXPECT_NE(r.problems()[0].en.find("Cheques"), std::string::npos);
  // This compares the name of the text object, chq, not that of its band, Cheques: no cheque may
  // print under any payment.
  for (const PreparedPage& p : r.prepared().pages)
    for (const PreparedItem& i : p.items) EXPECT_NE(i.object->name, "chq");
}

}  // namespace
}  // namespace report
