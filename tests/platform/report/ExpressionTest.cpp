/*
 * Tests the expression language at two levels. Most cases go through Eval, which parses a text
 * with bracketed expressions and evaluates its parts against FixedContext, a single made-up row
 * with a few variables. Parse errors are checked on the parser alone. Aggregates and page numbers
 * depend on rows and pages, so the last test loads a small template, prepares a real report and
 * compares the printed texts.
 */
#include <gtest/gtest.h>

#include <map>

#include "platform/report/Expression.h"
#include "platform/report/MemoryRowSource.h"
#include "platform/report/Report.h"
#include "platform/report/TemplateXml.h"

namespace report {
namespace {

// Fields and variables of one fixed row, without any layout.
class FixedContext : public EvalContext {
 public:
  // Keys are in upper case because field() converts both names before it looks them up. Numbers
  // are stored in ten-thousandths, so 125000 stands for 12.5.
  std::map<std::string, Value> fields{
      {"DB1.NAME", Value::string("Aspirin")},
      {"DB1.QTY", Value::number(30000)},        // 3
      {"DB1.PRICE", Value::number(125000)},     // 12.5
      {"DB1.CODE", Value::string("00123")},
      {"DB1.TRANS_DATE", Value::date(20260305)},
      {"DB1.EMPTY", Value::null()},
  };
  // The values are expressions, not plain texts: a literal needs its own quotes inside the string,
  // and RATE is worked out from a field as 12.5 * 2 = 25.
  std::map<std::string, std::string> variables{{"FIRMNAME", "'Kestrum Pharmacy'"}, {"RATE", "db1.\"Price\" * 2"}};
  std::vector<std::string> missing;

  // The cast to unsigned char is required, since std::toupper is undefined for negative values and
  // the bytes of non-ASCII text can be negative as plain char.
  static std::string Upper(std::string_view s) {
    std::string r(s);
    for (char& c : r) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return r;
  }
  // The found flag tells an unknown field from a known one without a value: EMPTY gives null with
  // found set, while a name not in the map gives null, clears found and is noted in missing.
  Value field(std::string_view ds, std::string_view f, bool& found) override {
    auto it = fields.find(Upper(ds) + "." + Upper(f));
    found = it != fields.end();
    if (!found) missing.push_back(std::string(f));
    return found ? it->second : Value::null();
  }
  // Parses the stored expression on each read and evaluates it in this same context, which is how
  // a variable can refer to fields.
  Value variable(std::string_view name, bool& found) override {
    auto it = variables.find(Upper(name));
    found = it != variables.end();
    if (!found) return Value::null();
    ExpressionParse p = ParseExpression(it->second);
    return Evaluate(p.value, *this);
  }
  Value aggregate(std::string_view, const ExprNode*, std::string_view) override { return Value::null(); }
};

// Uses EXPECT because a fatal ASSERT can't be used in a function that returns a value. After a
// parse error the evaluation still runs, and the failure is already recorded.
std::string Eval(const std::string& text, FixedContext& ctx) {
  TextParse p = ParseText(text);
  EXPECT_TRUE(p.ok()) << text << ": " << p.error.en;
  return EvaluateText(p.parts, ctx);
}

TEST(ReportExpression, EvaluatesFieldsVariablesAndFunctions) {
  // Some results worth knowing before changing the evaluator: 1 / 3 keeps four decimals, halves
  // round away from zero (2.5 to 3, -0.005 to -0.01), the text '00123' equals the number 123, and
  // COPY and LENGTH count letters rather than bytes, so the Arabic word of six letters gives 6.
  struct Case {
    const char* text;
    const char* expected;
  } cases[] = {
      {"Item: [db1.\"Name\"]", "Item: Aspirin"},
      {"[DB1.\"name\"]", "Aspirin"},  // names are case-insensitive
      {"[<db1.\"Name\">]", "Aspirin"},
      {"[db1.\"Code\"]", "00123"},  // a text field keeps its leading zeros
      {"[db1.\"Qty\" * db1.\"Price\"]", "37.5"},
      {"[db1.\"Qty\" + 1 - 0.25]", "3.75"},
      {"[10 / 4]", "2.5"},
      {"[1 / 3]", "0.3333"},
      {"[5 / 0]", ""},  // no value rather than a wrong one
      {"[-db1.\"Price\"]", "-12.5"},
      {"[(1 + 2) * 3]", "9"},
      {"[db1.\"Code\" + 1]", "001231"},  // text + number joins texts
      {"[db1.\"Empty\" + 2]", "2"},
      {"[FirmName]", "Kestrum Pharmacy"},
      {"[Rate]", "25"},
      {"['it''s']", "it's"},
      {"[db1.\"Trans_date\"]", "05/03/2026"},
      {"[FORMATDATE('yyyy-mm-dd', db1.\"Trans_date\")]", "2026-03-05"},
      {"[FORMATDATE('d/m/yy', 20260305)]", "5/3/26"},
      {"[FORMATDATE('dd/mm/yyyy', 20260230)]", ""},  // no such day
      {"[FORMATTIME('hh:nn', 93005)]", "09:30"},
      {"[FORMATNUMBER('#,##0.00', 1234567.891)]", "1,234,567.89"},
      {"[FORMATNUMBER('0.00', -0.005)]", "-0.01"},
      {"[FORMATNUMBER('0', 2.5)]", "3"},
      {"[IIF(db1.\"Qty\" > 2, 'many', 'few')]", "many"},
      {"[IIF(db1.\"Qty\" = 3 and not (db1.\"Name\" = 'x'), 1, 0)]", "1"},
      {"[IIF(db1.\"Code\" = 123, 'num', 'text')]", "num"},
      {"[IIF('abc' < 'abd', 'lt', 'ge')]", "lt"},
      {"[UPPER('abc')][LOWER('DEF')][TRIM('  x  ')]", "ABCdefx"},
      {"[COPY('كستروم فارما', 1, 6)]", "كستروم"},
      {"[LENGTH('صيدلية')]", "6"},
      {"[ROUND(2.345, 2)]", "2.35"},
      {"no expressions at all", "no expressions at all"},
      {"[db1.\"Name\"] [db1.\"Qty\"]x", "Aspirin 3x"},
  };
  // A new context for each case keeps the list of missing fields from carrying over.
  for (const Case& c : cases) {
    FixedContext ctx;
    EXPECT_EQ(Eval(c.text, ctx), c.expected) << c.text;
  }
}

TEST(ReportExpression, MissingFieldPrintsEmptyAndIsSeen) {
  FixedContext ctx;
  // Angle brackets outside the square ones are plain text, so they show exactly where the empty
  // value was printed.
  EXPECT_EQ(Eval("<[db1.\"Nope\"]>", ctx), "<>");
  ASSERT_EQ(ctx.missing.size(), 1u);
  EXPECT_EQ(ctx.missing[0], "Nope");
}

TEST(ReportExpression, BrokenExpressionsGiveBilingualErrors) {
  // Wrong use of a function is refused while parsing, before there is any data: IIF with two
  // arguments and COUNT of a number fail just like an open quote or bracket. A failed parse must
  // also leave no half-built expression behind.
  const char* broken[] = {"1 +",        "SUM(",       "'abc",          "FOO(1)",     "SUM(1, 2)",
                          "IIF(1, 2)",  "db1.",       "(1 + 2",        "1 $ 2",      "",
                          "a b",        "COUNT(1)"};
  for (const char* text : broken) {
    ExpressionParse p = ParseExpression(text);
    EXPECT_FALSE(p.ok()) << text;
    EXPECT_TRUE(p.value.empty()) << text;
    EXPECT_FALSE(p.error.en.empty()) << text;
    EXPECT_FALSE(p.error.ar.empty()) << text;
  }
  // An expression left open inside a longer text is an error of the whole text, not printed as it
  // stands.
  TextParse t = ParseText("Total: [SUM(db1.\"Net\"");
  EXPECT_FALSE(t.ok());
  EXPECT_NE(t.error.en.find("Unclosed"), std::string::npos);
}

// Aggregates and page numbers need the layout: they are checked on a prepared report.
TEST(ReportExpression, AggregatesAndPageNumbersInAReport) {
  const std::string xml = R"(<Report name="t">
    <Page paper="Custom" width="100" height="60" marginLeft="5" marginTop="5" marginRight="5" marginBottom="5"/>
    <Bands>
      <Band kind="PageHeader" name="PH" height="6"><Text name="pg" width="90" height="5">Page [Page#] of [TotalPages#]</Text></Band>
      <Band kind="MasterData" name="Rows" dataset="db" height="10"><Text name="v" width="50" height="5">[Line#]:[db."V"]</Text></Band>
      <Band kind="ReportSummary" name="Sum" height="30">
        <Text name="sum" width="90" height="5">[SUM(db."V", Rows)]</Text>
        <Text name="count" top="5" width="90" height="5">[COUNT(Rows)]</Text>
        <Text name="avg" top="10" width="90" height="5">[AVG(db."V")]</Text>
        <Text name="min" top="15" width="90" height="5">[MIN(db."V")]</Text>
        <Text name="max" top="20" width="90" height="5">[MAX(db."V" * 2)]</Text>
        <Text name="date" top="25" width="90" height="5">[DATE] [TIME]</Text>
      </Band>
      <Band kind="PageFooter" name="PF" height="5"><Text name="pagesum" width="90" height="5">[SUM(db."V")]</Text></Band>
    </Bands></Report>)";
  TemplateLoad load = ParseTemplateXml(xml);
  ASSERT_TRUE(load.value) << load.error.en;
  MemoryRowSource db("db", {{"V", FieldType::Number}});
  for (const char* v : {"1.5", "2", "3.25", "-1", "10"}) db.addRow({v});
  Report r(std::move(*load.value));
  r.addDataset(db);
  // A fixed clock makes [DATE] and [TIME] predictable: 20261231 and 235958 print as 31/12/2026
  // 23:59:58.
  r.setClock(20261231, 235958);
  ASSERT_TRUE(r.prepare()) << (r.problems().empty() ? "" : r.problems()[0].en);
  // 60 mm page: 5 + 6 header, footer 5 + 5 margin -> 39 mm body: 3 rows a page,
  // then the summary (30 mm) on a page of its own.
  ASSERT_EQ(r.pageCount(), 3);
  // Gathers the texts of one named object over all pages, in page order, so one list covers an
  // object printed several times.
  auto texts = [&](const char* name) {
    std::vector<std::string> out;
    for (const PreparedPage& p : r.prepared().pages)
      for (const PreparedItem& i : p.items)
        if (i.object->name == name) out.push_back(i.text);
    return out;
  };
  EXPECT_EQ(texts("pg"), (std::vector<std::string>{"Page 1 of 3", "Page 2 of 3", "Page 3 of 3"}));
  EXPECT_EQ(texts("v"), (std::vector<std::string>{"1:1.5", "2:2", "3:3.25", "4:-1", "5:10"}));
  EXPECT_EQ(texts("sum"), std::vector<std::string>{"15.75"});
  EXPECT_EQ(texts("count"), std::vector<std::string>{"5"});
  // 15.75 over 5 rows is 3.15. The maximum below is taken over the whole expression, so 10 * 2
  // gives 20.
  EXPECT_EQ(texts("avg"), std::vector<std::string>{"3.15"});
  EXPECT_EQ(texts("min"), std::vector<std::string>{"-1"});
  EXPECT_EQ(texts("max"), std::vector<std::string>{"20"});
  EXPECT_EQ(texts("date"), std::vector<std::string>{"31/12/2026 23:59:58"});
  // The page footer sums the rows of its own page.
  EXPECT_EQ(texts("pagesum"), (std::vector<std::string>{"6.75", "9", "0"}));
}

}  // namespace
}  // namespace report
