#pragma once
// The item changes of a package under the removal rule (MainStockRemovals.h), change by
// change in package order. The main stock deletes an item's own rows (units, barcodes,
// prices, kit parts, stand-ins) before the item: those of an item the package deletes later
// wait for the item's own deletion, and go with it, or stay with it when this side's rows
// still name it. The changes may be applied in several units: what still waits is known
// (firstWaiting), and a run that goes on after changes an earlier run applied learns what
// waits, and which items were made again, from those changes again without running them
// (replayed). A value the change gives (a name, a barcode) that a record the main stock deleted
// holds here passes; one that a record of this side alone holds refuses the package by name.
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "mainlink/exchange/ChangeReplay.h"
#include "mainlink/exchange/MainStockRemovals.h"

namespace exchange {

// The items whose own row a package deletes, each with the numbers of the changes that
// delete it, in package order.
using ItemDeletions = std::unordered_map<std::string, std::vector<long long>>;

class ReplayedRemovals {
 public:
  ReplayedRemovals(db::Connection& c, ItemDeletions deletedItems)
      : c_(c), removals_(c), deletedItems_(std::move(deletedItems)) {}

  enum class Step { Run, Skip, Refused, Failed };
  // What to do with change `pid` before it runs: run it, skip it (it waits, or its record is
  // kept), refused (`why` says so, in the session's language), or failed (the database's
  // words in `why`). Runs what must go first (the waiting rows of an item deleted now).
  Step before(const ReplayStatement& st, long long pid, std::string& why);
  // Change `pid`, applied here by an earlier run, as it left what waits: a row of an item
  // deleted later waits again, one that an insert, a barcode given or the item's deletion
  // settled does not, and an item made again whose rows are not settled yet is made again
  // here too. Nothing runs; false with the database's words when a read failed.
  bool replayed(const ReplayStatement& st, long long pid, std::string& why);
  // The first change whose effect is not whole yet, none when every one is: a deletion that
  // still waits, or the making again of an item whose rows kept here are settled at the end.
  std::optional<long long> firstWaiting() const;
  // The main stock made the record `insert` (change `pid`) makes again under a code kept
  // here: it is no longer noted as deleted there, and the user reads so. An item is noted as
  // made again until finish() settles its rows. False with the database's words.
  bool madeAgainHere(const ReplayStatement& insert, long long pid, std::string& why);
  // Runs the rows still waiting (none, unless an item's deletion never came), and lets go
  // the rows an item made again kept here that the main stock did not give it (its note as
  // made again goes).
  bool finish(std::string& why);

  const Removals& removals() const { return removals_; }
  Removals& removals() { return removals_; }

 private:
  struct Waiting {
    long long pid;
    ReplayStatement st;
  };
  Step deletion(const ReplayStatement& st, long long pid, std::string& why);
  Step values(const ReplayStatement& st, std::string& why);
  bool run(const ReplayStatement& st, std::string& why);
  // The item whose own row the deletion `pid` removes, when the package deletes that item
  // after it; empty otherwise.
  std::string waitsFor(const ReplayStatement& st, long long pid) const;
  // Settles the waiting deletion that the row `st` makes again (run = run it first).
  bool madeAgain(const ReplayStatement& st, bool run, std::string& why);
  // Settles the waiting deletion of another item's barcode that `st` gives (run = run it
  // first, only while that item holds the barcode here); false only when a run failed.
  bool barcodeGiven(const std::string& holder, const std::string& barcode, bool run, bool& ran, std::string& why);

  db::Connection& c_;
  Removals removals_;
  ItemDeletions deletedItems_;
  std::map<std::string, std::vector<Waiting>> waiting_;  // item -> its rows' deletions
  // Items kept here that the main stock made again in this download -> the rows it gave them,
  // and the change that made each again.
  std::map<std::string, std::unordered_set<std::string>> madeAgain_;
  std::map<std::string, long long> madeAgainAt_;
  // The rows the change gives an item made again.
  void given(const ReplayStatement& st);
  // An item this download lets go or settles: no longer made again.
  bool notMadeAgain(const std::string& item);
};

// The value of `column` in the change: what it sets (an update's SET, an insert's value), or
// the row it finds (where = true: an update's or a deletion's WHERE). Empty when it has none.
std::optional<db::Value> ChangeValue(const ReplayStatement& st, const std::string& column, bool where = false);
// The values of the change's table's key columns, in the log's order, as ChangeValue reads
// each (a column the change lacks is left out).
std::vector<db::Value> ChangeKey(const ReplayStatement& st, bool where);

}  // namespace exchange
