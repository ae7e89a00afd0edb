/*
 * Checks the file side of TTable_Operation and the XML table format below it, mostly by writing
 * something, reading it back and comparing. SaveXmlTable and LoadXmlTable carry typed rows; on top
 * of them, field definitions become a schema description in TbSchema, go to a file, are loaded by
 * a second tool and turn into definitions again. The refusal tests also check that a failed load
 * keeps what the target held before.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/tools/ProgramDirFixture.h"
#include "foundation/tools/TableOperation.h"
#include "foundation/tools/TableXml.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using TableFilesTest = ProgramDirFixture;

TEST_F(TableFilesTest, XmlTableKeepsEveryKindOfValue) {
  TXmlTable t;
  t.fields = {{"Id", db::FieldType::Integer},     {"Name", db::FieldType::Text},
              {"Price", db::FieldType::Currency}, {"Ok", db::FieldType::Boolean},
              {"Rate", db::FieldType::Float},     {"Pic", db::FieldType::Blob}};
  // Zero bytes cannot stand in XML text, and '<' and '&' would read as markup, so the blob
  // survives only if it is stored encoded.
  const db::Blob bytes = {0, 1, 2, 0xFF, '<', '&', 0};
  t.rows.push_back({db::Value(7), db::Value("دواء <&> \"x\""), db::Value(db::Currency::fromRaw(123456)), db::Value(true),
                    db::Value(0.1), db::Value(bytes)});
  // Nulls for most kinds, next to an empty text and a false, which must both come back as values
  // and not as null.
  t.rows.push_back({db::Value(), db::Value(""), db::Value(), db::Value(false), db::Value(), db::Value()});
  const std::string path = (dir_ / "t.xml").string();
  std::string err;
  ASSERT_TRUE(SaveXmlTable(t, path, err)) << err;
  TXmlTable back;
  ASSERT_TRUE(LoadXmlTable(path, back, err)) << err;
  ASSERT_EQ(back.fields.size(), 6u);
  ASSERT_EQ(back.rows.size(), 2u);
  EXPECT_EQ(back.fields[2].type, db::FieldType::Currency);
  EXPECT_EQ(back.rows[0][0].AsInteger(), 7);
  EXPECT_EQ(back.rows[0][1].AsString(), "دواء <&> \"x\"");
  EXPECT_EQ(back.rows[0][2].AsCurrency().raw(), 123456);
  EXPECT_TRUE(back.rows[0][3].AsBoolean());
  // This comparison allows only a few units in the last place, so the file has to store enough
  // digits of 0.1.
  EXPECT_DOUBLE_EQ(back.rows[0][4].AsFloat(), 0.1);
  EXPECT_EQ(back.rows[0][5].AsBlob(), bytes);
  EXPECT_TRUE(back.rows[1][0].isNull());
  EXPECT_TRUE(back.rows[1][1].isText());  // empty text is not null
  EXPECT_TRUE(back.rows[1][5].isNull());
  // The lookup by name ignores case: the field was saved as "Name".
  EXPECT_EQ(back.value(0, "name").AsString(), back.rows[0][1].AsString());
}

TEST(XmlTable, BrokenFilesAreRefusedAndLeaveTheTableAlone) {
  // Beyond broken XML, these documents fix the format's rules: a field needs a name and a known
  // type, names that differ only in case clash, a value must parse as a whole ("12x" is no
  // integer, and "1e3" no currency), and a row needs exactly one value for each field.
  const char* bad[] = {
      "",
      "<other/>",
      "<dataset><fields><field name='A' type='text'/>",  // cut short
      "<dataset><fields><field type='text'/></fields></dataset>",
      "<dataset><fields><field name='A' type='date'/></fields></dataset>",
      "<dataset><fields><field name='A' type='text'/><field name='a' type='text'/></fields></dataset>",
      "<dataset><fields><field name='A' type='integer'/></fields><rows><row><v>12x</v></row></rows></dataset>",
      "<dataset><fields><field name='A' type='currency'/></fields><rows><row><v>1e3</v></row></rows></dataset>",
      "<dataset><fields><field name='A' type='blob'/></fields><rows><row><v>**</v></row></rows></dataset>",
      "<dataset><fields><field name='A' type='text'/></fields><rows><row/></rows></dataset>",
      "<dataset><fields><field name='A' type='text'/></fields><rows><row><v>1</v><v>2</v></row></rows></dataset>",
  };
  for (const char* doc : bad) {
    TXmlTable t;
    // The field set beforehand shows whether a load that fails halfway has already changed its
    // target.
    t.fields = {{"Kept", db::FieldType::Text}};
    std::istringstream in(doc);
    std::string err;
    EXPECT_FALSE(LoadXmlTable(in, t, err)) << doc;
    EXPECT_FALSE(err.empty()) << doc;
    ASSERT_EQ(t.fields.size(), 1u) << doc;
    EXPECT_EQ(t.fields[0].name, "Kept");
  }
}

TEST_F(TableFilesTest, CopyStreamToFileCopiesPastOneBlockAndRefusesAFailingFile) {
  // 32785 bytes: two runs of 16384 and 17 more, so a copy in blocks of that size has to loop and
  // then write a short last block.
  std::string data(16384 * 2 + 17, '\0');
  // The conversion wraps around, so the data runs through all byte values, including zeros and
  // line ends, which a text-mode copy could damage.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>(i * 31);
  std::istringstream in(data);
  const std::string dst = (dir_ / "copy.bin").string();
  ASSERT_TRUE(TTable_Operation::CopyStreamToFile(in, dst));
  EXPECT_EQ(readAll(dst), data);

  std::istringstream again(data);
  std::string err;
  // The parent folder does not exist. The copy must not create it, but fail and give a reason.
  EXPECT_FALSE(TTable_Operation::CopyStreamToFile(again, (dir_ / "no-such-folder" / "x").string(), &err));
  EXPECT_FALSE(err.empty());
}

// Field definitions -> description -> file -> a second tool -> field definitions again.
TEST_F(TableFilesTest, DescriptionSurvivesItsFilesBothWays) {
  TXmlTable defs;
  defs.fields = {{"Field_ID", db::FieldType::Integer}, {"Field_name", db::FieldType::Text},
                 {"Data_type", db::FieldType::Integer}, {"FSize", db::FieldType::Integer},
                 {"ISIMAge", db::FieldType::Boolean},   {"Duplicate", db::FieldType::Integer}};
  // The values are id, name, kind, size, image flag and duplicate flag. Qty has the id 0 and no
  // size, and Notes is a text without a size; these gaps are filled in on the way, and the
  // expected table further down shows with what.
  defs.rows = {
      {1, "Code", 0, 20, false, 0},  {0, "Qty", 1, db::Value(), false, 1}, {3, "Born", 2, 0, false, 1},
      {4, "At", 3, 0, false, 1},     {5, "Active", 4, 0, false, 1},        {6, "AutoNo", 5, 0, false, 0},
      {7, "Photo", 6, 0, true, 1},   {8, "Price", 7, 0, false, 1},         {9, "Notes", 0, db::Value(), false, 1},
  };
  std::string err;
  const std::string defsFile = (dir_ / "defs.xml").string();
  ASSERT_TRUE(SaveXmlTable(defs, defsFile, err)) << err;

  TTable_Operation a;
  ASSERT_TRUE(a.GenerateSchemaDataSetFromXMLFile(defsFile)) << a.ErrorMsg;
  ASSERT_EQ(a.TbSchema.size(), 9u);
  // Notes came without a size, and a text then gets 400. Code, the other text, keeps its 20.
  EXPECT_EQ(a.TbSchema[8].CHARACTER_MAXIMUM_LENGTH, 400);
  ASSERT_TRUE(a.SaveSchemaTO_Xml_File()) << a.ErrorMsg;
  EXPECT_EQ(fs::path(a.Schema_FileName).parent_path(), dir_ / "Temp");
  EXPECT_EQ(fs::path(a.Schema_FileName).extension(), ".Temp");

  std::ifstream saved(a.Schema_FileName, std::ios::binary);
  TTable_Operation b;
  ASSERT_TRUE(b.LoadTableSchema(saved)) << b.ErrorMsg;
  // The second tool read the first one's file but has a file name of its own.
  EXPECT_NE(b.Schema_FileName, a.Schema_FileName);
  ASSERT_EQ(b.TbSchema.size(), a.TbSchema.size());
  for (size_t i = 0; i < a.TbSchema.size(); ++i) {
    EXPECT_EQ(b.TbSchema[i].COLUMN_NAME, a.TbSchema[i].COLUMN_NAME);
    EXPECT_EQ(b.TbSchema[i].DATA_TYPE, a.TbSchema[i].DATA_TYPE);
    EXPECT_EQ(b.TbSchema[i].ISUnique, a.TbSchema[i].ISUnique);
    EXPECT_EQ(b.TbSchema[i].IsImage, a.TbSchema[i].IsImage);
  }

  // The leftover entry tells replacing from appending: an append would give 10 entries instead of
  // 9.
  std::vector<TFieldDefinition> back = {{99, "stale", 0, 0, false, 1, 0}};
  const std::string file = b.GenerateDataSetFromSchema(back);
  ASSERT_FALSE(file.empty()) << b.ErrorMsg;
  ASSERT_EQ(back.size(), 9u);  // emptied first
  struct Expect {
    int id;
    const char* name;
    int kind;
    int size;
    int duplicate;
  };
  // Differs from the input in three places: Qty gets the id 2 from its position and the size 0 for
  // its null, and Notes comes back with the size 400.
  const Expect expect[] = {
      {1, "Code", 0, 20, 0}, {2, "Qty", 1, 0, 1},    {3, "Born", 2, 0, 1},   {4, "At", 3, 0, 1},
      {5, "Active", 4, 0, 1}, {6, "AutoNo", 5, 0, 0}, {7, "Photo", 6, 0, 1}, {8, "Price", 7, 0, 1},
      {9, "Notes", 0, 400, 1},
  };
  for (size_t i = 0; i < back.size(); ++i) {
    EXPECT_EQ(back[i].Field_ID, expect[i].id) << i;  // an empty id becomes the row number
    EXPECT_EQ(back[i].Field_name, expect[i].name) << i;
    EXPECT_EQ(back[i].Data_type, expect[i].kind) << i;
    EXPECT_EQ(back[i].FSize, expect[i].size) << i;
    EXPECT_EQ(back[i].Duplicate, expect[i].duplicate) << i;
    // The input has no such field, so the order comes from the row's position, counted from 1.
    EXPECT_EQ(back[i].Design_order, static_cast<int>(i) + 1);
  }
  EXPECT_TRUE(back[6].IsImage);

  // The returned file is a field-definition file the tool reads again.
  TTable_Operation c;
  ASSERT_TRUE(c.GenerateSchemaDataSetFromXMLFile(file)) << c.ErrorMsg;
  // Comparing the generated SQL checks the whole description at once, without going through it
  // member by member.
  EXPECT_EQ(c.GenerateSChemaSQLText("T", db::Kind::Sqlite), b.GenerateSChemaSQLText("T", db::Kind::Sqlite));
}

TEST_F(TableFilesTest, FilesWithoutTheNeededFieldsAreRefused) {
  TXmlTable other;
  other.fields = {{"Something", db::FieldType::Text}};
  other.rows = {{"x"}};
  const std::string path = (dir_ / "other.xml").string();
  std::string err;
  ASSERT_TRUE(SaveXmlTable(other, path, err)) << err;

  TTable_Operation t;
  EXPECT_FALSE(t.GenerateSchemaDataSetFromXMLFile(path));
  // The message has to name the field that is missing, so the user can see why the file was
  // refused.
  EXPECT_NE(t.ErrorMsg.find("Field_name"), std::string::npos) << t.ErrorMsg;
  // A missing file is reported through the return value as well, not by an exception.
  EXPECT_FALSE(t.GenerateSchemaDataSetFromXMLFile((dir_ / "missing.xml").string()));

  std::ifstream in(path);
  // An entry put in beforehand, so that clearing the description before the file is checked would
  // be noticed.
  t.TbSchema.push_back({});
  EXPECT_FALSE(t.LoadTableSchema(in));
  EXPECT_EQ(t.TbSchema.size(), 1u);  // a refused file leaves the description as it was

  std::vector<TFieldDefinition> defs;
  // Points the tool at the file that LoadTableSchema has just refused. The result must be an empty
  // file name, and no definitions may be added.
  t.Schema_FileName = path;
  EXPECT_EQ(t.GenerateDataSetFromSchema(defs), "");
  EXPECT_TRUE(defs.empty());
}

}  // namespace
