// The package text written straight out is the text the document writer gives for the same
// document, whatever the values hold.
#include <gtest/gtest.h>

#include "mainlink/exchange/PackageTextWriter.h"

namespace exchange {
namespace {

TEST(PackageTextWriter, WritesWhatTheDocumentWriterWrites) {
  std::string everyByte;
  // Zero is left out here and tried in the third row below instead.
  for (int ch = 1; ch < 128; ++ch) everyByte += static_cast<char>(ch);
  const std::vector<Column> columns = {{"I", "Item_id", AttrKind::Text, NullForm::Required},
                                       {"G", "Group_id", AttrKind::Int, NullForm::Word},
                                       {"C", "Cost", AttrKind::Money},
                                       {"F", "Can_buy", AttrKind::Flag, NullForm::Required},
                                       {"N", "Remarks", AttrKind::Text}};
  // Values pair with columns by position, five to a row. The second row puts a null in G, C and N,
  // whose columns don't all declare the same null form. The explicit length 8 in the third row
  // keeps the zero byte and the text after it, where a bare literal would stop at "cut".
  const std::vector<std::vector<db::Value>> rows = {
      {db::Value(everyByte), db::Value(12), db::Value(Currency::parseStored("2.5").value()), db::Value(1),
       db::Value("دواء \"خاص\" <&> 'x'")},
      {db::Value(""), db::Value(), db::Value(), db::Value(0), db::Value()},
      {db::Value(std::string("cut\0here", 8)), db::Value(-7), db::Value(3.25), db::Value(-1), db::Value("\t\r\n")},
  };

  pugi::xml_document doc;
  pugi::xml_node root = doc.append_child("ItemsData");
  pugi::xml_node empty = root.append_child("Units");
  // Units gets no rows, so an element holding attributes only is compared too.
  PutAttr(empty, "TN", "LUnit");
  pugi::xml_node items = root.append_child("Items");
  PutAttr(items, "TN", "Items");
  PutAttr(items, "RN", static_cast<long long>(rows.size()));
  for (const auto& row : rows) {
    pugi::xml_node r = items.append_child("R");
    for (size_t i = 0; i < columns.size(); ++i) PutAttr(r, columns[i], row[i]);
  }

  PackageTextWriter w("ItemsData");
  w.open("Units");
  w.attr("TN", "LUnit");
  w.close();
  w.open("Items");
  w.attr("TN", "Items");
  w.attr("RN", static_cast<long long>(rows.size()));
  for (const auto& row : rows) w.row(columns, row);
  // Items and the root are still open here, so finish has to close both for the text to match the
  // whole document.
  const std::string text = w.finish();

  EXPECT_EQ(text, DocumentText(doc));
}

}  // namespace
}  // namespace exchange
