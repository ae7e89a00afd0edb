/*
 * Checks labels that carry an Arabic and an English variant and show the one for the current
 * direction, left-to-right at first, including a text bound to a pair of dataset fields.
 */
#include <gtest/gtest.h>

#include "frame/forms/BiLabel.h"
#include "platform/db/Dataset.h"

namespace {

TEST(BiLabel, CaptionFollowsTheMode) {
  Tx11CustomLabel l;
  l.set_Caption_a("الصنف");
  l.set_Caption_e("Item");
  EXPECT_EQ(l.Text(), "Item");
  l.SetBiDiMode(true);
  EXPECT_EQ(l.Text(), "الصنف");
  ui::Font bold;
  bold.bold = true;
  l.set_Font_a(bold);
  EXPECT_TRUE(l.TextFont.bold) << "the Arabic font applies at once in right-to-left mode";
  // A plain English font set in right-to-left mode must not displace the bold Arabic one in use.
  l.set_Font_e(ui::Font{});
  EXPECT_TRUE(l.TextFont.bold);
}

TEST(BiLabel, BlankCaptionsLeaveTheCaption) {
  Tx11CustomLabel l;
  l.Caption = "kept";
  l.SetBiDiMode(true);
  EXPECT_EQ(l.caption(), "kept");
  l.SetBiDiMode(false);
  EXPECT_EQ(l.caption(), "kept");
}

TEST(BiLabel, DbTextShowsTheFieldOfTheLanguage) {
  db::Dataset items;
  items.AddField("ItemNameA", db::FieldType::Text);
  items.AddField("ItemNameE", db::FieldType::Text);
  items.CreateDataSet();
  items.AppendRecord({"باراسيتامول", "Paracetamol"});
  Tx11dbText t;
  t.setDataSource(&items);
  t.set_DataField_a("ItemNameA");
  t.set_DataField_e("ItemNameE");
  EXPECT_EQ(t.Text(), "Paracetamol");
  t.SetBiDiMode(true);
  EXPECT_EQ(t.DataField(), "ItemNameA");
  EXPECT_EQ(t.Text(), "باراسيتامول");
  // Nothing is called on the label after this edit, so the new text has to come through its link
  // to the dataset.
  items.Edit();
  items.FieldByName("ItemNameA").setAsString("أسبرين");
  items.Post();
  EXPECT_EQ(t.Text(), "أسبرين") << "the caption follows the data";
}

}  // namespace
