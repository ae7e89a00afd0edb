// The dataset's cursor, states, events, fields, filter, calculated fields and observers,
// on in-memory datasets (no database needed).
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/db/Dataset.h"

using db::Dataset;
using db::DatasetError;
using db::DatasetState;
using db::FieldType;
using db::Value;

namespace {

// Exercises the dataset with fields and rows made in code, so cursor, states and events are tested
// without a database. Most tests start from makeItems, which returns an open dataset positioned on
// its first record with predictable values. The state and abort tables drive it with run(), which
// turns a short script into calls, and then compare state, position, count and names. Later tests
// attach handlers or observers that record what they are told, and check both the order and what
// must not be reported.
std::unique_ptr<Dataset> makeItems(int rows) {
  auto ds = std::make_unique<Dataset>();
  ds->AddField("Id", FieldType::Integer);
  ds->AddField("Name", FieldType::Text, 20);
  ds->AddField("Qty", FieldType::Integer);
  ds->AddField("Price", FieldType::Currency);
  ds->CreateDataSet();
  // There are five names, so rows must lie between 0 and 5. Row i holds Id and Qty i + 1 and a
  // price of ten times that.
  const char* names[] = {"a", "b", "c", "d", "e"};
  for (int i = 0; i < rows; ++i)
    ds->AppendRecord({Value(i + 1), Value(names[i]), Value(i + 1), Value(db::Currency::fromInt(10 * (i + 1)))});
  // Appending moves the cursor, so it is put back on record 1, where the expected positions start.
  // With no rows this does nothing harmful.
  ds->First();
  return ds;
}

// Runs "Op;Op;Set:Name=x;..." against the dataset.
void run(Dataset& ds, const std::string& script) {
  std::stringstream in(script);
  std::string op;
  // An empty script yields no operation at all, which is how the "Opened" case looks at the
  // dataset untouched. Values cannot contain a semicolon.
  while (std::getline(in, op, ';')) {
    if (op == "First") ds.First();
    else if (op == "Last") ds.Last();
    else if (op == "Next") ds.Next();
    else if (op == "Prior") ds.Prior();
    else if (op == "Edit") ds.Edit();
    else if (op == "Insert") ds.Insert();
    else if (op == "Append") ds.Append();
    else if (op == "Post") ds.Post();
    else if (op == "Cancel") ds.Cancel();
    else if (op == "Delete") ds.Delete();
    else if (op.rfind("Set:", 0) == 0) {
      // In "Set:Name=x" the sign is at 8, so the name is the 4 characters from position 4 and the
      // value is everything after it.
      auto eq = op.find('=');
      ds.FieldByName(op.substr(4, eq - 4)).setAsString(op.substr(eq + 1));
    } else FAIL() << "unknown op " << op;
  }
}

// What must hold after a script has run. A pending insert is not in count but does appear in
// allNames, and recNo is 0 on an empty dataset.
struct StateCase {
  const char* name;
  int rows;
  const char* script;
  DatasetState state;
  int recNo;
  int count;
  const char* currentName;  // Name of the current record (edit buffer while editing)
  const char* allNames;     // every record's Name in order, '|' separated
};

class DatasetStateMachine : public testing::TestWithParam<StateCase> {};

TEST_P(DatasetStateMachine, SequenceEndsInExpectedStateAndValues) {
  const StateCase& c = GetParam();
  auto ds = makeItems(c.rows);
  run(*ds, c.script);
  EXPECT_EQ(ds->State(), c.state) << db::DatasetStateName(ds->State());
  EXPECT_EQ(ds->RecNo(), c.recNo);
  EXPECT_EQ(ds->RecordCount(), c.count);
  EXPECT_EQ(ds->FieldByName("name").AsString(), c.currentName);
  std::string all;
  // A record being inserted already takes up a row although RecordCount leaves it out. With 3 rows
  // and an insert pending, 4 are read, giving a|n|b|c.
  int shown = ds->State() == DatasetState::Insert ? ds->RecordCount() + 1 : ds->RecordCount();
  for (int i = 0; i < shown; ++i) {
    if (i) all += "|";
    // Column 1 is Name. ValueAt shows the edit buffer for the record being edited, so an unposted
    // value appears here as well.
    all += ds->ValueAt(i, 1).AsString();
  }
  EXPECT_EQ(all, c.allNames);
}

// Moving away settles a pending record: a changed one is posted, an untouched insert is dropped.
// In "Insert;Next" from record 1 the empty record vanishes, the cursor is on a again, and Next
// then reaches b at 2. Delete during an insert just cancels it, while Delete during an edit
// removes the stored record too.
const StateCase kStateCases[] = {
    {"Opened", 3, "", DatasetState::Browse, 1, 3, "a", "a|b|c"},
    {"EditCancelKeepsValue", 3, "Edit;Set:Name=x;Cancel", DatasetState::Browse, 1, 3, "a", "a|b|c"},
    {"EditPostStoresValue", 3, "Next;Edit;Set:Name=x;Post", DatasetState::Browse, 2, 3, "x", "a|x|c"},
    {"EditShowsBufferBeforePost", 3, "Edit;Set:Name=x", DatasetState::Edit, 1, 3, "x", "x|b|c"},
    {"InsertGoesBeforeCurrent", 3, "Next;Insert;Set:Name=n;Post", DatasetState::Browse, 2, 4, "n", "a|n|b|c"},
    {"InsertPendingNotCounted", 3, "Next;Insert;Set:Name=n", DatasetState::Insert, 2, 3, "n", "a|n|b|c"},
    {"AppendGoesLast", 3, "Append;Set:Name=n;Post", DatasetState::Browse, 4, 4, "n", "a|b|c|n"},
    {"InsertCancelReturns", 3, "Next;Insert;Set:Name=n;Cancel", DatasetState::Browse, 2, 3, "b", "a|b|c"},
    {"AppendCancelReturns", 3, "Next;Append;Cancel", DatasetState::Browse, 2, 3, "b", "a|b|c"},
    {"DeleteMiddleMovesToNext", 3, "Next;Delete", DatasetState::Browse, 2, 2, "c", "a|c"},
    {"DeleteLastMovesToPrior", 3, "Last;Delete", DatasetState::Browse, 2, 2, "b", "a|b"},
    {"DeleteOnlyRecordEmpties", 1, "Delete", DatasetState::Browse, 0, 0, "", ""},
    {"MovingPostsPendingEdit", 3, "Edit;Set:Name=x;Next", DatasetState::Browse, 2, 3, "b", "x|b|c"},
    {"MovingDropsUntouchedInsert", 3, "Insert;Next", DatasetState::Browse, 2, 3, "b", "a|b|c"},
    {"MovingPostsTouchedInsert", 3, "Append;Set:Name=n;First", DatasetState::Browse, 1, 4, "a", "a|b|c|n"},
    {"EditOnEmptyInserts", 0, "Edit;Set:Name=n", DatasetState::Insert, 1, 0, "n", "n"},
    {"EditOnEmptyThenPost", 0, "Edit;Set:Name=n;Post", DatasetState::Browse, 1, 1, "n", "n"},
    {"DeleteWhileInsertingCancels", 3, "Next;Insert;Set:Name=n;Delete", DatasetState::Browse, 2, 3, "b", "a|b|c"},
    {"DeleteWhileEditingDropsEditAndRecord", 3, "Edit;Set:Name=x;Delete", DatasetState::Browse, 1, 2, "b", "b|c"},
    {"EditTwiceStaysInEdit", 3, "Edit;Set:Name=x;Edit", DatasetState::Edit, 1, 3, "x", "x|b|c"},
    {"PostInBrowseDoesNothing", 3, "Post", DatasetState::Browse, 1, 3, "a", "a|b|c"},
    {"NextPastEndStaysOnLast", 3, "Next;Next;Next;Next", DatasetState::Browse, 3, 3, "c", "a|b|c"},
    {"PriorBeforeStartStaysOnFirst", 3, "Prior;Prior", DatasetState::Browse, 1, 3, "a", "a|b|c"},
};

// The name column becomes part of the test name, so it must be unique and use only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, DatasetStateMachine, testing::ValuesIn(kStateCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DatasetCursor, EofAndBofFollowTheUsualLoop) {
  auto ds = makeItems(3);
  EXPECT_TRUE(ds->Bof());
  EXPECT_FALSE(ds->Eof());
  int seen = 0;
  // Landing on the last record does not set Eof; the Next that cannot move does. Otherwise this
  // loop would stop before handling record 3.
  for (ds->First(); !ds->Eof(); ds->Next()) ++seen;
  EXPECT_EQ(seen, 3);
  EXPECT_EQ(ds->RecNo(), 3);
  // Last, unlike Next, sets Eof as soon as it arrives.
  ds->Last();
  EXPECT_TRUE(ds->Eof());
  seen = 0;
  // The mirror image: Bof turns true when Prior fails on record 1, not on reaching it, so all
  // three are counted.
  for (ds->Last(); !ds->Bof(); ds->Prior()) ++seen;
  EXPECT_EQ(seen, 3);
  // MoveBy returns the distance really covered. From record 1, ten steps are cut to 2 and end in
  // Eof; one step back from 3 returns -1.
  EXPECT_EQ(ds->MoveBy(10), 2);
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->MoveBy(-1), -1);
  EXPECT_EQ(ds->RecNo(), 2);

  auto empty = makeItems(0);
  EXPECT_TRUE(empty->IsEmpty());
  EXPECT_TRUE(empty->Eof());
  EXPECT_TRUE(empty->Bof());
  EXPECT_EQ(empty->RecNo(), 0);
  // Without a current record a field can still be read: it is Null, and as a number 0.
  EXPECT_TRUE(empty->FieldByName("Qty").IsNull());
  EXPECT_EQ(empty->FieldByName("Qty").AsInteger(), 0);
}

TEST(DatasetErrors, MisuseIsRefusedWithBilingualText) {
  auto ds = makeItems(2);
  try {
    ds->FieldByName("Name").setAsString("x");  // browse state
    FAIL() << "set in browse accepted";
  } catch (const DatasetError& e) {
    EXPECT_FALSE(e.arabic().empty());
    EXPECT_NE(e.english().find("not in edit or insert mode"), std::string::npos);
  }
  EXPECT_THROW(ds->FieldByName("Nope"), DatasetError);
  // FindField is the way to ask whether a field exists, since FieldByName throws for an unknown
  // name.
  EXPECT_EQ(ds->FindField("Nope"), nullptr);
  ds->Edit();
  // The whole text must convert; a leading number such as the 12 here is not enough. The
  // conversion fails before anything is stored, so the old 1 remains.
  EXPECT_THROW(ds->FieldByName("Qty").setAsString("12abc"), DatasetError);
  EXPECT_EQ(ds->FieldByName("Qty").AsInteger(), 1) << "a refused value must not be stored";
  ds->Cancel();
  auto empty = makeItems(0);
  EXPECT_THROW(empty->Delete(), DatasetError);
  Dataset closed;
  // A dataset with a field but never opened. Editing and moving are refused, while asking for the
  // count is allowed and gives 0.
  closed.AddField("A", FieldType::Integer);
  EXPECT_THROW(closed.Edit(), DatasetError);
  EXPECT_THROW(closed.Next(), DatasetError);
  EXPECT_EQ(closed.RecordCount(), 0);
  Dataset noFields;
  EXPECT_THROW(noFields.CreateDataSet(), DatasetError);
  ds->ReadOnly = true;
  EXPECT_THROW(ds->Edit(), DatasetError);
  EXPECT_THROW(ds->Append(), DatasetError);
  EXPECT_THROW(ds->Delete(), DatasetError);
  EXPECT_EQ(ds->RecordCount(), 2);
}

TEST(DatasetFields, LookupIgnoresCaseAndKeepsFieldObjects) {
  auto ds = makeItems(2);
  db::Field* f = &ds->FieldByName("NAME");
  // Compares pointers, since screens may keep a field and must not get a second object for another
  // spelling. Name() keeps the spelling it was added with.
  EXPECT_EQ(f, ds->FindField("name"));
  EXPECT_EQ(f->Name(), "Name");
  EXPECT_EQ(f->Index(), 1);
  EXPECT_EQ(f->Size(), 20);
  // Label falls back to the field name until a DisplayLabel is set.
  EXPECT_EQ(f->Label(), "Name");
  f->DisplayLabel = "الاسم";
  EXPECT_EQ(f->Label(), "الاسم");
  EXPECT_EQ(ds->FieldNames(), (std::vector<std::string>{"Id", "Name", "Qty", "Price"}));
}

// One text put into a field of the given type. The shown column is not looked at when ok is false.
struct ConvertCase {
  FieldType type;
  const char* input;
  bool ok;
  const char* shown;  // AsString after the set
};

class DatasetFieldConversion : public testing::TestWithParam<ConvertCase> {};

TEST_P(DatasetFieldConversion, TextConvertsToTheFieldType) {
  const ConvertCase& c = GetParam();
  Dataset ds;
  ds.AddField("F", c.type);
  ds.CreateDataSet();
  ds.Append();
  if (!c.ok) {
    EXPECT_THROW(ds.FieldByName("F").setAsString(c.input), DatasetError);
    // The refused text must leave the new record's field Null, not partly converted or zero.
    EXPECT_TRUE(ds.FieldByName("F").IsNull());
    return;
  }
  ds.FieldByName("F").setAsString(c.input);
  ds.Post();
  EXPECT_EQ(ds.FieldByName("F").AsString(), c.shown);
}

// A number with a zero fraction passes as Integer, one with a real fraction does not, so nothing
// is rounded silently there. Currency keeps four decimals and rounds the rest: 12.34567 becomes
// 12.3457. Exponents are refused for money, and Boolean accepts 0 but always reads back as a word.
const ConvertCase kConvertCases[] = {
    {FieldType::Integer, "42", true, "42"},
    {FieldType::Integer, " -7 ", true, "-7"},
    {FieldType::Integer, "12.0", true, "12"},
    {FieldType::Integer, "12.5", false, ""},
    {FieldType::Integer, "abc", false, ""},
    {FieldType::Integer, "", true, ""},  // blank clears
    {FieldType::Float, "2.5", true, "2.5"},
    {FieldType::Float, "1,5", false, ""},  // "." is the only decimal separator
    {FieldType::Currency, "12.34567", true, "12.3457"},
    {FieldType::Currency, "-0.5", true, "-0.5"},
    {FieldType::Currency, "1e3", false, ""},
    {FieldType::Boolean, "True", true, "True"},
    {FieldType::Boolean, "0", true, "False"},
    {FieldType::Boolean, "maybe", false, ""},
    {FieldType::Text, "نص عربي", true, "نص عربي"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DatasetFieldConversion, testing::ValuesIn(kConvertCases));

TEST(DatasetFields, TextIsCutAtDeclaredSizeOnCharacterBoundary) {
  Dataset ds;
  ds.AddField("T", FieldType::Text, 3);
  ds.CreateDataSet();
  ds.Append();
  // Four Arabic letters and an x, into a size of 3. Each of these letters takes two bytes in
  // UTF-8, so a cut after three bytes would split the second one; the size has to count
  // characters.
  ds.FieldByName("T").setAsString("سلامx");
  EXPECT_EQ(ds.FieldByName("T").AsString(), "سلا");
}

TEST(DatasetFields, OldValueIsTheStoredValueWhileEditing) {
  auto ds = makeItems(2);
  ds->Edit();
  ds->FieldByName("Name").setAsString("x");
  EXPECT_EQ(ds->FieldByName("Name").OldValue().AsString(), "a");
  EXPECT_EQ(ds->FieldByName("Name").AsString(), "x");
  ds->Post();
  // Post makes the typed value the stored one, so old and current agree again. A record being
  // appended has nothing stored, hence the Null below.
  EXPECT_EQ(ds->FieldByName("Name").OldValue().AsString(), "x");
  ds->Append();
  EXPECT_TRUE(ds->FieldByName("Name").OldValue().isNull());
}

TEST(DatasetFields, ValidateRefusesAndChangeFollows) {
  auto ds = makeItems(2);
  std::vector<std::string> changes;
  db::Field& qty = ds->FieldByName("Qty");
  // Runs before the value is stored and receives it as an argument; the field itself still holds
  // the old one. Throwing is how a handler refuses.
  qty.OnValidate = [](db::Field&, const Value& v) {
    if (v.AsInteger() < 0) throw DatasetError("الكمية سالبة", "negative quantity");
  };
  // Runs after the value is stored, so the field already reads 5. The refused -1 must not appear
  // in this list.
  qty.OnChange = [&](db::Field& f) { changes.push_back(f.AsString()); };
  ds->Edit();
  qty.setAsInteger(5);
  EXPECT_THROW(qty.setAsInteger(-1), DatasetError);
  EXPECT_EQ(qty.AsInteger(), 5);
  EXPECT_EQ(changes, std::vector<std::string>{"5"});
  // A read-only field refuses values even though its dataset is in edit.
  qty.ReadOnly = true;
  EXPECT_THROW(qty.setAsInteger(6), DatasetError);
}

TEST(DatasetFields, GetTextAndSetTextHooks) {
  auto ds = makeItems(1);
  db::Field& qty = ds->FieldByName("Qty");
  // Only the display text goes through this hook. AsString inside it gives the plain "1", to which
  // the sign is added.
  qty.OnGetText = [](const db::Field& f) { return "#" + f.AsString(); };
  // The reverse of the display hook: "#9" loses its first character, and 9 is stored through the
  // ordinary setter with its conversion.
  qty.OnSetText = [](db::Field& f, const std::string& s) { f.setAsString(s.substr(1)); };
  EXPECT_EQ(qty.DisplayText(), "#1");
  EXPECT_EQ(ds->DisplayTextAt(0, qty.Index()), "#1");
  ds->Edit();
  qty.setText("#9");
  EXPECT_EQ(qty.AsInteger(), 9);
}

// A float read back from the database shows without its binary noise, and nothing the
// user stored (up to four decimals, large amounts, negatives) is hidden.
TEST(DatasetFields, FloatsShowWithoutBinaryNoise) {
  // Pairs a double as stored with the text it must show. A tiny negative has to come out as "0"
  // without a minus sign, and 999999999.9999 must keep all four decimals.
  struct Case {
    double stored;
    const char* shown;
  } cases[] = {
      {1.11 + 4.44, "5.55"},          // 5.550000000000001
      {44.504999999999995, "44.505"},
      {16.505000000000003, "16.505"},
      {0.1 + 0.2, "0.3"},
      {160, "160"},
      {12.5, "12.5"},
      {1.2345, "1.2345"},
      {-3.0000000000000004, "-3"},
      {-1e-9, "0"},
      {999999999.9999, "999999999.9999"},
      {1e15, "1e+15"},
  };
  Dataset ds;
  ds.AddField("Amount", FieldType::Float);
  ds.CreateDataSet();
  for (const Case& c : cases) ds.AppendRecord({Value(c.stored)});
  ds.First();
  // The records were appended in the order of the table, so stepping through both together keeps
  // each value beside its expected text.
  for (const Case& c : cases) {
    EXPECT_EQ(ds.FieldByName("Amount").DisplayText(), c.shown) << c.stored;
    ds.Next();
  }
}

// --- events ------------------------------------------------------------------------------

struct EventLog {
  std::vector<std::string> seen;
  // Replaces the handlers the dataset had. They keep a pointer to this log, so it must stay alive
  // as long as the dataset may fire events.
  void attach(Dataset& ds) {
    // Builds one handler per event name, which saves writing a dozen lambdas. The name is kept as
    // a pointer, so it must be a string literal.
    auto add = [this](const char* n) { return [this, n](Dataset&) { seen.push_back(n); }; };
    ds.BeforeInsert = add("BeforeInsert");
    ds.AfterInsert = add("AfterInsert");
    ds.OnNewRecord = add("OnNewRecord");
    ds.BeforeEdit = add("BeforeEdit");
    ds.AfterEdit = add("AfterEdit");
    ds.BeforePost = add("BeforePost");
    ds.AfterPost = add("AfterPost");
    ds.BeforeCancel = add("BeforeCancel");
    ds.AfterCancel = add("AfterCancel");
    ds.BeforeDelete = add("BeforeDelete");
    ds.AfterDelete = add("AfterDelete");
    ds.BeforeScroll = add("BeforeScroll");
    ds.AfterScroll = add("AfterScroll");
    // Logs the state at the moment of the event, which shows whether the dataset had already
    // switched when it told its listeners.
    ds.OnStateChange = [this](Dataset& d) { seen.push_back(std::string("State:") + db::DatasetStateName(d.State())); };
  }
  // Empties the log as it reads it, so each check covers just the operations since the previous
  // one.
  std::string take() {
    std::string s;
    for (auto& e : seen) s += (s.empty() ? "" : ",") + e;
    seen.clear();
    return s;
  }
};

// Values OnNewRecord gives are defaults, not typing: a new record with nothing more is
// dropped by a move, one the user typed into is saved.
TEST(DatasetEvents, DefaultsOfANewRecordAreNotChanges) {
  auto ds = makeItems(3);
  ds->OnNewRecord = [](Dataset& d) { d.FieldByName("Name").setAsString("default"); };
  ds->Append();
  EXPECT_FALSE(ds->Modified());
  ds->First();
  EXPECT_EQ(ds->RecordCount(), 3);
  ds->Append();
  ds->FieldByName("Name").setAsString("typed");
  EXPECT_TRUE(ds->Modified());
  ds->First();
  EXPECT_EQ(ds->RecordCount(), 4);
}

TEST(DatasetEvents, FireInOrder) {
  auto ds = makeItems(2);
  EventLog log;
  log.attach(*ds);
  ds->Append();
  // The state changes before OnNewRecord because a handler there sets fields, which is refused
  // outside edit and insert.
  EXPECT_EQ(log.take(), "BeforeInsert,BeforeScroll,State:Insert,OnNewRecord,AfterInsert,AfterScroll");
  ds->FieldByName("Name").setAsString("n");
  ds->Post();
  EXPECT_EQ(log.take(), "BeforePost,State:Browse,AfterPost");
  ds->Edit();
  ds->Cancel();
  EXPECT_EQ(log.take(), "BeforeEdit,State:Edit,AfterEdit,BeforeCancel,State:Browse,AfterCancel");
  ds->First();
  EXPECT_EQ(log.take(), "BeforeScroll,AfterScroll");
  ds->Delete();
  // Deleting also moves to another record, so the scroll events are nested inside: the old record
  // is left before AfterDelete, and the new one is announced last.
  EXPECT_EQ(log.take(), "BeforeDelete,BeforeScroll,AfterDelete,AfterScroll");
}

struct AbortCase {
  const char* name;
  const char* event;
  const char* script;  // operation whose before-event throws
  DatasetState state;
  int recNo;
  int count;
  const char* currentName;
};

class DatasetBeforeEventAbort : public testing::TestWithParam<AbortCase> {};

TEST_P(DatasetBeforeEventAbort, LeavesTheRecordInItsState) {
  const AbortCase& c = GetParam();
  auto ds = makeItems(3);
  run(*ds, "Next;Edit;Set:Name=x");  // in edit on record 2 with a user value
  // Refusing a post or cancel needs an edit still pending. The other cases begin in browse with x
  // already stored, which is why all of them expect x.
  if (std::string(c.event) != "BeforePost" && std::string(c.event) != "BeforeCancel") run(*ds, "Post");
  // A type of its own, so that an error raised by the dataset itself cannot pass for the handler's
  // exception.
  struct Abort {};
  Dataset::Event thrower = [](Dataset&) { throw Abort{}; };
  std::string ev = c.event;
  // Assigned after the preparing script, which would otherwise trip over the handler too. Exactly
  // one of these matches in each case.
  if (ev == "BeforeInsert") ds->BeforeInsert = thrower;
  if (ev == "OnNewRecord") ds->OnNewRecord = thrower;
  if (ev == "BeforeEdit") ds->BeforeEdit = thrower;
  if (ev == "BeforePost") ds->BeforePost = thrower;
  if (ev == "BeforeCancel") ds->BeforeCancel = thrower;
  if (ev == "BeforeDelete") ds->BeforeDelete = thrower;
  if (ev == "BeforeScroll") ds->BeforeScroll = thrower;
  EXPECT_THROW(run(*ds, c.script), Abort);
  EXPECT_EQ(ds->State(), c.state);
  EXPECT_EQ(ds->RecNo(), c.recNo);
  EXPECT_EQ(ds->RecordCount(), c.count);
  EXPECT_EQ(ds->FieldByName("Name").AsString(), c.currentName);
}

// OnNewRecord differs from the rest: it throws when the insert has already begun, so the dataset
// must undo it and return from the appended row to record 2. The others are refused before
// anything has changed.
const AbortCase kAbortCases[] = {
    {"RefusedPostStaysInEditWithUserValues", "BeforePost", "Post", DatasetState::Edit, 2, 3, "x"},
    {"RefusedCancelStaysInEdit", "BeforeCancel", "Cancel", DatasetState::Edit, 2, 3, "x"},
    {"RefusedInsertAddsNothing", "BeforeInsert", "Insert", DatasetState::Browse, 2, 3, "x"},
    {"RefusedNewRecordDropsTheInsert", "OnNewRecord", "Append", DatasetState::Browse, 2, 3, "x"},
    {"RefusedEditStaysBrowsing", "BeforeEdit", "Edit", DatasetState::Browse, 2, 3, "x"},
    {"RefusedDeleteKeepsRecord", "BeforeDelete", "Delete", DatasetState::Browse, 2, 3, "x"},
    {"RefusedScrollStaysPut", "BeforeScroll", "Next", DatasetState::Browse, 2, 3, "x"},
};

INSTANTIATE_TEST_SUITE_P(Cases, DatasetBeforeEventAbort, testing::ValuesIn(kAbortCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DatasetEvents, RefusedPostCanBeRetried) {
  auto ds = makeItems(2);
  bool refuse = true;
  ds->BeforePost = [&](Dataset& d) {
    if (refuse) throw DatasetError("مرفوض", "refused");
    EXPECT_EQ(d.FieldByName("Name").AsString(), "x");
  };
  ds->Edit();
  ds->FieldByName("Name").setAsString("x");
  EXPECT_THROW(ds->Post(), DatasetError);
  // Row 0 is the record in edit, so ValueAt must read the buffer even after the refused Post.
  EXPECT_EQ(ds->ValueAt(0, 1).AsString(), "x") << "the grid still shows the user's value";
  refuse = false;
  ds->Post();
  EXPECT_EQ(ds->State(), DatasetState::Browse);
  // With nothing pending, Cancel has no effect and must not bring back the value from before the
  // Post.
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName("Name").AsString(), "x");
}

TEST(DatasetEvents, AfterPostMayPostAnotherDataset) {
  auto header = makeItems(1);
  auto lines = makeItems(2);
  lines->AfterPost = [&](Dataset& l) {
    db::Currency total;
    // Column 3 is Price. The new line is already counted because the state is back to Browse when
    // AfterPost runs: 10 + 20 + 5.25 gives 35.25, or 352500 in raw ten-thousandths.
    for (int i = 0; i < l.RecordCount(); ++i) total += l.ValueAt(i, 3).AsCurrency();
    header->Edit();
    header->FieldByName("Price").setAsCurrency(total);
    header->Post();
  };
  lines->Append();
  lines->FieldByName("Price").setAsString("5.25");
  lines->Post();
  EXPECT_EQ(header->FieldByName("Price").AsCurrency(), db::Currency::fromRaw(35'2500));
  EXPECT_EQ(header->State(), DatasetState::Browse);
}

// --- calculated fields, filter, locate, bookmarks ------------------------------------------

TEST(DatasetCalcFields, ComputedPerRecordAndAfterEdits) {
  Dataset ds;
  ds.AddField("Qty", FieldType::Integer);
  ds.AddField("Price", FieldType::Currency);
  ds.AddCalcField("Total", FieldType::Currency);
  int calls = 0;
  ds.OnCalcFields = [&](Dataset& d) {
    ++calls;
    // While this runs, the fields belong to the record being calculated, which need not be the
    // current one. That is how ValueAt can give 6 for the first row and 20 for the second.
    d.FieldByName("Total").setAsCurrency(d.FieldByName("Price").AsCurrency() * d.FieldByName("Qty").AsInteger());
  };
  ds.CreateDataSet();
  ds.AppendRecord({Value(2), Value(db::Currency::fromInt(3))});
  ds.AppendRecord({Value(4), Value(db::Currency::fromInt(5))});
  EXPECT_EQ(ds.ValueAt(0, 2).AsCurrency(), db::Currency::fromInt(6));
  EXPECT_EQ(ds.ValueAt(1, 2).AsCurrency(), db::Currency::fromInt(20));
  ds.First();
  ds.Edit();
  ds.FieldByName("Qty").setAsInteger(10);
  // Changing Qty makes the buffer's total stale, so it is worked out again when read: 10 x 3 is
  // 30. Cancel returns to 2 x 3.
  EXPECT_EQ(ds.FieldByName("Total").AsCurrency(), db::Currency::fromInt(30)) << "buffer recalculated";
  ds.Cancel();
  EXPECT_EQ(ds.FieldByName("Total").AsCurrency(), db::Currency::fromInt(6));
  EXPECT_THROW(ds.FieldByName("Total").setAsInteger(1), DatasetError) << "calculated fields are set only by OnCalcFields";
  EXPECT_TRUE(ds.Locate("Total", Value(db::Currency::fromInt(20))));
  EXPECT_EQ(ds.RecNo(), 2);
  // Counted from here because the values above have already caused calculations; two more reads
  // must add none.
  int before = calls;
  (void)ds.FieldByName("Total").AsCurrency();
  (void)ds.FieldByName("Total").AsCurrency();
  EXPECT_EQ(calls, before) << "a record is calculated once until it changes";
  // The field list is fixed while the dataset is open, calculated fields included.
  EXPECT_THROW(ds.AddCalcField("Late", FieldType::Integer), DatasetError);
}

TEST(DatasetFilter, HidesRecordsAndKeepsCurrentWhenVisible) {
  auto ds = makeItems(5);
  ds->Locate("Id", Value(4));
  // The filter reads fields through the dataset it is given, and there they stand for the record
  // being judged. Of the five, Ids 2 and 4 pass.
  ds->setFilter([](Dataset& d) { return d.FieldByName("Qty").AsInteger() % 2 == 0; });
  EXPECT_EQ(ds->RecordCount(), 5) << "filter not active until Filtered";
  ds->setFiltered(true);
  EXPECT_EQ(ds->RecordCount(), 2);
  // Record 4 passes the filter, so the cursor stays on it although its position changes from 4 to
  // 2.
  EXPECT_EQ(ds->FieldByName("Id").AsInteger(), 4);
  ds->First();
  EXPECT_EQ(ds->FieldByName("Id").AsInteger(), 2);
  ds->Next();
  EXPECT_EQ(ds->FieldByName("Id").AsInteger(), 4);
  ds->Next();
  EXPECT_TRUE(ds->Eof());
  EXPECT_FALSE(ds->Locate("Id", Value(3))) << "hidden records are not found";
  // A new filter takes effect at once while Filtered is on, without switching it off and on again.
  ds->setFilter([](Dataset& d) { return d.FieldByName("Name").AsString() == "zzz"; });
  EXPECT_TRUE(ds->IsEmpty());
  ds->setFiltered(false);
  EXPECT_EQ(ds->RecordCount(), 5);
}

TEST(DatasetLocate, OneAndTwoFieldsWithOptions) {
  Dataset ds;
  ds.AddField("Trans_Id", FieldType::Integer);
  ds.AddField("Trans_Type", FieldType::Integer);
  ds.AddField("Name", FieldType::Text);
  ds.CreateDataSet();
  ds.AppendRecord({Value(1), Value(1), Value("Alpha")});
  ds.AppendRecord({Value(1), Value(2), Value("Beta")});
  ds.AppendRecord({Value(2), Value(1), Value("alphabet")});
  ds.First();
  EXPECT_TRUE(ds.Locate("Trans_Id;Trans_Type", {Value(1), Value(2)}));
  EXPECT_EQ(ds.RecNo(), 2);
  // Names are matched without regard to case or to blanks around the semicolon. The text "2" and
  // the float 1.0 become integers, which finds record 3.
  EXPECT_TRUE(ds.Locate("trans_id ; TRANS_TYPE", {Value("2"), Value(1.0)})) << "values convert to the field type";
  EXPECT_EQ(ds.RecNo(), 3);
  EXPECT_FALSE(ds.Locate("Trans_Id;Trans_Type", {Value(2), Value(2)}));
  EXPECT_EQ(ds.RecNo(), 3) << "not found leaves the cursor";
  EXPECT_FALSE(ds.Locate("Name", Value("alpha")));
  // Ignoring case alone still compares the whole text, so this finds "Alpha" and would not accept
  // "alphabet".
  EXPECT_TRUE(ds.Locate("Name", Value("alpha"), {.caseInsensitive = true}));
  EXPECT_EQ(ds.RecNo(), 1);
  // partialKey matches the beginning of the text, here still with exact case.
  EXPECT_TRUE(ds.Locate("Name", Value("alphab"), {.caseInsensitive = false, .partialKey = true}));
  EXPECT_EQ(ds.RecNo(), 3);
  // The number of values has to equal the number of fields; a short list is an error and not a
  // looser search.
  EXPECT_THROW(ds.Locate("Trans_Id;Trans_Type", {Value(1)}), DatasetError);
  EXPECT_EQ(ds.Lookup("Trans_Id;Trans_Type", {Value(1), Value(2)}, "Name"), std::vector<Value>{Value("Beta")});
  EXPECT_EQ(ds.RecNo(), 3) << "Lookup does not move";
  EXPECT_TRUE(ds.Lookup("Name", {Value("none")}, "Name").empty());
}

TEST(DatasetBookmarks, SurviveMovesAndFiltersNotDeletes) {
  auto ds = makeItems(4);
  ds->setRecNo(3);
  // Marks the record c itself and not position 3. After the insert in front of it c is at 4 and is
  // still found; once c is deleted, the bookmark is no longer valid.
  db::Bookmark b = ds->GetBookmark();
  ds->First();
  EXPECT_TRUE(ds->BookmarkValid(b));
  EXPECT_TRUE(ds->GotoBookmark(b));
  EXPECT_EQ(ds->FieldByName("Name").AsString(), "c");
  ds->First();
  ds->Insert();
  ds->FieldByName("Name").setAsString("new");
  ds->Post();
  EXPECT_TRUE(ds->GotoBookmark(b)) << "still valid after an insert before it";
  EXPECT_EQ(ds->FieldByName("Name").AsString(), "c");
  ds->Delete();
  EXPECT_FALSE(ds->BookmarkValid(b));
  EXPECT_FALSE(ds->GotoBookmark(b));
  EXPECT_FALSE(ds->BookmarkValid(0));
}

TEST(DatasetWindow, ReadsRowsWithoutMovingAndClips) {
  auto ds = makeItems(5);
  ds->setRecNo(2);
  int scrolls = 0;
  ds->AfterScroll = [&](Dataset&) { ++scrolls; };
  // Positions start at 0, so 3 is d, and the ten rows asked for are clipped to the two that exist.
  auto w = ds->Window(3, 10);
  ASSERT_EQ(w.size(), 2u);
  EXPECT_EQ(w[0][1].AsString(), "d");
  EXPECT_EQ(w[1][0].AsInteger(), 5);
  EXPECT_TRUE(ds->Window(7, 3).empty());
  EXPECT_TRUE(ds->ValueAt(99, 0).isNull());
  EXPECT_TRUE(ds->ValueAt(0, 99).isNull());
  EXPECT_EQ(ds->RecNo(), 2);
  EXPECT_EQ(scrolls, 0);
}

TEST(DatasetMemory, EmptyDataSetAndReopen) {
  auto ds = makeItems(3);
  ds->EmptyDataSet();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_EQ(ds->RecordCount(), 0);
  ds->AppendRecord({Value(9), Value("z")});
  EXPECT_EQ(ds->RecordCount(), 1);
  EXPECT_TRUE(ds->FieldByName("Qty").IsNull()) << "values not given stay null";
  // Closing an in-memory dataset discards its rows, as there is no statement to read them from
  // again. The fields stay, so Open gives an empty but usable dataset.
  ds->Close();
  EXPECT_FALSE(ds->Active());
  ds->Open();
  EXPECT_TRUE(ds->Active());
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_THROW(ds->AppendRecord({Value("not a number")}), DatasetError);
  EXPECT_EQ(ds->State(), DatasetState::Browse) << "a refused AppendRecord leaves no half record";
  EXPECT_EQ(ds->RecordCount(), 0);
}

// --- observers ---------------------------------------------------------------------------------

struct Recorder : db::DatasetObserver {
  std::vector<std::string> seen;
  std::function<void()> onEvent;
  void dataEvent(Dataset&, db::DataEvent ev, const db::Field* f) override {
    // Indexed by the numeric value of the event, so this list must stay in the order of the
    // DataEvent enumeration.
    const char* names[] = {"DatasetChanged", "Scrolled", "RecordChanged", "FieldChanged", "StateChanged", "Destroyed"};
    seen.push_back(std::string(names[static_cast<int>(ev)]) + (f ? ":" + f->Name() : ""));
    // Called after the event is noted, which lets a test free other observers in the middle of a
    // notification.
    if (onEvent) onEvent();
  }
};

TEST(DatasetObservers, AreToldOfChanges) {
  auto ds = makeItems(2);
  Recorder r;
  ds->addObserver(&r);
  ds->addObserver(&r);  // twice is once
  ds->Next();
  ds->Edit();
  ds->FieldByName("Qty").setAsInteger(3);
  ds->Post();
  // Each event appears once although the observer was added twice. Post reports the state first
  // and the record after it.
  EXPECT_EQ(r.seen, (std::vector<std::string>{"Scrolled", "StateChanged", "FieldChanged:Qty", "StateChanged",
                                               "RecordChanged"}));
  r.seen.clear();
  // The calls nest, so the first EnableControls below changes nothing. The second one replaces
  // everything missed meanwhile with a single DatasetChanged.
  ds->DisableControls();
  ds->DisableControls();
  ds->First();
  ds->Next();
  ds->EnableControls();
  EXPECT_TRUE(r.seen.empty());
  ds->EnableControls();
  EXPECT_EQ(r.seen, std::vector<std::string>{"DatasetChanged"});
  ds->removeObserver(&r);
  r.seen.clear();
  ds->First();
  EXPECT_TRUE(r.seen.empty());
}

TEST(DatasetObservers, FreedObserverAndFreedDatasetAreSafe) {
  auto ds = makeItems(3);
  auto gone = std::make_unique<Recorder>();
  ds->addObserver(gone.get());
  gone.reset();  // a control freed without telling the dataset
  ds->Next();    // must not reach the freed observer

  // An observer that frees another observer from inside a notification.
  auto victim = std::make_unique<Recorder>();
  Recorder killer;
  // The killer is added first, so it is notified first and frees the victim while the dataset is
  // still going through its observers. The dataset must notice that and skip the freed one.
  killer.onEvent = [&] { victim.reset(); };
  ds->addObserver(&killer);
  ds->addObserver(victim.get());
  ds->Next();
  EXPECT_EQ(victim, nullptr);

  Recorder watcher;
  {
    auto shortLived = makeItems(1);
    shortLived->addObserver(&watcher);
    EXPECT_EQ(watcher.observed().size(), 1u);
  }
  // A dying dataset sends a last event and removes itself from the observer's list, so the
  // observer keeps no pointer to it.
  EXPECT_EQ(watcher.seen.back(), "Destroyed");
  EXPECT_TRUE(watcher.observed().empty());
}

// --- master/detail in memory ----------------------------------------------------------------------

TEST(DatasetMasterDetail, InMemoryMasterDrivesDetailParams) {
  // The in-memory detail has no statement: following keeps its Params in step so code
  // can read the master's key from them.
  auto master = makeItems(3);
  Dataset detail;
  detail.AddField("X", FieldType::Integer);
  detail.CreateDataSet();
  // The master's Id supplies the parameter, and X is the detail's own field that receives it on a
  // new record. The two names differ, so both are given.
  detail.setMaster(master.get(), "Id", "X");
  EXPECT_EQ(detail.Params(), std::vector<Value>{Value(1)});
  master->Next();
  EXPECT_EQ(detail.Params(), std::vector<Value>{Value(2)});
  detail.Append();
  EXPECT_EQ(detail.FieldByName("X").AsInteger(), 2) << "link field filled from the master";
  detail.Cancel();
  // Closing the master closes its detail, even an in-memory one without a statement.
  master->Close();
  EXPECT_FALSE(detail.Active());
  // A dataset as its own master would follow itself, so the link is refused.
  EXPECT_THROW(detail.setMaster(&detail, "X"), DatasetError);
}

}  // namespace
