#pragma once
// The exchange packages' messages, each an Arabic/English pair given in the language of
// the session that imports or exports (English when no session is current).
#include <cstddef>
#include <string>
#include <vector>

namespace ui {
struct BiStr;
}

namespace exchange::text {

// A value as a refusal quotes it, in the message and in the log: printable, one line, and
// cut after a few dozen characters, whatever its length.
std::string Quote(const std::string& value);
// A statement or a database's words as a log line quotes them: cut after a few hundred
// characters.
std::string Excerpt(const std::string& text);
std::string NotUtf8();
std::string NotXml(const std::string& reason);
std::string NoDocument();
// What a package of this root element holds ("stores", "all item data" ...).
std::string KindName(const std::string& root);
// A package of kind `found` given to the import of kind `expected`.
std::string WrongKind(const std::string& found, const std::string& expected);
std::string MissingAttr(const std::string& element, const std::string& attr);
std::string BadValue(const std::string& element, const std::string& attr, const std::string& value);
// "<part> (row n): <why>", the row a failure happened in, the part (a table or a package's
// element, such as "Items_Barcode") said in the session's words ("Item barcodes (row 1): ...");
// with the record the row belongs to when known, already quoted: "Items (row 2, 'P2'): ...".
std::string InRow(const std::string& part, int row, const std::string& why, const std::string& record = {});
// The same for a line of a voucher of a voucher package: "Voucher 4 (row 1): ...".
std::string InVoucherLine(long long voucher, int row, const std::string& why);
std::string NoConnection();
// A part of an items data package this program does not read (its TN, or its element).
std::string UnknownPart(const std::string& name);
// A part whose RN says another number of rows than it holds.
std::string PartRowCount(const std::string& part, const std::string& said, size_t held);
std::string StoreNotAbove0(const std::string& value);
std::string NotReplayable(long long pid);
std::string OtherStore(long long pid, int store);
std::string ChangesOutOfOrder(long long pid);
// A whole-stock package older than the stock held for its store, as an Arabic/English pair
// (the main stock tells the branch in both) and in the session language.
struct TTextPair {
  std::string arabic, english;
};
TTextPair StaleStockPair(long long store, long long made, long long held);
std::string StaleStock(long long store, long long made, long long held);
// A stock package that holds the same stock row (item, batch, expiry) twice.
std::string StockRowTwice(const std::string& item, const std::string& batch, const std::string& expiry);
// A branch store's stock (whole or changes), checked and found good, that the main stock's
// database did not take: the store's stock there is as it was, and sending it again takes it.
TTextPair StockNotTakenPair(long long store);
// The same, stopped after part of the stock was taken: sending it again completes it.
TTextPair StockPartlyTakenPair(long long store);
// Stock changes of a store whose whole stock is being taken, or was left partly taken: they
// wait for that stock to be sent whole again.
TTextPair StockBeingTakenPair(long long store);
// An item-data package older than the item data held here, and one that does not say how
// old it is while newer data is held.
std::string StaleItems(long long made, long long held);
std::string ItemsOfUnknownAge(long long held);
std::string RequestReceived(int store, int number);
std::string StockRefused(const std::string& item, const std::string& reason);
std::string NoNumber();
// A package's text refused as its box would refuse it: "The field <column's caption> <why>".
std::string BadText(const std::string& column, const ui::BiStr& why);
// Why a field refuses a value, as BadText quotes it: a character reference to no character
// ("&#x110000;"), a whole number outside the column's range, an amount past what a user may
// type, a value of another kind (a text where a number goes, or the other way round).
ui::BiStr NoSuchCharacter(const std::string& reference);
std::string NoSuchCharacterReason();
ui::BiStr OutOfRange(const std::string& value, long long least, long long most);
ui::BiStr AmountOutOfRange(const std::string& value);
ui::BiStr NotOfKind(bool wantsText);
// A number in a form no package writes (an exponent, blanks, a decimal comma, a word).
ui::BiStr NotANumber(const std::string& value);
// A row names a record that is not here: "The <record word> '<value>' named here ...". The
// way out, when there is one, follows.
std::string RecordMissing(const std::string& arabicWord, bool feminine, const std::string& englishWord,
                          const std::string& value, bool deletedHere, const TTextPair& wayOut);
// A branch's package names a record the main stock does not have: it must have it first.
std::string MainStockLacks(const std::string& arabicWord, const std::string& englishWord, const std::string& value);
// The way out of a change the branch cannot take: the whole items data first.
TTextPair DownloadAllItemsFirst();
// A column as a user reads it ("English name"), the column's own name when it has no caption.
std::string FieldCaption(const std::string& column);
// The database did not take a row of the package's `table` (of the package, when no table
// is named), said by what the part holds (its table's title), never by the table's name; its
// own words go to the log. partWay: the package was being written a slice
// at a time and stopped after some slices went in, which stay; downloading it again
// completes it.
std::string DatabaseRefused(const std::string& table, bool partWay = false);
// The database did not take one change of an item changes package (`row` of the package),
// the record it changes named by its table and its key's values; the way out follows.
std::string ChangeNotTaken(const std::string& table, const std::vector<std::string>& key, int row);
// Who holds the value a row of the package would give: another row of the package; a record
// here that the package does not send (all items data sends every record of the main
// stock's); or a record here that may be this side's own or a main-stock record changed here
// (item changes carry only what changed, so this side cannot tell which).
enum class Holder { Package, HereNotSent, Here };
// A row of the package would give `value` to `column`, which `other` already has here (or in
// the package): the column holds each value once. A record held here: the user changes its
// value here, and the way out follows.
std::string ValueTaken(const std::string& table, const std::string& record, const std::string& column,
                       const std::string& value, const std::string& other, bool partWay = false,
                       Holder holder = Holder::Package);
// Other item data was taken while the items data package was being written a slice at a
// time: the download stopped part way.
std::string ItemsTakenMeanwhile();
// Package files. The user reads what is wrong with the file; its folder and the library's
// words go to the log.
TTextPair ZipUnwritablePair();
TTextPair ZipUnreadablePair();
TTextPair ZipNoPackagePair();
// A text declaring a document type (and entities): no package does.
TTextPair DoctypeNoPackagePair();
TTextPair ZipTooLargePair(size_t limit);
std::string Pick(const TTextPair& pair);

}  // namespace exchange::text
