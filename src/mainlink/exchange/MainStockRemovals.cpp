/*
 * Settles what becomes of a record the main stock deleted: it goes, or it stays because rows here
 * name it. What stays is remembered in Options rows of user -1, whose names are built from a
 * prefix and the record's code, so a later run finds them again. The sentences for the user gather
 * in said_, in both languages, and are put together at the end by Notice(). A failure lands in
 * error_, which is not cleared here, so ok() stays false for the rest of the object's life.
 */
#include "mainlink/exchange/MainStockRemovals.h"

#include <nlohmann/json.hpp>

#include "foundation/routines/Messages.h"
#include "foundation/schema/MasterReferences.h"
#include "mainlink/exchange/PackageTexts.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"

namespace exchange {
namespace {

// The Options rows (user -1) of the records the main stock deleted that are kept here.
std::string NoteName(std::string_view master, const std::string& id) {
  // The table's name goes in as the caller spells it. Note(), IsKept() and Forget() build the name
  // alike, so a table needs one spelling throughout: item A1 gives MainDeleted:Items:A1.
  return "MainDeleted:" + std::string(master) + ":" + id;
}
// An item's unit kept here (short, to fit the row's name).
constexpr const char* kItemUnitNote = "MainDeleted:IU:";
// Item A:1 with unit 2 gives MainDeleted:IU:A:1:2. KeptItemUnits() takes this apart again, so a
// change of the form must be made in both.
std::string ItemUnitNote(const std::string& item, const std::string& unit) { return kItemUnitNote + item + ":" + unit; }
// An item made again whose rows kept here a download cut short has still to settle.
constexpr const char* kMadeAgainNote = "MainMadeAgain:";

// What names a record of `master` here, as the masters' screens look for it before a
// deletion: the columns the schema declares as naming it; an item group is named by its
// items and its sub-groups (the groups' screen).
std::vector<schema::TableColumn> UsagesOf(std::string_view master) {
  if (db::SameName(master, "IGroups")) return {{"Items", "Group_id", 0}, {"IGroups", "Parent_id", 0}};
  std::vector<schema::TableColumn> out;
  for (const schema::ColumnReference& r : schema::ReferencesNaming(master)) out.push_back({r.table, r.column, r.setting});
  return out;
}

// The rows that name one unit of one item: each row naming a unit and an item (a document's
// line, an item's own unit or stocktaking unit), the item and unit being these.
struct UnitUsage {
  std::string table, itemColumn, unitColumn;
};
// Worked out from the schema's references at the first call and shared by the later ones. It pairs
// each column that names a unit with the column of the same table that names the item.
const std::vector<UnitUsage>& UnitUsages() {
  static const std::vector<UnitUsage> usages = [] {
    std::vector<UnitUsage> out;
    for (const schema::ColumnReference& u : schema::ReferencesNaming("LUnit")) {
      // A reference that carries a setting is left out, for units here and for items below: a
      // UnitUsage has two columns to compare and no place for a setting.
      if (u.setting != 0) continue;
      std::string item;
      // In Items the item is the row's own key and not a reference to Items, so it is set by hand.
      // The loop below finds it for tables that name Items in a column, the last match winning.
      if (db::SameName(u.table, "Items")) item = "Item_id";
      for (const schema::ColumnReference& i : schema::ReferencesNaming("Items"))
        if (i.setting == 0 && db::SameName(i.table, u.table)) item = i.column;
      // A table that names units but no item is passed over, as its rows cannot tell whose unit
      // they mean.
      if (!item.empty()) out.push_back({u.table, item, u.column});
    }
    return out;
  }();
  return usages;
}

// A table for which the schema declares no title is shown by its own name, in both languages.
std::string Title(const std::string& table, bool arabic) {
  const std::optional<schema::TableTitle> t = schema::TitleOf(table);
  if (!t) return table;
  return arabic ? t->arabic : t->english;
}

// The first `chars` characters of a UTF-8 text.
std::string FirstChars(const std::string& s, size_t chars) {
  // Counts in bytes but stops between characters: continuation bytes (10xxxxxx) go with the byte
  // that leads them, so a cut never leaves half a letter. Two Arabic letters of two bytes each
  // give i = 4.
  size_t i = 0;
  for (size_t n = 0; i < s.size() && n < chars; ++n) {
    ++i;
    while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  }
  return s.substr(0, i);
}

// Leaves out the continuation bytes, so it measures as FirstChars() cuts, and WithCode() can
// subtract one from the other.
size_t CharCount(const std::string& s) {
  size_t n = 0;
  for (unsigned char ch : s) n += (ch & 0xC0) != 0x80;
  return n;
}

// A name a kept record gives up, made its own by the record's code, cut to leave it room.
std::string WithCode(const std::string& name, const std::string& code) {
  const std::string tail = " [" + code + "]";
  constexpr size_t kNameChars = 100;
  // For the code A1 the tail " [A1]" is 5 characters and leaves 95 for the name. The name is what
  // gets cut, never the code, which tells the result apart from other names; a tail of 100
  // characters or more leaves no room and stands alone.
  const size_t room = kNameChars > CharCount(tail) ? kNameChars - CharCount(tail) : 0;
  return FirstChars(name, room) + tail;
}

}  // namespace

bool Removals::Guards(std::string_view table) {
  for (const char* t : {"Items", "LUnit", "IGroups", "Items_units"})
    if (db::SameName(table, t)) return true;
  return false;
}

// A unit of an item is looked for by item and unit together, in one query over UnitUsages(); other
// records go by their first key value through schema::FirstUsage(). Both answer a position in the
// list of usages, turned back into a table name here. No table is also the answer for a key that
// is too short and for a failed read, so look at ok() before deleting on the strength of it.
std::optional<std::string> Removals::NamedBy(std::string_view table, const db::Params& key) {
  if (key.empty()) return std::nullopt;
  if (db::SameName(table, "Items_units")) {
    if (key.size() < 2) return std::nullopt;
    const std::vector<UnitUsage>& usages = UnitUsages();
    if (usages.empty()) return std::nullopt;
    // Builds SELECT CASE WHEN EXISTS (...) THEN 0 WHEN EXISTS (...) THEN 1 ... ELSE -1 END, so one
    // round trip gives the position of the first usage that has such a row, or -1 when none has.
    std::string sql = "SELECT CASE";
    db::Params params;
    for (size_t i = 0; i < usages.size(); ++i) {
      sql += " WHEN EXISTS (SELECT 1 FROM " + usages[i].table + " WHERE " + usages[i].itemColumn + " = ? AND " +
             usages[i].unitColumn + " = ?) THEN " + std::to_string(i);
      // Item, then unit, pushed again for each EXISTS, in the order of its two placeholders.
      params.push_back(key[0]);
      params.push_back(key[1]);
    }
    const db::QueryResult r = c_.query(sql + " ELSE -1 END", params);
    if (!r.ok) {
      error_ = r.error;
      return std::nullopt;
    }
    const long long first = r.scalar().AsInteger();
    if (first < 0 || first >= static_cast<long long>(usages.size())) return std::nullopt;
    return usages[static_cast<size_t>(first)].table;
  }
  const std::vector<schema::TableColumn> usages = UsagesOf(table);
  std::string error;
  const std::optional<int> first = schema::FirstUsage(c_, usages, key[0], error);
  // An empty optional is a failed read; a negative position means that nothing names the record.
  if (!first) {
    error_ = error;
    return std::nullopt;
  }
  if (*first < 0 || *first >= static_cast<int>(usages.size())) return std::nullopt;
  return usages[static_cast<size_t>(*first)].table;
}

// A note already there makes the insert affect 0 rows, which answers false just as a failed write
// does. Callers tell the two apart by returning ok().
bool Removals::Note(std::string_view table, const std::string& id, const std::string* unit) {
  // Noted once: a later download that finds it still kept says nothing again.
  const db::ExecResult r = c_.exec(
      "INSERT INTO Options (User_id, Option_name, Option_data) VALUES (-1, ?, '') ON CONFLICT (User_id, Option_name) "
      "DO NOTHING",
      {unit ? ItemUnitNote(id, *unit) : NoteName(table, id)});
  if (!r.ok) error_ = r.error;
  return r.ok && r.affected > 0;
}

// Uses the same note as Keep() does for an item's unit, so whichever of the two comes first is the
// one that is said, and the other stays quiet until UnitMadeAgain() removes the note.
bool Removals::KeepUnitNotAtMain(const std::string& item, const std::string& unit, const std::string& namedBy) {
  if (!Note("Items_units", item, &unit)) return ok();
  say("ليس لدى المستودع الرئيسي الوحدة «" + unit + "» للصنف «" + item + "»، وبقيت هنا لأنها مستخدمة في: " +
          Title(namedBy, true) + ".",
      "The main stock does not have the unit '" + unit + "' for the item '" + item +
          "'; it stays here because it is used by the " + Title(namedBy, false) + ".");
  return true;
}

// Writes the note first and speaks only if it was new. A record noted by an earlier run therefore
// gives true with nothing added to the notice.
bool Removals::Keep(std::string_view table, const db::Params& key, const std::string& namedBy) {
  const std::string id = key.empty() ? std::string() : key[0].AsString();
  const bool itemUnit = db::SameName(table, "Items_units");
  const std::string unit = itemUnit && key.size() > 1 ? key[1].AsString() : std::string();
  if (!Note(table, id, itemUnit ? &unit : nullptr)) return ok();
  if (itemUnit) {
    say("حذف المستودع الرئيسي الوحدة «" + unit + "» من الصنف «" + id + "»، وبقيت هنا لأنها مستخدمة في: " +
            Title(namedBy, true) + ".",
        "The main stock deleted the unit '" + unit + "' of the item '" + id + "'; it stays here because it is used by the " +
            Title(namedBy, false) + ".");
    return true;
  }
  // The Arabic verb, pronoun and adjective below agree with the gender of the record's word, so a
  // new kind of record needs its feminine flag set rightly in the schema.
  const schema::TableTitle word = schema::RecordWordOf(table);
  say("حذف المستودع الرئيسي " + word.arabic + " «" + id + "»، و" + (word.feminine ? "بقيت" : "بقي") +
          " هنا لأن" + (word.feminine ? "ها" : "ه") + " مستخدم" + (word.feminine ? "ة" : "") + " في: " +
          Title(namedBy, true) + ".",
      "The main stock deleted the " + word.english + " '" + id + "'; it stays here because it is used by the " +
          Title(namedBy, false) + ".");
  return true;
}

// Removing no row is success too, so it may be called for a unit that was never kept. Once the
// note is gone, keeping that unit again is said again.
bool Removals::UnitMadeAgain(const std::string& item, const std::string& unit) {
  const db::ExecResult r =
      c_.exec("DELETE FROM Options WHERE User_id = -1 AND Option_name = ?", {ItemUnitNote(item, unit)});
  if (!r.ok) error_ = r.error;
  return r.ok;
}

// Adds to `out` without emptying it, and leaves it untouched when the read fails. The prefix holds
// neither % nor _, so LIKE takes it literally.
bool Removals::KeptItemUnits(std::vector<std::pair<std::string, std::string>>& out) {
  const std::string prefix = kItemUnitNote;
  const db::QueryResult r =
      c_.query("SELECT Option_name FROM Options WHERE User_id = -1 AND Option_name LIKE ?", {prefix + "%"});
  if (!r.ok) {
    error_ = r.error;
    return false;
  }
  for (const auto& row : r.rows) {
    // The item's code may hold a colon; the unit, a number, is after the last one.
    const std::string name = row[0].AsString().substr(prefix.size());
    // What is left of the name, such as A:1:2, splits into item A:1 and unit 2; splitting at the
    // first colon would give item A. A name without a colon is passed over.
    const size_t colon = name.rfind(':');
    if (colon != std::string::npos) out.emplace_back(name.substr(0, colon), name.substr(colon + 1));
  }
  return true;
}

// False may also mean that the read failed, which ok() tells. Units of items are noted under
// another prefix and are not found here.
bool Removals::IsKept(std::string_view master, const std::string& id) {
  const db::QueryResult r =
      c_.query("SELECT Count(*) FROM Options WHERE User_id = -1 AND Option_name = ?", {NoteName(master, id)});
  if (!r.ok) {
    error_ = r.error;
    return false;
  }
  return r.scalar().AsInteger() != 0;
}

bool Removals::Forget(std::string_view master, const std::string& id) {
  const db::ExecResult r =
      c_.exec("DELETE FROM Options WHERE User_id = -1 AND Option_name = ?", {NoteName(master, id)});
  if (!r.ok) error_ = r.error;
  return r.ok;
}

// The first return gives true for a record that was not kept and false when IsKept() could not
// read. The note goes before the sentence is added, so nothing is said of a note that could not be
// removed.
bool Removals::MadeAgain(std::string_view master, const std::string& id) {
  if (!IsKept(master, id)) return ok();
  if (!Forget(master, id)) return false;
  SayMadeAgain(master, id);
  return true;
}

// Unlike Note(), this counts a mark already there as success, so a run that goes on after a cut
// may mark the same item again.
bool Removals::MarkMadeAgain(const std::string& item) {
  const db::ExecResult r = c_.exec(
      "INSERT INTO Options (User_id, Option_name, Option_data) VALUES (-1, ?, '') ON CONFLICT (User_id, Option_name) "
      "DO NOTHING",
      {std::string(kMadeAgainNote) + item});
  if (!r.ok) error_ = r.error;
  return r.ok;
}

bool Removals::MadeAgainPending(const std::string& item) {
  const db::QueryResult r = c_.query("SELECT Count(*) FROM Options WHERE User_id = -1 AND Option_name = ?",
                                     {std::string(kMadeAgainNote) + item});
  if (!r.ok) {
    error_ = r.error;
    return false;
  }
  return r.scalar().AsInteger() > 0;
}

// An item without a mark succeeds as well, so the caller need not ask MadeAgainPending() first.
bool Removals::Settled(const std::string& item) {
  const db::ExecResult r = c_.exec("DELETE FROM Options WHERE User_id = -1 AND Option_name = ?",
                                   {std::string(kMadeAgainNote) + item});
  if (!r.ok) error_ = r.error;
  return r.ok;
}

// The prefix differs from that of the deletion notes, so records kept as deleted at the main stock
// stay noted.
bool Removals::ForgetPending() {
  const db::ExecResult r = c_.exec("DELETE FROM Options WHERE User_id = -1 AND Option_name LIKE ?",
                                   {std::string(kMadeAgainNote) + "%"});
  if (!r.ok) error_ = r.error;
  return r.ok;
}

// Adds the sentence and leaves the notes in Options alone. say() drops a sentence it already
// holds, so a second call for the same record adds nothing.
void Removals::SayMadeAgain(std::string_view master, const std::string& id) {
  const schema::TableTitle word = schema::RecordWordOf(master);
  say("أعاد المستودع الرئيسي إنشاء " + word.arabic + " «" + id + "»، فأصبح السجل الباقي هنا بهذا الرمز سجله من جديد.",
      "The main stock made the " + word.english + " '" + id + "' again; the one kept here under that code is its " +
          "record again.");
}

// `to` serves the sentence alone: writing the barcode for that item is left to the caller, after
// this. A barcode the item does not hold removes no row, says nothing and succeeds.
bool Removals::GiveBarcode(const std::string& item, const std::string& barcode, const std::string& to) {
  const db::ExecResult r = c_.exec("DELETE FROM Items_Barcode WHERE Item_ID = ? AND BarCode = ?", {item, barcode});
  if (!r.ok) {
    error_ = r.error;
    return false;
  }
  if (r.affected > 0)
    say("أعطى الصنف «" + item + "» الباقي هنا الباركود «" + text::Quote(barcode) + "» للصنف «" + to +
            "» كما في المستودع الرئيسي.",
        "The item '" + item + "', kept here, gave its barcode '" + text::Quote(barcode) + "' to the item '" + to +
            "' as at the main stock.");
  return true;
}

bool Removals::GiveName(const std::string& item, const std::string& column, const std::string& to) {
  // The column's name is joined into the SQL below, so it is first brought down to one of two
  // fixed words; whatever is not Name_a is taken as Name_e.
  const bool arabic = db::SameName(column, "Name_a");
  const std::string col = arabic ? "Name_a" : "Name_e";
  const db::QueryResult r = c_.query("SELECT " + col + " FROM Items WHERE Item_id = ?", {item});
  if (!r.ok) {
    error_ = r.error;
    return false;
  }
  if (r.rows.empty()) return true;
  const std::string name = r.rows[0][0].AsString();
  // Tea of item A1 becomes Tea [A1]. This has to come before the row of `to` is written, since a
  // column that holds each value once would refuse the name while this item still has it.
  const std::string renamed = WithCode(name, item);
  const db::ExecResult u = c_.exec("UPDATE Items SET " + col + " = ? WHERE Item_id = ?", {renamed, item});
  if (!u.ok) {
    error_ = u.error;
    return false;
  }
  const std::string fieldA = arabic ? "الاسم العربي" : "الاسم الإنجليزي", fieldE = arabic ? "Arabic name" : "English name";
  say("أعطى الصنف «" + item + "» الباقي هنا " + fieldA + " «" + text::Quote(name) + "» للصنف «" + to +
          "» كما في المستودع الرئيسي، وصار اسمه «" + text::Quote(renamed) + "».",
      "The item '" + item + "', kept here, gave its " + fieldE + " '" + text::Quote(name) + "' to the item '" + to +
          "' as at the main stock, and is now called '" + text::Quote(renamed) + "'.");
  return true;
}

// Works as GiveName() does, on the single name a group has: Drinks of group 7 becomes Drinks [7].
// A group that is not here has nothing to give up, which is success.
bool Removals::GiveGroupName(const std::string& group, const std::string& to) {
  const db::QueryResult r = c_.query("SELECT Group_name FROM IGroups WHERE Group_id = ?", {group});
  if (!r.ok) {
    error_ = r.error;
    return false;
  }
  if (r.rows.empty()) return true;
  const std::string name = r.rows[0][0].AsString();
  const std::string renamed = WithCode(name, group);
  const db::ExecResult u = c_.exec("UPDATE IGroups SET Group_name = ? WHERE Group_id = ?", {renamed, group});
  if (!u.ok) {
    error_ = u.error;
    return false;
  }
  say("أعطت مجموعة الأصناف «" + group + "» الباقية هنا اسمها «" + text::Quote(name) + "» للمجموعة «" + to +
          "» كما في المستودع الرئيسي، وصار اسمها «" + text::Quote(renamed) + "».",
      "The item group '" + group + "', kept here, gave its name '" + text::Quote(name) + "' to the group '" + to +
          "' as at the main stock, and is now called '" + text::Quote(renamed) + "'.");
  return true;
}

bool Removals::LetItemGo(const std::string& item) {
  // The tables come from the schema: one newly declared as belonging to Items is cleared here with
  // no change to this code. References with a setting are left out, as the DELETE has no condition
  // for it.
  for (const schema::ColumnReference& r : schema::ColumnReferences())
    if (r.kind == schema::ReferenceKind::BelongsTo && r.setting == 0 && db::SameName(r.master, "Items"))
      if (const db::ExecResult d = c_.exec("DELETE FROM " + r.table + " WHERE " + r.column + " = ?", {item}); !d.ok) {
        error_ = d.error;
        return false;
      }
  if (!LetStandInsGo(item)) return false;
  const db::ExecResult d = c_.exec("DELETE FROM Items WHERE Item_id = ?", {item});
  if (!d.ok) error_ = d.error;
  return d.ok;
}

bool Removals::LetStandInsGo(const std::string& item) {
  const db::QueryResult r = c_.query("SELECT Item_id FROM Items_alter WHERE Alter_id = ? ORDER BY Item_id", {item});
  if (!r.ok) {
    error_ = r.error;
    return false;
  }
  if (r.rows.empty()) return true;
  const db::ExecResult d = c_.exec("DELETE FROM Items_alter WHERE Alter_id = ?", {item});
  if (!d.ok) {
    error_ = d.error;
    return false;
  }
  // Reached once the delete has succeeded, so no sentence tells of a row that is still there.
  for (const auto& row : r.rows) {
    const std::string of = row[0].AsString();
    say("حُذف البديل «" + item + "» من بدائل الصنف «" + of + "» مع الصنف «" + item + "» الذي حذفه المستودع الرئيسي.",
        "The stand-in '" + item + "' of the item '" + of + "' went with the item '" + item +
            "', which the main stock deleted.");
  }
  return true;
}

// What a row the branch added to a main-stock record is called, and its record: the words of
// the notice that says it went.
struct TDroppedWords {
  const char* rowA;   // with its article: «الباركود»
  const char* fromA;  // what it was taken from: «الصنف», «بدائل الصنف»
  const char* ownerA;
  bool feminine;  // the row's Arabic noun
  const char* rowE;
  const char* ownerE;
};

namespace {

// Values follow the order of the fields in TDroppedWords. The unit alone is feminine, which
// changes its verb, its demonstrative and the pronouns of its sentence.
constexpr TDroppedWords kBarcode{"الباركود", "الصنف", "الصنف", false, "barcode", "item"};
constexpr TDroppedWords kStandIn{"البديل", "بدائل الصنف", "الصنف", false, "stand-in", "item"};
constexpr TDroppedWords kUnit{"الوحدة", "الصنف", "الصنف", true, "unit", "item"};
constexpr TDroppedWords kPart{"المكوّن", "الطقم", "الطقم", false, "part", "kit"};

}  // namespace

// One pattern serves the four kinds of row, with the words of each put in. It touches no table:
// the row's deletion is the caller's work.
void Removals::rowDropped(const TDroppedWords& w, const std::string& owner, const std::string& row) {
  const std::string r = text::Quote(row), o = text::Quote(owner);
  say(std::string(w.feminine ? "حُذفت " : "حُذف ") + w.rowA + " «" + r + "» من " + w.fromA + " «" + o +
          "» لأن المستودع الرئيسي ليس لديه " + (w.feminine ? "هذه " : "هذا ") + w.rowA + " لهذا " + w.ownerA +
          "؛ " + (w.feminine ? "أضفها" : "أضفه") + " في المستودع الرئيسي " + (w.feminine ? "لتبقى." : "ليبقى."),
      std::string("The ") + w.rowE + " '" + r + "' of the " + w.ownerE + " '" + o +
          "' was removed because the main stock does not have it for that " + w.ownerE +
          "; add it at the main stock to keep it.");
}

void Removals::BarcodeDropped(const std::string& item, const std::string& barcode) { rowDropped(kBarcode, item, barcode); }
void Removals::StandInDropped(const std::string& item, const std::string& standIn) { rowDropped(kStandIn, item, standIn); }
void Removals::UnitDropped(const std::string& item, const std::string& unit) { rowDropped(kUnit, item, unit); }
void Removals::PartDropped(const std::string& kit, const std::string& part) { rowDropped(kPart, kit, part); }

// Gives [["arabic","english"],...], the form Restore() accepts, with the whole list and not just
// the lines Notice() shows. Bytes that are not valid UTF-8 are replaced, where the default
// handling of dump() would throw.
std::string Removals::Kept() const {
  if (said_.empty()) return {};
  nlohmann::json notes = nlohmann::json::array();
  // As `notes` is an array, the braced pair is added as an array of two strings; in an object it
  // would be taken as a key and its value.
  for (const Said& s : said_) notes.push_back({s.arabic, s.english});
  return notes.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

bool Removals::Restore(const std::string& kept) {
  if (kept.empty()) return true;
  // Parsing without exceptions gives a discarded value for broken text, which is no array and so
  // is refused below.
  const nlohmann::json notes = nlohmann::json::parse(kept, nullptr, false);
  if (!notes.is_array()) return false;
  // Gathered apart and checked to the end first, so a refused text leaves said_ as it was.
  std::vector<Said> earlier;
  for (const auto& n : notes) {
    if (!n.is_array() || n.size() != 2 || !n[0].is_string() || !n[1].is_string()) return false;
    earlier.push_back({n[0].get<std::string>(), n[1].get<std::string>()});
  }
  // Goes in without the look for repeats that say() makes, so restore before this run says
  // anything. A count taken from SaidSoFar() earlier no longer marks the same place, as everything
  // moves back by the number restored.
  said_.insert(said_.begin(), earlier.begin(), earlier.end());
  return true;
}

std::string Removals::Notice() const {
  if (said_.empty()) return {};
  // The language is chosen when the notice is read and not when a sentence is said, which is why
  // both texts are kept.
  const bool arabic = SessionIsRTL();
  // A box of a screenful: the first lines, then how many more.
  constexpr size_t kShown = 20;
  std::string out;
  for (size_t i = 0; i < said_.size() && i < kShown; ++i)
    out += (out.empty() ? "" : "\r\n") + (arabic ? said_[i].arabic : said_[i].english);
  // With 25 sentences the first 20 are shown and a last line tells of 5 more; with exactly 20
  // there is no such line.
  if (said_.size() > kShown) {
    const std::string more = std::to_string(said_.size() - kShown);
    out += "\r\n" + LangText("و" + more + " غيرها مثلها.", "And " + more + " more like these.");
  }
  return out;
}

}  // namespace exchange
