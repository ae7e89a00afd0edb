// Characters no box takes: control characters and noncharacters anywhere, and in a box of one
// line its line breaks and tabs. Such a text is refused whole, naming the box and the
// character, in the session's language; the typing stays and nothing is stored.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/db/Dataset.h"
#include "platform/sys/TextCharacters.h"
#include "platform/ui/Form.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/ComboBox.h"
#include "platform/ui/controls/DBEdit.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Memo.h"
#include "platform/ui/testing/TestSession.h"

using nlohmann::json;
using ui::testing::TestSession;

namespace {

// A form with one box of each kind under test. edName, mmAddress and the grid write to the single
// record of `rows`, while edPhone and cbCity are bound to nothing, so the test reads their own
// text instead of a field.
class TCustomer : public ui::Form {
 public:
  TCustomer() {
    setName("Customer");
    rows.Name = "Customers";
    rows.AddField("Cust_name", db::FieldType::Text, 100);
    rows.AddField("Address", db::FieldType::Text, 500);
    rows.CreateDataSet();
    rows.AppendRecord({"Eve", "1 Nile St"});
    // No call ties a label to its box, yet the test expects a refusal to begin with the caption of
    // the label added just before the box. Keep each pair together when adding a box.
    add<ui::Label>("lblName").setCaption("الاسم", "Name");
    add<ui::DBEdit>("edName").bind(&rows, "Cust_name");
    add<ui::Label>("lblPhone").setCaption("الهاتف", "Phone");
    add<ui::Edit>("edPhone");
    add<ui::Label>("lblAddress").setCaption("العنوان", "Address");
    auto& address = add<ui::Memo>("mmAddress");
    address.Link.bind(&rows, "Address");
    add<ui::Label>("lblCity").setCaption("المدينة", "City");
    add<ui::ComboBox>("cbCity").Editable = true;
    auto& g = add<ui::DBGrid>("grid");
    g.setDataSource(&rows);
    // The title differs from the label "Name" although both show Cust_name, so the test can tell
    // that a refused cell is named by its column.
    g.addColumn("Cust_name", ui::BiStr("اسم العميل", "Customer name"));
  }
  db::Dataset rows;
};

}  // namespace

// Sends each text to each of the five boxes, once per language. One form serves a whole language,
// so each round first undoes what the round before left behind.
TEST(TextCharacters, BoxesRefuseControlsAndNoncharactersNamingTheBox) {
  // U+FFFE and U+FDD0 are noncharacters; U+2028 a line break; U+0085 a control (C1).
  struct Case {
    const char* what;
    // A std::string because the NUL case is built with its length, 9; a plain C string would end
    // at "Eve".
    std::string typed;
    bool oneLine;    // refused by a box of one line
    bool manyLines;  // refused by a memo
    // Empty when both kinds of box take the text; otherwise the message must contain it.
    std::string code;
  } cases[] = {
      {"a plain name", "Eve Adams", false, false, ""},
      {"Arabic with a joiner", "صيدلية\u200Dالنور", false, false, ""},
      {"a line feed", "Eve\nAdams", true, false, "U+000A"},
      {"a carriage return", "Eve\rAdams", true, false, "U+000D"},
      {"a tab", "Eve\tAdams", true, false, "U+0009"},
      {"a line separator", "Eve\u2028Adams", true, false, "U+2028"},
      {"a NUL", std::string("Eve\0Adams", 9), true, true, "U+0000"},
      {"U+FFFE", "Eve\uFFFE", true, true, "U+FFFE"},
      {"U+FFFF", "Eve\uFFFF", true, true, "U+FFFF"},
      {"U+FDD0", "Eve\uFDD0", true, true, "U+FDD0"},
      {"a plane's last code point", "Eve\U0010FFFF", true, true, "U+10FFFF"},
      {"an escape", "Eve\x1B[0m", true, true, "U+001B"},
      {"a C1 control", "Eve\u0085", true, true, "U+0085"},
  };
  for (const bool arabic : {false, true}) {
    TestSession t;
    t.session().setRtl(arabic);
    auto& f = t.open<TCustomer>();
    for (const Case& c : cases) {
      const std::string& typed = c.typed;
      const std::string& code = c.code;
      // A complete JSON literal, quotes and escapes included, so it is spliced into the arguments
      // without quotes around it. dump() throws on malformed UTF-8, so typed texts must be well
      // formed.
      const std::string value = json(typed).dump();
      struct Box {
        const char* comp;
        const char* ev;
        std::string args;
        bool refused;
        const char* caption;
      } boxes[] = {
          {"edPhone", "change", R"({"value":)" + value + "}", c.oneLine, arabic ? "الهاتف" : "Phone"},
          {"edName", "change", R"({"value":)" + value + "}", c.oneLine, arabic ? "الاسم" : "Name"},
          {"mmAddress", "change", R"({"value":)" + value + "}", c.manyLines, arabic ? "العنوان" : "Address"},
          {"cbCity", "change", R"({"text":)" + value + "}", c.oneLine, arabic ? "المدينة" : "City"},
          {"grid", "gridedit", R"({"row":0,"field":"Cust_name","value":)" + value + "}", c.oneLine,
           arabic ? "اسم العميل" : "Customer name"},
      };
      for (const Box& b : boxes) {
        SCOPED_TRACE(std::string(c.what) + " into " + b.comp + (arabic ? " (Arabic)" : " (English)"));
        // A text accepted earlier, such as "Eve Adams" in edName, may still sit in an open edit.
        // Cancelling comes before the two values below are read, so that they are the stored ones.
        if (f.rows.IsEditing()) f.rows.Cancel();
        const std::string nameBefore = f.rows.FieldByName("Cust_name").AsString();
        const std::string addressBefore = f.rows.FieldByName("Address").AsString();
        t.clearMessages();
        t.event(f, b.comp, b.ev, b.args);
        const auto shown = t.messages();
        if (!b.refused) {
          EXPECT_TRUE(shown.empty()) << (shown.empty() ? "" : shown[0]);
          continue;
        }
        ASSERT_EQ(shown.size(), 1u);
        // rfind from position 0 can match only at the start, so this is a "starts with" check.
        EXPECT_EQ(shown[0].rfind(std::string(b.caption) + ": ", 0), 0u) << "names the box: " << shown[0];
        EXPECT_NE(shown[0].find(code), std::string::npos) << "names the character: " << shown[0];
        // A text that a memo takes can be refused only for being more than one line. A tab
        // therefore expects "takes one line", and an escape, which the memo refuses too, "takes no
        // control characters".
        const bool lineRule = !c.manyLines;
        const std::string reason =
            arabic ? (lineRule ? "يقبل سطراً واحداً" : "لا يقبل رموز التحكم") : (lineRule ? "takes one line" : "takes no control characters");
        EXPECT_NE(shown[0].find(reason), std::string::npos) << shown[0];
        // Nothing stored: neither field took the text.
        EXPECT_EQ(f.rows.FieldByName("Cust_name").AsString(), nameBefore);
        EXPECT_EQ(f.rows.FieldByName("Address").AsString(), addressBefore);
        if (std::string(b.comp) == "edPhone") {
          EXPECT_EQ(t.comp<ui::Edit>(f, "edPhone").Text, typed) << "the typing stays";
        }
        if (std::string(b.comp) == "edName") {
          // The box shows the refused text while the field behind it keeps the old value.
          EXPECT_EQ(t.comp<ui::DBEdit>(f, "edName").shownText(), typed);
        }
        if (std::string(b.comp) == "cbCity") {
          // Unlike the edit, the combo must not hold the refused text in its Text.
          EXPECT_NE(t.comp<ui::ComboBox>(f, "cbCity").Text, typed);
        }
        while (!t.openDialogs().empty()) t.answerLast(ui::mrOk);
      }
    }
    // Texts the boxes take are stored as typed, a memo's line break included.
    if (f.rows.IsEditing()) f.rows.Cancel();
    t.clearMessages();
    // In the raw literal \r\n is a JSON escape, so the box receives a real CR LF, and the field
    // must keep both characters.
    ASSERT_TRUE(t.event(f, "mmAddress", "change", R"({"value":"1 Nile St\r\nCairo"})").ok());
    EXPECT_EQ(f.rows.FieldByName("Address").AsString(), "1 Nile St\r\nCairo");
    EXPECT_TRUE(t.messages().empty()) << t.messages()[0];
  }
}

// What a print makes of a stored text it cannot show: never a failure.
TEST(TextCharacters, PrintableTextReplacesWhatCannotBePrinted) {
  using sys::TextLines;
  struct Case {
    std::string stored;
    // One turns each line break into a space; Many keeps breaks. A tab stays even under One, as
    // the last case shows.
    TextLines lines;
    // Each forbidden character becomes one U+FFFD, but malformed UTF-8 gets one for each byte: C0
    // AF gives two, ED A0 80 three, and the cut E2 82 two.
    std::string printed;
  } cases[] = {
      {"Eve\uFFFE", TextLines::One, "Eve\uFFFD"},
      {"Eve\uFFFE\nAdams", TextLines::One, "Eve\uFFFD Adams"},
      {"Eve\r\nAdams", TextLines::One, "Eve Adams"},  // CR LF is one break
      {"Eve\u2029Adams", TextLines::One, "Eve Adams"},
      {"1 Nile St\r\nCairo", TextLines::Many, "1 Nile St\r\nCairo"},
      {std::string("A\0B", 3), TextLines::Many, "A\uFFFDB"},
      {"\uFDD0\uFDEF\U0001FFFE", TextLines::Many, "\uFFFD\uFFFD\uFFFD"},
      {"\x1B\x7F\u009F", TextLines::Many, "\uFFFD\uFFFD\uFFFD"},
      {"bad \xC0\xAF byte \xED\xA0\x80", TextLines::Many, "bad \uFFFD\uFFFD byte \uFFFD\uFFFD\uFFFD"},
      {"cut \xE2\x82", TextLines::One, "cut \uFFFD\uFFFD"},
      {"صيدلية\tالنور \U0001F48A", TextLines::One, "صيدلية\tالنور \U0001F48A"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sys::PrintableText(c.stored, c.lines), c.printed) << json(c.stored).dump();
    // Checked by the rule for many lines even when One was asked, because the printed text may
    // keep a tab, which a box of one line refuses. It also shows that U+FFFD is itself allowed.
    EXPECT_FALSE(sys::ForbiddenCharacter(c.printed, TextLines::Many)) << json(c.printed).dump();
  }
}
