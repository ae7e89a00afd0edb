#pragma once
// TImportVoucher: applies the exchange packages that TExpVoucher writes. Every reader but
// those of all items data and of a store's stock and stock changes (see there) is all or
// nothing: it runs in one transaction (a savepoint inside the caller's unit of
// work, or a unit of its own that it commits), and a refused statement, a value that does
// not parse or a refusal of the stock engine rolls back everything it did and answers
// false with the reason in ErrorMsg (cleared at the start of every reader) and a line in
// the operation log. The empty text imports nothing and answers true; a text that holds no
// document answers false.
//
// Values are bound, never pasted into SQL: names travel and are stored exactly, and a
// number is read with "." as its decimal point and nothing else around it.
#include <optional>
#include <string>

#include "mainlink/exchange/PackageTexts.h"

class Tx11AdoConnection;
class TTStock;

class TImportVoucher {
 public:
  // What the user reads of the last failure, in the session's language.
  std::string ErrorMsg;
  // What only the log keeps of it: a file's folder, the database's or a library's own words.
  std::string ErrorDetail;
  // What a done import tells besides, in the session's language: the records the main stock
  // removed that are kept here because this side's rows name them, the values they gave up,
  // the branch's own barcodes a full download removed. Empty when there is nothing to say.
  // An item download refused part way sets it to what its slices committed before kept, and
  // ends ErrorMsg with it too.
  std::string Notice;
  // A package file's failure in both languages (a main stock answers a branch in both).
  exchange::text::TTextPair FileError;
  // Set by the whole-stock reader when it refused a package older than the stock held:
  // where the package's stock stood and where the held stock stands.
  struct TStale {
    long long store = 0, made = 0, held = 0;
  };
  std::optional<TStale> Stale;
  // Set by the stock readers for a refusal met once the package was checked and found good
  // and they began writing it: the store's stock is as it was. In both languages (a main
  // stock answers a branch in both), so nobody reads the package again to say it in the
  // other; ErrorMsg holds the session's.
  std::optional<exchange::text::TTextPair> TakeError;

  // Master data: every row is matched by its key, updated when it exists and inserted
  // when not (barcodes only inserted), so reading a package twice equals reading it once.
  // The package says where the main stock's item data stood (P_ID: its item log's last
  // change); it is taken only when not older than the item data held here (the position the
  // item-change reader keeps, which it then moves forward, never back), so a late or resent
  // package, from the main stock or from a file, never sets newer prices and names back. An
  // older one is refused and nothing changes. A package without P_ID (written before
  // packages carried it) is of unknown age: taken only while the branch holds no item
  // change yet, refused otherwise.
  // Unlike the other readers it is not one transaction: the whole package is checked first,
  // reading only (each value, every record a row names that was deleted here, every value
  // another record holds), and a package refused there changes nothing; then its rows are
  // written a slice at a time, each slice committed (a unit the caller has open is committed
  // first), so the other users' saves go through meanwhile. A slice the database refuses, or
  // item data taken here between two slices, stops it part way: what earlier slices wrote
  // stays, ErrorMsg says so, and the position moves only with the last slice, so the same
  // download run again completes it.
  bool Items_Data_Import_All(Tx11AdoConnection& Conn, const std::string& XmlStr);
  // Stores: updated or inserted by number; phone and contact are not taken over.
  bool Stores_Data_Update(Tx11AdoConnection& Conn, const std::string& XmlStr);
  // One store's stock, replaced: the store is the Store_Id of the first row (above 0), and
  // every row is stored under it. The package says where the branch's stock stood when it
  // was made (P_ID: its stock log's last change); it is taken only when not older than the
  // stock held for that store (the position the stock-change reader keeps, which it then
  // moves), so a late or resent package never undoes newer figures. An older one is refused
  // (Stale) and nothing changes. A package without P_ID counts as made at 0.
  // The whole package is checked first, reading alone; then its rows are written a slice at
  // a time into a table of the connection's own, each slice committed (a unit the caller
  // has open is committed first), and one short unit makes the store's stock equal to them
  // (StoreStockSwap.h): other users' saves go through meanwhile, and every reader sees the
  // store's stock as it was or as sent, never part of it. Cut before that unit, the store's
  // stock is as it was (TakeError says so when the database refused a slice).
  bool ItemsStock_Import_Rec_gen(Tx11AdoConnection& Conn, const std::string& XmlStr);
  // Change logs. Each change must be one statement of the form the change-log triggers
  // write (insert, update or delete of a logged table, by its own columns, literal values
  // only); it is replayed as a bound statement, and anything else refuses the whole
  // package. Changes at or below the position already received are skipped, so a package
  // read twice applies once; the position moves with the changes, in the same transaction
  // (Options "Items_Log_P_ID" for the item log, "Items_Stock_Log_P_ID_<store>" for the
  // stock log of a store). A stock-change package touches only Items_stock rows of the
  // store it names. Its changes are all checked first, reading alone, then replayed in one
  // short unit of their own (a unit the caller has open is committed first): the store's
  // stock is as it was or has them all, and other users' saves wait only for the replay.
  bool Item_Log_Changes_Import(Tx11AdoConnection& Conn, const std::string& XmlStr);
  bool Items_Stock_Log_Changes_Import(Tx11AdoConnection& Conn, const std::string& XmlStr);

  // A branch's lacking request, stored as received from that store with that number and
  // recorded as imported by CurUser_ID. A request already received is refused.
  bool ItemLacking_Import_Rec(Tx11AdoConnection& Conn, const std::string& XmlStr, short CurUser_ID);
  // Stock vouchers: each becomes a new voucher of Trans_type under the package's FromStock
  // store, numbered here (the number drawn under the numbering lock), recorded as made by
  // the importing user. With AddToStock every line adds Qty x Unit_qty base units to its
  // batch and to the item ledger month of the voucher's date (kept as the line's Qty_in),
  // posted in store, item, batch, expiry order. IdList gets the sender's numbers appended,
  // ", " between them. The session form uses the session's stock engine and user.
  bool Trans_Import_Rec(short Trans_type, const std::string& XmlStr, std::string& IdList, bool AddToStock);
  bool Trans_Import_Rec(TTStock& Stock, int User_id, short Trans_type, const std::string& XmlStr,
                        std::string& IdList, bool AddToStock);
  // Transfers (Trans_type given as its number's text) with both stores, without stock,
  // recorded as made by the session's user (user 1 when no one is logged in here).
  bool ItemTransfer_Import_Rec(Tx11AdoConnection& Conn, const std::string& XmlStr, std::string& IdList,
                               const std::string& Trans_type);

  // ---- package files ----
  // The package text a package file holds; "" with the reason in ErrorMsg when the file
  // cannot be read, holds no package entry, or unpacks beyond kMaxPackageBytes or far beyond
  // its packed size.
  std::string CompressedFileToConvertXmlStr(const std::string& ZipFileName);
  std::string CompressedFileToConvertXmlStr(const std::string& ZipFileName, size_t MaxBytes);

  // The largest package text a file may unpack to.
  static constexpr size_t kMaxPackageBytes = size_t(256) << 20;
};
