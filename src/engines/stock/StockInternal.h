#pragma once
// Pieces shared by the stock engine's files: the scope that makes one engine call atomic,
// the engine's bilingual texts, and small reads of items and kits.
#include <map>
#include <string>
#include <vector>

#include "engines/stock/Stock.h"
#include "platform/db/Connection.h"

// One engine call's writes: a savepoint inside the caller's unit of work, or a unit of
// its own when none is open. Anything not committed is undone when the scope ends (also
// when an exception passes through), so a refusal leaves the database as it was.
class TStockCall {
 public:
  explicit TStockCall(TTStock& engine);
  ~TStockCall();
  TStockCall(const TStockCall&) = delete;
  TStockCall& operator=(const TStockCall&) = delete;

  // False when the savepoint (or the unit) could not be begun; ErrorMsg says why.
  bool begun() const { return begun_; }
  // Keeps the writes (commits the unit it began). False, with the reason, when the commit
  // fails: then nothing of the call remains.
  bool commit();
  // Undoes the writes now.
  void rollback();

 private:
  TTStock& engine_;
  db::Connection& conn_;
  bool ownUnit_ = false;
  bool begun_ = false;
  bool done_ = false;
};

// The item and unit of the line whose movement runs on this thread: a balance refusal of
// that item (not of a kit's component) says the balance in the line's unit too.
class TRefusalUnit {
 public:
  TRefusalUnit(const std::string& item, int unit) : previous_(current_) { current_ = {&item, unit}; }
  ~TRefusalUnit() { current_ = previous_; }
  TRefusalUnit(const TRefusalUnit&) = delete;
  TRefusalUnit& operator=(const TRefusalUnit&) = delete;
  // The line's unit when the refusal is of its item, else 0.
  static int unitFor(const std::string& item) {
    return current_.item && *current_.item == item ? current_.unit : 0;
  }

 private:
  struct Line {
    const std::string* item = nullptr;
    int unit = 0;
  };
  Line previous_;
  static thread_local Line current_;
};

// The engine's texts: Arabic/English pairs, chosen by the session's language.
struct TStockText {
  static std::string Pick(const char* arabic, const char* english);
  // "Balance of item (@1 - @2 ) is (@3) ..." with the item's number, name and balance.
  static std::string BalanceRefusal(TTStock& e, const std::string& item, Currency balance);
  static std::string BalanceTemplate();
  static std::string OutOfStock();
  static std::string KitTooDeep(const std::string& item);
  // A kit's part the store holds too little of: the part, its unit, what the kit needs and
  // what the store holds of it (base units).
  static std::string KitPartShort(TTStock& e, const std::string& kit, const std::string& part, Currency need,
                                  Currency held);
  // A return's cancel or line delete that would take its kit's parts back out of the batch
  // they came back to, which no longer holds them (sold or moved since): the part, that batch
  // and what it holds (base units). Its words fit both, as a plain line's do.
  static std::string ReturnedPartsGone(TTStock& e, const std::string& part, int batch, int exp, Currency held);
  // The same for a return's line of a plain item: the goods it brought back.
  static std::string ReturnedGoodsGone(TTStock& e, const std::string& item, int batch, int exp, Currency held);
  static std::string BadStore(const std::string& store);
  static std::string DbFailure(const std::string& prefix, const db::Connection& c);
  // The template with @1 .. @9 replaced by the values in order, in one pass: a value that
  // holds a mark stays as it is.
  static std::string Fill(const std::string& t, const std::vector<std::string>& with);
};

inline constexpr const char* kCrLf = "\r\n";

// The first line of a batch movement's refusal: which movement refused.
inline constexpr const char* kAddPrefix = "[AddToStock]\r\n";
inline constexpr const char* kOutPrefix = "[OuTfrxomStock]\r\n";

// One component of a kit.
struct TKitPart {
  std::string Asm_id;
  Currency Qty;
};

// What a movement of an item moves: the item itself when it is not a kit, else each part
// times its quantity per kit, a part that is a kit taken apart in its turn. The stock, the
// item ledger, the validation, the cost of a sale and the recalculation all take a kit
// apart here, so they all see the same parts and the same quantities. A kit without parts
// moves nothing. The parts read are kept for the object's life.
class TKitSpread {
 public:
  enum class Result { Done, Unreadable, TooDeep };
  explicit TKitSpread(db::Connection& c) : c_(c) {}
  // Appends the plain items qty of item moves, in part order. `depth` is how deep in a kit
  // the item already sits. Unreadable: a kit's parts could not be read (a failed read of
  // the kit flag throws it, db::DatasetError). TooDeep: kits nest deeper than the engine
  // follows (a kit that contains itself); tooDeepAt() names where it stopped, and the
  // other branches are spread all the same.
  Result spread(const std::string& item, Currency qty, std::vector<TKitPart>& leaves, int depth = 0);
  const std::string& tooDeepAt() const { return tooDeepAt_; }

 private:
  bool walk(const std::string& item, Currency qty, std::vector<TKitPart>& leaves, int depth);
  db::Connection& c_;
  struct Known {
    bool kit = false;
    std::vector<TKitPart> parts;
  };
  std::map<std::string, Known> known_;
  std::string tooDeepAt_;
  bool unreadable_ = false;
};

// The leaves of a spread, each part once with its quantities summed, in the order first met
// (a part reached through two nested kits moves as one need).
std::vector<TKitPart> MergedParts(const std::vector<TKitPart>& leaves);

namespace stockdb {
// Is the item a kit? (a missing item is not; a failed read throws it, db::DatasetError)
bool IsKit(db::Connection& c, const std::string& item);
// The kit's components in the database's order; false when they cannot be read.
bool KitParts(db::Connection& c, const std::string& kit, std::vector<TKitPart>& parts);
// Name of the item in the session's language, the other one when it is blank ("" when
// unknown).
std::string ItemName(db::Connection& c, const std::string& item);
// A balance in base units as a person reads it for a line in `unit`: "8.5 Box = 85 Strip"
// when the unit holds more than one base unit, else the plain number.
std::string BalanceInUnit(db::Connection& c, const std::string& item, int unit, Currency balance);
// Balance (Qty_in - Qty_out) of one batch row; false when there is no row (a failed read
// throws it, db::DatasetError).
bool RowBalance(db::Connection& c, int store, const std::string& item, int batch, int exp, Currency& balance);
// A value read from the database as money (null reads 0).
Currency Money(const db::Value& v);
}  // namespace stockdb
