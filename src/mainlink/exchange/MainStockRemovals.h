#pragma once
// What the main stock removed, as a branch takes it, by either download: a record the main
// stock deleted (an item, a unit, an item group, one unit of an item) is deleted here too,
// except a record this side's own rows still name (its stock, its documents, its own items
// and kits), which the masters' screens would refuse to delete just the same: that one is
// kept, never orphaned, noted as deleted at the main stock, and the user is told which. A
// name or barcode that such a kept record holds passes to the main stock's record that takes
// it; a value a record of this side alone holds is a real clash (text::ValueTaken).
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/db/Value.h"

namespace db {
class Connection;
}

namespace exchange {

struct TDroppedWords;

class Removals {
 public:
  explicit Removals(db::Connection& c) : c_(c) {}

  // Whether the removal of a row of `table` is one this rule guards: a record that rows of
  // this side may name (Items, LUnit, IGroups, an item's unit in Items_units).
  static bool Guards(std::string_view table);
  // The table of this side's rows that still names the record, none when no row does; `key`
  // is the record's number (an item's unit: the item, then the unit). A failed read answers
  // none with ok() false.
  std::optional<std::string> NamedBy(std::string_view table, const db::Params& key);
  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // The record is kept: noted as deleted at the main stock (so a value a master record holds
  // passes to the main stock's record that takes it) and, the first time, said in Notice().
  bool Keep(std::string_view table, const db::Params& key, const std::string& namedBy);
  // A unit of an item of the main stock that the main stock does not have for it and never
  // said it deleted since this side last heard (this side added it, or the item was deleted
  // and made again there), which rows here name: kept likewise (noted, so it is said once) and
  // said as a unit the main stock does not have, not as one it deleted.
  bool KeepUnitNotAtMain(const std::string& item, const std::string& unit, const std::string& namedBy);
  // Whether `id` of `master` was deleted at the main stock and is kept here.
  bool IsKept(std::string_view master, const std::string& id);
  // The main stock made again a record kept here as deleted there: forgotten as deleted, and
  // said in Notice(). Nothing for a record that was not kept.
  bool MadeAgain(std::string_view master, const std::string& id);
  // An item made again by item changes applied a slice at a time holds, until the download
  // completes, a note that it was: a download cut short and run again learns from it that the
  // item's rows kept here are still to be settled. Mark writes the note, MadeAgainPending
  // reads it (false with ok() false when the read failed), Settled removes it, and
  // ForgetPending removes every such note (all items data settles every item).
  bool MarkMadeAgain(const std::string& item);
  bool MadeAgainPending(const std::string& item);
  bool Settled(const std::string& item);
  bool ForgetPending();
  // Says that the main stock made the record again (as MadeAgain does).
  void SayMadeAgain(std::string_view master, const std::string& id);
  // The same for one unit of an item (said by nothing: the item stays as it was).
  bool UnitMadeAgain(const std::string& item, const std::string& unit);
  // The units of items kept here as deleted at the main stock (item, unit). False with the
  // database's words in error().
  bool KeptItemUnits(std::vector<std::pair<std::string, std::string>>& out);

  // A kept item gives up a value the main stock gives to `to`: its barcode row goes; its name
  // (Name_a or Name_e) becomes the name followed by its code, a value no other item holds.
  bool GiveBarcode(const std::string& item, const std::string& barcode, const std::string& to);
  bool GiveName(const std::string& item, const std::string& column, const std::string& to);
  // A kept item group gives up its name (Group_name) the main stock gives to the group `to`:
  // it becomes the name followed by its number.
  bool GiveGroupName(const std::string& group, const std::string& to);

  // Deletes `item` as the main stock deleted it, as the item screen deletes one: with every
  // row that belongs to it, this side's own among them (a barcode, a unit, a stand-in it
  // added), and this side's stand-ins naming it (said). False with the database's words.
  bool LetItemGo(const std::string& item);

  // A removed barcode of an item the main stock has, which the main stock never removed (the
  // branch added it itself): said in Notice().
  void BarcodeDropped(const std::string& item, const std::string& barcode);
  // The same of a stand-in, a unit and a kit's part of an item the main stock has.
  void StandInDropped(const std::string& item, const std::string& standIn);
  void UnitDropped(const std::string& item, const std::string& unit);
  void PartDropped(const std::string& kit, const std::string& part);

  // What the user reads of this run, in the session's language: the records kept and why, the
  // values they gave up, the barcodes dropped; empty when there is nothing to say.
  std::string Notice() const;
  // How much has been said so far, and taking back what was said after that (by a unit rolled
  // back, whose notes went with it: what it kept is said again when it is kept again).
  size_t SaidSoFar() const { return said_.size(); }
  // What was said so far in both languages, as text to keep until it is read (the notes of
  // slices committed by a run cut short), and such text taken back in before what this run
  // says. Restore is false when the text is not notes this side kept.
  std::string Kept() const;
  bool Restore(const std::string& kept);
  void TakeBack(size_t said) {
    if (said < said_.size()) said_.erase(said_.begin() + static_cast<std::ptrdiff_t>(said), said_.end());
  }

 private:
  void rowDropped(const TDroppedWords& words, const std::string& owner, const std::string& row);
  struct Said {
    std::string arabic, english;
  };
  // Once: a run that goes on after one cut short learns again what the cut run did (an item
  // made again), and the cut run's notes are said with it (Restore).
  void say(const std::string& arabic, const std::string& english) {
    for (const Said& s : said_)
      if (s.arabic == arabic && s.english == english) return;
    said_.push_back({arabic, english});
  }
  // Notes the record (an item's unit when `unit` is given) as kept here; false when it was
  // noted already (nothing to say again) or the write failed (ok() false).
  bool Note(std::string_view table, const std::string& id, const std::string* unit);
  // The record is no longer kept as deleted at the main stock.
  bool Forget(std::string_view master, const std::string& id);
  // Lets go this side's stand-ins (Items_alter) that name `item`, and says which went.
  bool LetStandInsGo(const std::string& item);

  db::Connection& c_;
  std::string error_;
  std::vector<Said> said_;
};

}  // namespace exchange
