// Rendering speed of the report engine: list reports of 1,000 and 5,000 rows with
// Arabic and English columns (also with name columns that stretch), and a one-page
// invoice, each filled and written to PDF; and one word of 10,000 to 100,000 letters in a
// wrapping box (a card whose address has no space), whose time grows with its length.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/report/TemplateXml.h"

namespace {

// Measures filling report templates from in-memory rows and exporting them to PDF. Each benchmark
// builds its rows, parses an XML template, attaches the rows to a new Report by dataset name and
// exports to a file in the temp directory, which it removes at the end. The list runs share one
// template and one row generator and differ in row count, row height and stretching. The invoice
// joins a header row with detail lines, and the last benchmark feeds a single unbroken word to a
// stretching box. Dataset and field names in the rows must match those in the template
// expressions.
const char* kListTemplate = R"(<Report name="list">
  <Page paper="A4" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <Variables><Variable name="FirmName" value="'صيدلية النور'"/></Variables>
  <Bands>
    <Band kind="ReportTitle" name="Title" height="12"><Text name="t" width="190" height="10" size="14" bold="1" hAlign="center">[FirmName]</Text></Band>
    <Band kind="PageHeader" name="PH" height="7">
      <Text name="h1" width="25" height="6" border="b">Item no.</Text>
      <Text name="h2" left="25" width="65" height="6" border="b" hAlign="right">اسم الصنف</Text>
      <Text name="h3" left="90" width="60" height="6" border="b">Item name</Text>
      <Text name="h4" left="150" width="40" height="6" border="b" hAlign="right">Price</Text>
    </Band>
    <Band kind="GroupHeader" name="GH" height="7" condition="db.&quot;Group&quot;"><Text name="g" width="190" height="6" bold="1">[db."Group"]</Text></Band>
    <Band kind="MasterData" name="MD" dataset="db" height="%ROW%">
      <Text name="c1" width="25" height="%ROW%">[db."Item_id"]</Text>
      <Text name="c2" left="25" width="65" height="%ROW%" hAlign="right">[db."Name_a"]</Text>
      <Text name="c3" left="90" width="60" height="%ROW%">[db."Name_e"]</Text>
      <Text name="c4" left="150" width="40" height="%ROW%" hAlign="right">[FORMATNUMBER('#,##0.00', db."Price")]</Text>
    </Band>
    <Band kind="GroupFooter" name="GF" height="7"><Text name="gt" width="190" height="6" hAlign="right">[FORMATNUMBER('#,##0.00', SUM(db."Price", MD))]</Text></Band>
    <Band kind="ReportSummary" name="Sum" height="8"><Text name="s" width="190" height="7">Total [COUNT(MD)] items, [FORMATNUMBER('#,##0.00', SUM(db."Price", MD))]</Text></Band>
    <Band kind="PageFooter" name="PF" height="6"><Text name="p" width="190" height="5" hAlign="center">صفحة [Page#] من [TotalPages#]</Text></Band>
  </Bands></Report>)";

// Turns the list text into a template: every %ROW% becomes rowHeight, then the XML is parsed. The
// mark stands in the MasterData band and in its four boxes, so the band and its boxes keep one
// height. The replacing loop searches from the start each time and ends when no mark is left, so
// rowHeight must not contain the mark itself.
report::Template ListTemplate(const char* rowHeight, bool stretch = false) {
  std::string xml = kListTemplate;
  for (size_t p; (p = xml.find("%ROW%")) != std::string::npos;) xml.replace(p, 5, rowHeight);
  report::Template t = *report::ParseTemplateXml(xml).value;
  // The name columns grow their row when a name needs more than one line.
  if (stretch)
    for (const char* name : {"c2", "c3"}) t.findObject(name)->stretch = true;
  return t;
}

// Rows of one group must be adjacent, because the group header's condition is the Group field.
// Integer division by 200 gives that: rows 0 to 199 fall in group 0 and row 200 opens group 1, so
// 1,000 rows make 5 groups and 5,000 make 25. Prices repeat every 97 rows; row 100 costs 3.25.
report::MemoryRowSource Items(int rows) {
  report::MemoryRowSource db("db", {{"Group"}, {"Item_id"}, {"Name_a"}, {"Name_e"}, {"Price", report::FieldType::Number}});
  for (int i = 0; i < rows; ++i)
    db.addRow({"مجموعة " + std::to_string(i / 200), std::to_string(100000 + i), "باراسيتامول ٥٠٠ ملغ أقراص " + std::to_string(i),
               "Paracetamol 500 mg tablets " + std::to_string(i), std::to_string(i % 97) + ".25"});
  return db;
}

// The rows are built once, outside the timed loop, and serve every iteration. The template is
// substituted and parsed again inside the loop, so that work is part of the measured time, unlike
// in the invoice benchmark.
void RenderList(benchmark::State& state, int rows, const char* rowHeight, bool stretch = false) {
  report::MemoryRowSource db = Items(rows);
  std::string pdf = (std::filesystem::temp_directory_path() / "kestrum-report-bench.pdf").string();
  int pages = 0;
  for (auto _ : state) {
    report::Report r(ListTemplate(rowHeight, stretch));
    r.addDataset(db);
    if (!r.exportPdf(pdf)) state.SkipWithError("export failed");
    // Overwritten on each pass, so the counter shows the last export's page count; the rows and
    // the template are the same every time.
    pages = r.pageCount();
  }
  state.counters["pages"] = pages;
  std::filesystem::remove(pdf);
}

void BM_List1000Rows(benchmark::State& state) { RenderList(state, 1000, "6.5"); }
void BM_List5000Rows(benchmark::State& state) { RenderList(state, 5000, "5.2"); }
// Same rows and row height as the plain 5,000-row run, so the difference between the two is the
// cost of letting the name boxes stretch.
void BM_List5000RowsStretching(benchmark::State& state) { RenderList(state, 5000, "5.2", true); }

// The MasterData band has height 0: it prints nothing itself and only drives the DetailData lines,
// while the title band reads the header fields from db1. The total sums Qty times Price over the
// band named DD, so that name is part of the expression.
const char* kInvoiceTemplate = R"(<Report name="422">
  <Page paper="A4" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
  <Variables><Variable name="FirmName" value="'صيدلية النور'"/><Variable name="Address" value="'شارع الملك فهد، الرياض'"/></Variables>
  <Bands>
    <Band kind="ReportTitle" name="Title" height="40">
      <Text name="firm" width="190" height="10" size="16" bold="1" hAlign="center">[FirmName]</Text>
      <Text name="addr" top="10" width="190" height="7" hAlign="center">[Address]</Text>
      <Text name="title" top="18" width="190" height="9" size="14" bold="1" hAlign="center">فاتورة مبيعــات / Sales invoice</Text>
      <Text name="no" top="28" width="90" height="6">No. [db1."Trans_id"]   [FORMATDATE('dd/mm/yyyy', db1."Trans_date")]</Text>
      <Text name="cust" left="100" top="28" width="90" height="6" hAlign="right">العميل: [db1."Customer"]</Text>
      <Barcode name="bar" type="Code39" left="0" top="34" width="50" height="6">[db1."Trans_id"]</Barcode>
    </Band>
    <Band kind="ColumnHeader" name="CH" height="7">
      <Text name="h1" width="90" height="7" border="ltrb" fill="#E6E6E6" hAlign="right">الصنف</Text>
      <Text name="h2" left="90" width="30" height="7" border="ltrb" fill="#E6E6E6">الكمية</Text>
      <Text name="h3" left="120" width="30" height="7" border="ltrb" fill="#E6E6E6">السعر</Text>
      <Text name="h4" left="150" width="40" height="7" border="ltrb" fill="#E6E6E6">الاجمالي</Text>
    </Band>
    <Band kind="MasterData" name="MD" dataset="db1" height="0"/>
    <Band kind="DetailData" name="DD" dataset="db2" height="6">
      <Text name="i" width="90" height="6" border="ltrb" hAlign="right">[db2."Item"]</Text>
      <Text name="q" left="90" width="30" height="6" border="ltrb">[db2."Qty"]</Text>
      <Text name="p" left="120" width="30" height="6" border="ltrb">[FORMATNUMBER('0.00', db2."Price")]</Text>
      <Text name="t" left="150" width="40" height="6" border="ltrb">[FORMATNUMBER('0.00', db2."Qty" * db2."Price")]</Text>
    </Band>
    <Band kind="ReportSummary" name="Sum" height="20">
      <Text name="total" left="100" width="90" height="7" bold="1" hAlign="right">الاجمالي: [FORMATNUMBER('#,##0.00', SUM(db2."Qty" * db2."Price", DD))]</Text>
      <CheckBox name="paid" top="8" width="5" height="5">db1."Paid" = 1</CheckBox>
    </Band>
  </Bands></Report>)";

// One header row and 25 lines. The bands take 40 + 7 + 25 * 6 + 20 = 217 of the 277 left on A4
// between the margins, so the invoice stays on one page; many more lines would break that.
void BM_OnePageInvoice(benchmark::State& state) {
  report::MemoryRowSource head("db1", {{"Trans_id"}, {"Trans_date", report::FieldType::Number}, {"Customer"}, {"Paid", report::FieldType::Number}});
  head.addRow({"10234", "20261212", "محمد أحمد", "1"});
  report::MemoryRowSource lines("db2", {{"Item"}, {"Qty", report::FieldType::Number}, {"Price", report::FieldType::Number}});
  // Quantities cycle through 1, 2, 3, 4. Six full cycles give 60 and the last line adds 1, so the
  // printed total is 61 * 12.75 = 777.75.
  for (int i = 0; i < 25; ++i) lines.addRow({"أموكسيسيلين ٢٥٠ Amoxicillin " + std::to_string(i), std::to_string(1 + i % 4), "12.75"});
  // Parsed before the loop, so the timing covers building the Report, filling it and writing the
  // PDF, but not reading the XML.
  report::Template t = *report::ParseTemplateXml(kInvoiceTemplate).value;
  std::string pdf = (std::filesystem::temp_directory_path() / "kestrum-report-bench-invoice.pdf").string();
  int pages = 0;
  for (auto _ : state) {
    report::Report r(t);
    r.addDataset(head);
    r.addDataset(lines);
    if (!r.exportPdf(pdf)) state.SkipWithError("export failed");
    pages = r.pageCount();
  }
  state.counters["pages"] = pages;
  std::filesystem::remove(pdf);
}

}  // namespace

// One word of state.range(0) letters in a wrapping, stretching box.
void BM_LongWord(benchmark::State& state) {
  // The box is 90 wide and has stretch set in the XML, so a word without spaces has to be broken
  // inside itself and the box grows downwards.
  const std::string xml = R"(<Report name="card"><Page paper="A4" marginLeft="10" marginTop="10" marginRight="10" marginBottom="10"/>
    <Bands><Band kind="MasterData" name="MD" dataset="db" height="6"><Text name="a" width="90" height="5" stretch="1">[db."Address"]</Text></Band></Bands></Report>)";
  std::string pdf = (std::filesystem::temp_directory_path() / "kestrum-report-bench-word.pdf").string();
  for (auto _ : state) {
    report::MemoryRowSource db("db", {{"Address"}});
    // The parentheses matter: they pick the constructor taking a count and a letter, where braces
    // would make a list of characters.
    db.addRow({std::string(static_cast<std::size_t>(state.range(0)), 'x')});
    // The row source, the parsing and the Report are all made anew inside the loop and so are
    // timed with the export.
    report::Report r(*report::ParseTemplateXml(xml).value);
    r.addDataset(db);
    if (!r.exportPdf(pdf)) state.SkipWithError("the card did not print");
  }
  state.counters["letters"] = static_cast<double>(state.range(0));
  std::remove(pdf.c_str());
}

BENCHMARK(BM_List1000Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List5000Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List5000RowsStretching)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePageInvoice)->Unit(benchmark::kMillisecond);
// The second run has ten times the letters of the first, so a time well over ten times longer
// means the cost grows faster than the word's length.
BENCHMARK(BM_LongWord)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
