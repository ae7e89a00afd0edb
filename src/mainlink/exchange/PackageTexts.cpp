/*
 * Builds the sentences a user reads about packages, above all why one was refused, in Arabic and
 * English side by side. Most functions that return a string let LangText choose the language at
 * the call; those that return a TTextPair or ui::BiStr hand over both, so the choice can come
 * later, as Pick makes it. Small constant tables turn package roots, parts, tables and columns
 * into the user's words, and a name they lack falls back to its own spelling or a general phrase.
 * Longer refusals are joined from pieces: a place or field, a reason, an outcome and sometimes a
 * way out.
 */
#include "mainlink/exchange/PackageTexts.h"

#include "foundation/routines/Messages.h"
#include "foundation/schema/MasterReferences.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/db/AsciiCase.h"
#include "platform/sys/TextCharacters.h"
#include "platform/ui/Component.h"

namespace exchange::text {

// Prepares a value for use inside a sentence, with a limit of 40 as CutText measures it. The last
// cut follows the printable form because that form is what must fit; the first limit is one
// higher, so an overlong value is still overlong when it gets there. No quotation marks are added
// here: a sentence that wants them sets its own around the result.
std::string Quote(const std::string& value) {
  // Cut before it is made printable: a value may be many megabytes.
  return sys::CutText(sys::PrintableText(sys::CutText(value, 41), sys::TextLines::One), 40);
}

// Bounds the length only. Unlike Quote it has no step that makes the text printable or puts it on
// one line.
std::string Excerpt(const std::string& text) { return sys::CutText(text, 300); }

std::string NotUtf8() {
  return LangText("الحزمة ليست نصاً بترميز UTF-8.", "The package is not UTF-8 text.");
}

// The one reason goes into both sentences, so it must already be in the user's language, as the
// result of NoSuchCharacterReason is.
std::string NotXml(const std::string& reason) {
  return LangText("الحزمة ليست نص XML صحيحاً: " + reason, "The package is not valid XML: " + reason);
}

std::string NoDocument() { return LangText("الحزمة لا تحتوي على بيانات.", "The package holds no data."); }

namespace {

struct Kind {
  const char* root;
  const char* arabic;
  const char* english;
};

// The root elements known as packages, with their words. Both IsPackageRoot and KindName read this
// list, so a new kind of package added here is at once named in WrongKind and has its missing or
// bad attributes said of the package. The list is built at the first call and kept.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"Stores", "بيانات المستودعات", "stores data"},
      {"ItemsData", "بيانات الأصناف كاملة", "all items data"},
      {"Items_stock", "مخزون مستودع", "a store's stock"},
      {"Item_Log_Changes_Export", "تعديلات بيانات الأصناف", "items data changes"},
      {"Item_Stock_Log_Changes_Export", "تعديلات مخزون مستودع", "a store's stock changes"},
      {"LackingRequest", "طلب نواقص", "a lacking-items request"},
      {"ItemTransfer", "سندات تحويل", "transfer vouchers"},
  };
  return kinds;
}

// An exact comparison, upper and lower case included, unlike the searches by db::SameName further
// down.
bool IsPackageRoot(const std::string& element) {
  for (const Kind& k : Kinds())
    if (element == k.root) return true;
  return false;
}

}  // namespace

// The words fit in the middle of a sentence, as WrongKind uses them. A root outside the list is
// still named, in brackets, so the user can see what the file held.
std::string KindName(const std::string& root) {
  for (const Kind& k : Kinds())
    if (root == k.root) return LangText(k.arabic, k.english);
  return LangText("حزمة غير معروفة (" + root + ")", "an unknown package (" + root + ")");
}

// KindName has already chosen the language, so both sentences carry the same names; that does no
// harm because only the sentence in that same language is returned.
std::string WrongKind(const std::string& found, const std::string& expected) {
  return LangText("هذا الملف يحتوي على " + KindName(found) + " وليس " + KindName(expected) + ". لم يتم استيراد شيء.",
                  "This file holds " + KindName(found) + ", not " + KindName(expected) + ". Nothing was imported.");
}

// A package's row is said by its caller (its part and its number); the package's own
// attributes by the package. The package's element names are not the user's words.
std::string MissingAttr(const std::string& element, const std::string& column) {
  // For the root Stores and the column Store_name the English is "The package has no value for the
  // field 'store name'."; for an element that is no root it is "The field 'store name' has no
  // value.", which reads on after the row that InRow puts before it.
  const std::string field = FieldCaption(column);
  if (IsPackageRoot(element))
    return LangText("الحزمة بدون قيمة للحقل «" + field + "».", "The package has no value for the field '" + field + "'.");
  return LangText("الحقل «" + field + "» بدون قيمة.", "The field '" + field + "' has no value.");
}

std::string BadValue(const std::string& element, const std::string& column, const std::string& value) {
  const std::string field = FieldCaption(column), v = Quote(value);
  // Decides only whether "in the package" is added. For a row's element it is left out, since the
  // caller says the row.
  const bool package = IsPackageRoot(element);
  return LangText("القيمة \"" + v + "\" للحقل «" + field + "»" + (package ? " في الحزمة" : "") + " غير صحيحة.",
                  "The value \"" + v + "\" of the field '" + field + "'" + (package ? " in the package" : "") +
                      " is not valid.");
}

namespace {

struct PartName {
  const char* part;
  const char *arabic, *english;
};

// A package's own change lists, in the user's words wherever a refusal names them.
constexpr PartName kChangeLists[] = {{"Item_Log_Changes_Export", "تعديلات الأصناف", "item changes"},
                                     {"Item_Stock_Log_Changes_Export", "تعديلات الأرصدة", "stock changes"}};

// The words of `part` among the change lists and `names`, else of the table's title the
// schema gives it.
std::optional<TTextPair> NamedPart(const std::string& part, std::span<const PartName> names = {}) {
  // The order is a precedence: the change lists win over the caller's names, and both win over the
  // schema's title. An empty result means that none of them knows the part, and each caller then
  // picks its own fallback: PartWords the bare name, DatabaseRefused the name in quotation marks.
  for (const PartName& w : kChangeLists)
    if (db::SameName(w.part, part)) return TTextPair{w.arabic, w.english};
  for (const PartName& w : names)
    if (db::SameName(w.part, part)) return TTextPair{w.arabic, w.english};
  if (const std::optional<schema::TableTitle> title = schema::TitleOf(part)) return TTextPair{title->arabic, title->english};
  return std::nullopt;
}

// A part of a package as its reader names it: a package's own element in the words below,
// a table under the title the schema gives it, else its name as the package spells it.
TTextPair PartWords(const std::string& part) {
  // These words are tried before the schema's titles, so a part listed here keeps them even if a
  // table of that name has a title. DatabaseRefused does not pass this list, so the words hold
  // only for messages that name a row.
  static constexpr PartName words[] = {{"Items_Log", "السجلات المحذوفة", "deleted records"},
                                       {"ItemTransfer", "السندات", "vouchers"},
                                       {"Transfer", "السند", "voucher"},
                                       {"LackingRequest", "طلب النواقص", "lacking request"},
                                       {"ItemLacking", "رأس طلب النواقص", "lacking request header"}};
  // The bare name serves both languages when nothing else is known. Only the English gets a
  // capital, "deleted records" becoming "Deleted records", as Arabic has no letter case. The test
  // for empty text covers an empty part name, and the cast to unsigned char is needed because
  // toupper must not be given a negative value.
  TTextPair said = NamedPart(part, words).value_or(TTextPair{part, part});
  // It begins the refusal.
  if (!said.english.empty())
    said.english[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(said.english[0])));
  return said;
}

}  // namespace

// Puts the place before a reason made elsewhere, which must already be in the user's language.
// Part Items_Log, row 3 and no record give "Deleted records (row 3): " and the reason; with the
// record A1 the bracket reads "(row 3, 'A1')". The record is put in as given, so cutting a long
// one is up to the caller.
std::string InRow(const std::string& part, int row, const std::string& why, const std::string& record) {
  const TTextPair words = PartWords(part);
  const std::string n = std::to_string(row);
  if (record.empty())
    return LangText(words.arabic + " (السطر " + n + "): " + why, words.english + " (row " + n + "): " + why);
  return LangText(words.arabic + " (السطر " + n + "، «" + record + "»): " + why,
                  words.english + " (row " + n + ", '" + record + "'): " + why);
}

// Has the same shape as InRow but puts the voucher's number after the word: voucher 12, row 3
// begins "Voucher 12 (row 3): ". The word comes from PartWords, so both kinds of message name a
// voucher alike.
std::string InVoucherLine(long long voucher, int row, const std::string& why) {
  const TTextPair words = PartWords("Transfer");
  const std::string v = std::to_string(voucher), n = std::to_string(row);
  return LangText(words.arabic + " " + v + " (السطر " + n + "): " + why,
                  words.english + " " + v + " (row " + n + "): " + why);
}

std::string NoConnection() {
  return LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection.");
}

// The name is the package's own spelling and can be of any length or content, hence Quote.
std::string UnknownPart(const std::string& name) {
  const std::string n = Quote(name);
  return LangText("في الحزمة جزء باسم «" + n + "» ليس من أجزاء بيانات الأصناف، فرفضت الحزمة كلها ولم يتغير شيء.",
                  "The package holds a part named '" + n +
                      "' that is not a part of items data, so the whole package was refused and nothing was changed.");
}

// The count the package states comes as text, so one that is no number can be shown as it was
// written; the other is the number of rows found.
std::string PartRowCount(const std::string& part, const std::string& said, size_t held) {
  const std::string p = Quote(part), s = Quote(said), h = std::to_string(held);
  return LangText("الجزء «" + p + "» من الحزمة يذكر أن عدد سطوره " + s + " وفيه " + h +
                      " سطراً، فرفضت الحزمة كلها ولم يتغير شيء.",
                  "The part '" + p + "' of the package says it holds " + s + " rows but holds " + h +
                      ", so the whole package was refused and nothing was changed.");
}

std::string StoreNotAbove0(const std::string& value) {
  return LangText("رقم المخزن في حزمة الأرصدة يجب أن يكون أكبر من صفر (" + value + ").",
                  "The store number of the stock package must be above 0 (" + value + ").");
}

std::string NotReplayable(long long pid) {
  return LangText("التغيير رقم " + std::to_string(pid) + " ليس من صيغ سجل التغييرات، فرفضت الحزمة كلها ولم يتغير شيء.",
                  "Change " + std::to_string(pid) +
                      " is not a statement of the change log, so the whole package was refused and nothing was "
                      "changed.");
}

std::string OtherStore(long long pid, int store) {
  return LangText("التغيير رقم " + std::to_string(pid) + " يمس أرصدة مخزن غير المخزن " + std::to_string(store) +
                      "، فرفضت الحزمة كلها.",
                  "Change " + std::to_string(pid) + " touches the stock of a store other than " +
                      std::to_string(store) + ", so the whole package is refused.");
}

// For a package made at an earlier change than the one the stock is held up to, for example made
// at 120 and held up to 150. Both numbers are shown so the user can see how far behind the package
// is. The two languages come back together for a caller that cannot choose yet; StaleStock chooses
// at once.
TTextPair StaleStockPair(long long store, long long made, long long held) {
  const std::string s = std::to_string(store), m = std::to_string(made), h = std::to_string(held);
  return {"حزمة أرصدة المخزن " + s + " أقدم مما عند المستودع الرئيسي (أعدت عند التغيير " + m +
              "، وعنده حتى التغيير " + h + ")، فرفضت ولم يتغير شيء. ارفع الأرصدة من جديد إن لزم.",
          "The stock package of store " + s + " is older than the stock the main stock holds (made at change " + m +
              ", held up to change " + h + "), so it was refused and nothing was changed. Upload the stock again if "
              "needed."};
}

std::string StaleStock(long long store, long long made, long long held) {
  const TTextPair t = StaleStockPair(store, made, held);
  return LangText(t.arabic, t.english);
}

// The item, batch and expiry together name the row that came twice. Only the item passes through
// Quote; the batch and expiry are put in as given.
std::string StockRowTwice(const std::string& item, const std::string& batch, const std::string& expiry) {
  return LangText("تحمل الحزمة رصيد الصنف " + Quote(item) + " للتشغيلة " + batch + " والصلاحية " + expiry +
                      " مرتين، فرفضت الحزمة كلها ولم يتغير شيء.",
                  "The package holds the stock of item " + Quote(item) + ", batch " + batch + ", expiry " + expiry +
                      " twice, so the whole package was refused and nothing was changed.");
}

// For a failure that left the store's earlier stock whole: the text promises that nothing moved.
// Where part was already taken, StockPartlyTakenPair is the true one.
TTextPair StockNotTakenPair(long long store) {
  const std::string s = std::to_string(store);
  return {"تعذر على قاعدة بيانات المستودع الرئيسي أخذ أرصدة المخزن " + s +
              "، فبقيت أرصدته عند المستودع الرئيسي كما كانت. أرسل الأرصدة مرة أخرى.",
          "The main stock's database could not take the stock of store " + s +
              ", so that store's stock at the main stock is as it was. Send the stock again."};
}

// For a taking that stopped after some of the stock was written. It tells the user that stock
// changes wait, so it fits only while changes for that store are held back until a whole stock has
// arrived.
TTextPair StockPartlyTakenPair(long long store) {
  const std::string s = std::to_string(store);
  return {"توقف أخذ أرصدة المخزن " + s +
              " عند المستودع الرئيسي بعد أخذ جزء منها، ولا تؤخذ تغييرات أرصدته حتى تكتمل. أرسل الأرصدة مرة أخرى "
              "لإكمالها.",
          "The main stock stopped taking the stock of store " + s +
              " after taking part of it, and that store's stock changes wait until it is complete. Send the stock "
              "again to complete it."};
}

// The answer to stock changes, not to a whole stock. It covers two states in one text, a taking
// still running and one that stopped early, and so asks for the whole stock again only if it is
// not already on its way.
TTextPair StockBeingTakenPair(long long store) {
  const std::string s = std::to_string(store);
  return {"أرصدة المخزن " + s +
              " كاملة قيد الأخذ عند المستودع الرئيسي، أو توقف أخذها قبل اكتماله، فلم تؤخذ تغييرات الأرصدة هذه ولم "
              "يتغير شيء. أرسل أرصدة المخزن كاملة مرة أخرى إن لم يكن إرسالها جاريا، ثم تؤخذ تغييراتها بعدها.",
          "The whole stock of store " + s +
              " is being taken at the main stock, or its taking stopped before the end, so these stock changes were "
              "not taken and nothing was changed. Send the store's whole stock again unless it is on its way; its "
              "changes are taken after it."};
}

// The items counterpart of StaleStock, for a package that states the change it was made at.
// Without that number ItemsOfUnknownAge is used, which can name only the change held here.
std::string StaleItems(long long made, long long held) {
  const std::string m = std::to_string(made), h = std::to_string(held);
  return LangText("حزمة بيانات الأصناف هذه أقدم من بيانات الأصناف الموجودة هنا (أعدت عند التغيير " + m +
                      "، والموجود حتى التغيير " + h +
                      ")، فرفضت ولم يتغير شيء. نزل بيانات الأصناف من المستودع الرئيسي من جديد إن لزم.",
                  "This items data package is older than the items data held here (made at change " + m +
                      ", held up to change " + h +
                      "), so it was refused and nothing was changed. Download the items data from the main stock "
                      "again if needed.");
}

// With no age to compare, the text takes the data held here as the newer and asks for a new
// download outright, where StaleItems asks for it only if needed.
std::string ItemsOfUnknownAge(long long held) {
  const std::string h = std::to_string(held);
  return LangText("حزمة بيانات الأصناف هذه لا تذكر متى أعدت، والموجود هنا أحدث (حتى التغيير " + h +
                      ")، فرفضت ولم يتغير شيء. نزل بيانات الأصناف من المستودع الرئيسي من جديد.",
                  "This items data package does not say when it was made, and the items data held here is newer "
                  "(up to change " +
                      h +
                      "), so it was refused and nothing was changed. Download the items data from the main stock "
                      "again.");
}

// The number is that of the change at which the order was found broken, so the user can look it up
// in the package.
std::string ChangesOutOfOrder(long long pid) {
  return LangText("تغييرات الحزمة ليست مرتبة (عند التغيير " + std::to_string(pid) + ").",
                  "The changes of the package are out of order (at change " + std::to_string(pid) + ").");
}

std::string RequestReceived(int store, int number) {
  return LangText("طلب النواقص رقم " + std::to_string(number) + " من المخزن " + std::to_string(store) +
                      " تم استلامه من قبل.",
                  "The lacking request " + std::to_string(number) + " of store " + std::to_string(store) +
                      " was already received.");
}

std::string StockRefused(const std::string& item, const std::string& reason) {
  return LangText("رفض إضافة الصنف " + item + " إلى الرصيد: " + reason,
                  "Adding item " + item + " to stock was refused: " + reason);
}

std::string NoNumber() {
  return LangText("تعذر الحصول على رقم جديد للمستند.", "No new document number could be drawn.");
}

// Chooses the language of a pair when it is to be shown, for texts that were made before the
// reader's language mattered.
std::string Pick(const TTextPair& pair) { return LangText(pair.arabic, pair.english); }

TTextPair ZipUnwritablePair() {
  return {"تعذرت كتابة ملف الحزمة.", "The package file could not be written."};
}

TTextPair ZipUnreadablePair() {
  return {"الملف ليس ملف حزمة: لا يمكن قراءته كملف مضغوط. لم يتم استيراد شيء.",
          "The file is not a package file: it cannot be read as a zip archive. Nothing was imported."};
}

TTextPair ZipNoPackagePair() {
  return {"الملف لا يحتوي على حزمة. لم يتم استيراد شيء.", "The file holds no package. Nothing was imported."};
}

TTextPair DoctypeNoPackagePair() {
  return {"الملف لا يحتوي على حزمة: فيه تعريف لنوع المستند أو لكيانات، ولا تحتوي حزمة على ذلك. لم يتم استيراد شيء.",
          "The file holds no package: it declares a document type or entities, which no package does. Nothing was "
          "imported."};
}

// A limit of 1048576 bytes or more is shown in whole megabytes, the shift dropping any remainder:
// 1572864 reads as 1 MB. Below that the bytes are shown, so a small limit does not read as 0 MB.
TTextPair ZipTooLargePair(size_t limit) {
  const bool mb = limit >= (size_t(1) << 20);
  const std::string n = std::to_string(mb ? limit >> 20 : limit);
  return {"الحزمة في الملف أكبر من الحد المسموح (" + n + (mb ? " ميجابايت" : " بايت") + "). لم يتم استيراد شيء.",
          "The package in the file is larger than the limit (" + n + (mb ? " MB" : " bytes") +
              "). Nothing was imported."};
}

// Turns a column's name into the words used for a field in these messages. A name the table lacks
// comes back unchanged, so a message always has something to call the field. The captions are
// lower case because they stand inside sentences.
std::string FieldCaption(const std::string& column) {
  struct Caption {
    const char* column;
    const char* arabic;
    const char* english;
  };
  // The search ignores letter case but not underscores, which is why Store_id and StoreId each
  // have a row. Where several columns mean the same to the user, as P_ID and R_P_ID do, they share
  // a caption.
  static const Caption captions[] = {
      {"Item_id", "كود الصنف", "item code"},
      {"Name_a", "الاسم العربي", "Arabic name"},
      {"Name_e", "الاسم الإنجليزي", "English name"},
      {"Group_name", "اسم المجموعة", "group name"},
      {"Group_name_e", "اسم المجموعة بالإنجليزية", "English group name"},
      {"BarCode", "الباركود", "barcode"},
      {"Asm_id", "كود الصنف المكون", "component item code"},
      {"Alter_id", "كود الصنف البديل", "alternative item code"},
      {"Remarks", "الملاحظات", "remarks"},
      {"Store_name", "اسم المستودع", "store name"},
      {"Store_nameE", "اسم المستودع بالإنجليزية", "English store name"},
      {"Address", "العنوان", "address"},
      {"Phone", "الهاتف", "phone"},
      {"Contact", "المسؤول", "contact"},
      {"Unit_id", "الوحدة", "unit"},
      {"Group_id", "المجموعة", "group"},
      {"Parent_id", "المجموعة الرئيسية", "parent group"},
      {"Country_Of_Origin_id", "بلد المنشأ", "country of origin"},
      {"Use_date", "له تاريخ صلاحية", "has an expiry date"},
      {"Is_asm", "طقم", "kit"},
      {"Can_buy", "يشترى", "can be bought"},
      {"Can_sell", "يباع", "can be sold"},
      {"Qty", "الكمية", "quantity"},
      {"Cost", "التكلفة", "cost"},
      {"Price", "السعر", "price"},
      {"Purch_Price", "سعر الشراء", "purchase price"},
      {"Sales_Price", "سعر البيع", "sales price"},
      {"Batch_id", "التشغيلة", "batch"},
      {"Exp_date", "تاريخ الصلاحية", "expiry date"},
      {"Qty_in", "الكمية الواردة", "quantity in"},
      {"Qty_out", "الكمية المنصرفة", "quantity out"},
      {"Qty_book", "الكمية المحجوزة", "quantity booked"},
      {"Store_id", "المستودع", "store"},
      {"Trans_id", "رقم المستند", "document number"},
      {"Trans_type", "نوع المستند", "document type"},
      {"Trans_date", "تاريخ المستند", "document date"},
      {"StoreId", "المستودع", "store"},
      {"Is_Main_store", "مستودع رئيسي", "main store"},
      {"Is_Expiry_store", "مستودع الصلاحيات", "expiry store"},
      {"P_ID", "رقم التغيير", "change number"},
      {"R_P_ID", "رقم التغيير", "change number"},
      {"SQL_Batch", "التغيير", "change"},
  };
  // The lengths are compared first because std::equal takes its length from the column alone and
  // would otherwise read past the end of a shorter caption name. The casts keep tolower from
  // getting a negative value for bytes above 127.
  for (const Caption& c : captions)
    if (column.size() == std::string_view(c.column).size() &&
        std::equal(column.begin(), column.end(), c.column,
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                               std::tolower(static_cast<unsigned char>(b)); }))
      return LangText(c.arabic, c.english);
  return column;
}

namespace {

std::string Quoted(const std::string& value) { return Quote(value); }

}  // namespace

// A sentence without its subject: BadText puts the field before it. The other ui::BiStr reasons
// below are shaped the same way, with a small first letter and a full stop at the end, and a new
// one must be too.
ui::BiStr NoSuchCharacter(const std::string& reference) {
  const std::string r = Quoted(reference);
  return {"يشير إلى رمز لا وجود له (" + r + ").", "refers to a character that does not exist (" + r + ")."};
}

// The same fault as a noun phrase without a full stop, to stand after a colon as the reason in
// NotXml does.
std::string NoSuchCharacterReason() {
  return LangText("إشارة إلى رمز لا وجود له", "a reference to a character that does not exist");
}

// Both limits are said as allowed values. Passed to BadText for Store_id with the value 0 and the
// limits 1 and 99, it gives "The field 'store' takes a whole number from 1 to 99 (0)." followed by
// the refusal of the whole package.
ui::BiStr OutOfRange(const std::string& value, long long least, long long most) {
  const std::string v = Quoted(value), l = std::to_string(least), m = std::to_string(most);
  return {"يقبل عدداً صحيحاً من " + l + " إلى " + m + " (" + v + ").",
          "takes a whole number from " + l + " to " + m + " (" + v + ")."};
}

// States no limit, since the caller gives none; the value itself shows the size that was refused.
ui::BiStr AmountOutOfRange(const std::string& value) {
  const std::string v = Quoted(value);
  return {"لا يقبل قيمة بهذا الحجم (" + v + ").", "takes no amount this large (" + v + ")."};
}

// Fits values such as 1e5 or 1,5, which may look like numbers to the user but are not written in
// the form the field takes.
ui::BiStr NotANumber(const std::string& value) {
  const std::string v = Quoted(value);
  return {"يقبل رقماً مكتوباً بأرقام فقط، بلا أس ولا فاصلة عشرية غير النقطة (" + v + ").",
          "takes a number written in digits, without an exponent or a decimal comma (" + v + ")."};
}

// The flag says what the field takes, not what it was given: true means that a number arrived
// where a text belongs.
ui::BiStr NotOfKind(bool wantsText) {
  if (wantsText) return {"يقبل نصاً لا رقماً.", "takes a text, not a number."};
  return {"يقبل رقماً لا نصاً.", "takes a number, not a text."};
}

// Names a record the package needs and this side lacks, telling one deleted here from one that is
// not here. The feminine flag matters to the Arabic alone. With the word "item", the value A1, not
// deleted and no way out, the English is "The item 'A1' is not here, so the whole package was
// refused and nothing was changed."
std::string RecordMissing(const std::string& arabicWord, bool feminine, const std::string& englishWord,
                          const std::string& value, bool deletedHere, const TTextPair& wayOut) {
  const std::string v = Quoted(value);
  // The Arabic agrees with the record's noun.
  const std::string gone = deletedHere ? (feminine ? "حُذفت هنا" : "حُذف هنا") : (feminine ? "غير موجودة هنا" : "غير موجود هنا");
  // The way out is an optional last sentence. The space before it is added only when there is one,
  // and each language is tested by itself.
  const std::string ar = arabicWord + " «" + v + "» " + gone + "، فرفضت الحزمة كلها ولم يتغير شيء." +
                         (wayOut.arabic.empty() ? "" : " " + wayOut.arabic);
  const std::string en = "The " + englishWord + " '" + v + "' " + (deletedHere ? "was deleted here" : "is not here") +
                         ", so the whole package was refused and nothing was changed." +
                         (wayOut.english.empty() ? "" : " " + wayOut.english);
  return LangText(ar, en);
}

// For a record the main stock lacks, where the cure lies there and not at the sender. Each word is
// used twice, once for what is missing and once for what to add, so it must fit both places.
std::string MainStockLacks(const std::string& arabicWord, const std::string& englishWord, const std::string& value) {
  const std::string v = Quoted(value);
  return LangText("ليس لدى المستودع الرئيسي " + arabicWord + " «" + v + "»، فرفضت الحزمة كلها ولم يتغير شيء. أضف " +
                      arabicWord + " في المستودع الرئيسي أولاً، ثم أرسل من جديد.",
                  "The main stock has no " + englishWord + " '" + v +
                      "', so the whole package was refused and nothing was changed. Add the " + englishWord +
                      " at the main stock first, then send again.");
}

// A way out that can close another refusal: ChangeNotTaken ends with it, and its type fits the
// last argument of RecordMissing. The Arabic repeats the command's English words in brackets.
TTextPair DownloadAllItemsFirst() {
  return {"نزّل بيانات الأصناف كاملة من المستودع الرئيسي (Download all items data)، ثم تنزل التعديلات.",
          "Use \"Download all items data\" first, then the updates go."};
}

// Joins the field's caption, a reason such as OutOfRange gives, and the outcome. The reason brings
// its own full stop, so the outcome starts a new sentence here, unlike the ones from Outcome.
std::string BadText(const std::string& column, const ui::BiStr& why) {
  const std::string field = FieldCaption(column);
  return LangText("الحقل «" + field + "» " + why.ar + " رفضت الحزمة كلها ولم يتغير شيء.",
                  "The field '" + field + "' " + why.en + " The whole package was refused and nothing was changed.");
}

namespace {

// How the refusal of a package ends: refused whole, or stopped part way with what was
// written before kept.
TTextPair Outcome(bool partWay) {
  // Both endings begin with a comma and end with a full stop, so they must follow a clause that
  // has no stop of its own, and whatever comes after must bring its own space. Pass true only when
  // rows were already written and stay: the first text promises that nothing changed.
  if (!partWay) return {"، فرفضت الحزمة كلها ولم يتغير شيء.", ", so the whole package was refused and nothing was changed."};
  return {"، فتوقف التنزيل في منتصفه، وما كُتب قبل ذلك باقٍ. نزّل بيانات الأصناف كاملة من جديد لإكماله.",
          ", so the download stopped part way; what was written before stays. Download all items data again to "
          "complete it."};
}

}  // namespace

// An empty table name means that the failure belongs to no single part, and the message then
// speaks of the package as a whole.
std::string DatabaseRefused(const std::string& table, bool partWay) {
  const TTextPair end = Outcome(partWay);
  if (table.empty())
    return LangText("لم تقبل قاعدة البيانات الحزمة" + end.arabic, "The database did not take the package" + end.english);
  // The part of the package in the user's words: its kind, or its table's title.
  const TTextPair what = NamedPart(table).value_or(TTextPair{"«" + Quote(table) + "»", "'" + Quote(table) + "'"});
  // The words stand inside the sentence, so they are not given a capital as in PartWords. For
  // Item_Log_Changes_Export this reads "The database did not take the item changes data of the
  // package", and then the outcome.
  return LangText("لم تقبل قاعدة البيانات بيانات " + what.arabic + " في الحزمة" + end.arabic,
                  "The database did not take the " + what.english + " data of the package" + end.english);
}

// Names one logged change by its table, its key and its row. Items_units with the key A1 and 2 in
// row 7 begins "The database did not take the change of the item's unit 'A1', '2' (row 7 of the
// package)", then come the outcome and the advice to download everything first.
std::string ChangeNotTaken(const std::string& table, const std::vector<std::string>& key, int row) {
  struct Words {
    const char* table;
    const char *arabic, *english;
  };
  static const Words words[] = {{"Items", "الصنف", "the item"},
                                {"Items_units", "وحدة الصنف", "the item's unit"},
                                {"Items_Barcode", "باركود الصنف", "the item's barcode"},
                                {"Items_alter", "بديل الصنف", "the item's stand-in"},
                                {"Items_asm", "مكوّن الصنف", "the item's part"},
                                {"Items_prices", "سعر الصنف", "the item's price"},
                                {"IGroups", "مجموعة الأصناف", "the item group"},
                                {"LUnit", "الوحدة", "the unit"}};
  // The table's own name stands in both languages unless the list below has words for it.
  std::string arabic = table, english = table;
  for (const Words& w : words)
    if (db::SameName(w.table, table)) arabic = w.arabic, english = w.english;
  std::string ar, en;
  // The text gathered so far being empty marks the first value, which gets a space before it
  // instead of a comma. An empty key adds nothing, and the message then goes straight from the
  // table's words to the row.
  for (const std::string& v : key) {
    ar += (ar.empty() ? " «" : "، «") + Quote(v) + "»";
    en += (en.empty() ? " '" : ", '") + Quote(v) + "'";
  }
  const std::string n = std::to_string(row);
  // The outcome is fixed to the whole refusal, so this message is only for changes whose failure
  // undoes the package's earlier ones.
  const TTextPair end = Outcome(false), way = DownloadAllItemsFirst();
  return LangText("لم تقبل قاعدة البيانات تغيير " + arabic + ar + " (السطر " + n + " في الحزمة)" + end.arabic + " " +
                      way.arabic,
                  "The database did not take the change of " + english + en + " (row " + n + " of the package)" +
                      end.english + " " + way.english);
}

// For a value that two records may not share. With Items, record A1, column BarCode, value 777,
// other record B2, not part way and Holder::Here, it says that item A1 of the package has the
// barcode '777', which item B2 already has, that the whole package was refused, and that the
// barcode of B2 is to be changed here before downloading again.
std::string ValueTaken(const std::string& table, const std::string& record, const std::string& column,
                       const std::string& value, const std::string& other, bool partWay, Holder holder) {
  const std::string field = FieldCaption(column);
  // What a record of the table is: a group, or an item (a barcode belongs to its item).
  const bool group = table == "IGroups";
  // The Arabic needs two forms of the noun: one that names the record and one with the
  // preposition, for a value that belongs to it. Each ends in a space, so the record's number
  // follows directly.
  const std::string ar = group ? "المجموعة " : "الصنف ", arOf = group ? "للمجموعة " : "للصنف ",
                    en = group ? "group " : "item ";
  // The outcome comes before the way out in the finished text. For a holder other than the two
  // tested below the way out stays empty, and the message ends with the outcome.
  const TTextPair end = Outcome(partWay);
  // A record of this side that the main stock does not send: the branch changes its value.
  // One that may be the main stock's too is not said to be this side's own.
  const TTextPair wayOut =
      holder == Holder::Here
          ? TTextPair{" غيّر " + field + " " + arOf + other + " هنا، ثم نزّل من جديد.",
                      " Change the " + field + " of the " + en + other + " here, then download again."}
      : holder == Holder::HereNotSent
          ? TTextPair{" " + std::string(group ? "المجموعة " : "الصنف ") + other +
                               (group ? " ليست مما يرسله المستودع الرئيسي: غيّر " : " ليس مما يرسله المستودع الرئيسي: غيّر ") +
                               field + (group ? " لها هنا، ثم نزّل من جديد." : " له هنا، ثم نزّل من جديد."),
                           " The " + en + other + " is not one the main stock sends: change its " + field +
                               " here, then download again."}
               : TTextPair{};
  // The record, value and other record go in as given, without Quote, so the caller decides how
  // long and how printable they are.
  return LangText(ar + record + (group ? " في الحزمة لها " : " في الحزمة له ") + field + " «" + value + "»، وهو " + field + " " + arOf + other +
                      end.arabic + wayOut.arabic,
                  "The " + en + record + " of the package has the " + field + " '" + value + "', which the " + en +
                      other + " already has" + end.english + wayOut.english);
}

// The outcome is fixed to the part-way one, since this is found while rows are being written: the
// text tells the user that those rows stay and that a new full download completes them.
std::string ItemsTakenMeanwhile() {
  const TTextPair end = Outcome(true);
  return LangText("أُخذت بيانات أصناف أخرى هنا أثناء كتابة هذه الحزمة" + end.arabic,
                  "Other items data was taken here while this package was being written" + end.english);
}

}  // namespace exchange::text
