#pragma once
// The document line a kit's movement belongs to. A kit is its parts, and what its parts
// moved is kept with the line (Trans_kit_parts): each part leaves its own batches, first to
// expire first, and the line's give-back, its return and the rebuild of stock put back and
// replay exactly those rows, whatever the kit's parts are later.
//
// A caller that moves a line's stock through the engine names the line for the span of the
// calls (TKitLineScope); a movement of a kit on this thread is then recorded under it:
//   * a take-out or reservation of a kit takes each part from its batches and records them;
//     a negative one gives back the share of what the line recorded;
//   * an addition of a kit (a return) brings each part back into the batches the returned
//     line (`Source`) took it from, at the cost it left at; a negative one takes that back;
//   * the line's item-ledger months move with those rows (the engine's own posting of a
//     kit's month for the same line does nothing more).
// A plain item's movement is not touched by it.
#include <optional>
#include <string>

namespace db {
class Connection;
class Dataset;
}

struct TStockLine {
  bool Till = false;  // a line of Trans_pos_b (else Trans_b)
  int Store_id = 0, Trans_type = 0, Cashier_id = 0, Trans_id = 0, Row_id = 0;
  bool operator==(const TStockLine&) const = default;
};

class TKitLineScope {
 public:
  // Date: the line's yyyymmdd date, whose month the parts' ledgers move in.
  TKitLineScope(const TStockLine& Line, int Date, const TStockLine* Source = nullptr);
  ~TKitLineScope();
  TKitLineScope(const TKitLineScope&) = delete;
  TKitLineScope& operator=(const TKitLineScope&) = delete;

  static TKitLineScope* Current();
  const TStockLine Line;
  const bool HasSource;
  const TStockLine Source;
  // The month the parts' ledgers move in (yyyymm); a movement that names its month sets it
  // for its span.
  int Ym;

 private:
  TKitLineScope* previous_;
};

// What the last movement made under a line's scope on this thread, on connection C, tells
// of that line: true when it moved the line's kit, false when the line's plain item, nothing
// when the last such movement was another line's (or there was none). A caller that no
// longer knows the line's item without a statement learns it, without one, from the line's
// own movement; a line that moved nothing (a price changed) has to ask.
std::optional<bool> LineMovedKitLast(const db::Connection& C, const TStockLine& Line);
// The engine notes each movement it makes on C under a line's scope, of a kit or not.
void NoteLineMoved(const db::Connection& C, bool Kit);

// The line of a Trans_b (Till false) or Trans_pos_b dataset row, by its key fields (their
// values before the pending edit with UseOldValues).
TStockLine StockLineOf(const db::Dataset& Lines, bool Till, bool UseOldValues);
