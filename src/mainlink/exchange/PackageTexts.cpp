#include "mainlink/exchange/PackageTexts.h"

#include "foundation/routines/Messages.h"

namespace exchange::text {

std::string NotUtf8() {
  return LangText("الحزمة ليست نصاً بترميز UTF-8.", "The package is not UTF-8 text.");
}

std::string NotXml(const std::string& reason) {
  return LangText("الحزمة ليست نص XML صحيحاً: " + reason, "The package is not valid XML: " + reason);
}

std::string NoDocument() { return LangText("الحزمة لا تحتوي على بيانات.", "The package holds no data."); }

std::string KindName(const std::string& root) {
  struct Kind {
    const char* root;
    const char* arabic;
    const char* english;
  };
  static const Kind kinds[] = {
      {"Stores", "بيانات المستودعات", "stores data"},
      {"ItemsData", "بيانات الأصناف كاملة", "all items data"},
      {"Items_stock", "مخزون مستودع", "a store's stock"},
      {"Item_Log_Changes_Export", "تعديلات بيانات الأصناف", "items data changes"},
      {"Item_Stock_Log_Changes_Export", "تعديلات مخزون مستودع", "a store's stock changes"},
      {"LackingRequest", "طلب نواقص", "a lacking-items request"},
      {"ItemTransfer", "سندات تحويل", "transfer vouchers"},
  };
  for (const Kind& k : kinds)
    if (root == k.root) return LangText(k.arabic, k.english);
  return LangText("حزمة غير معروفة (" + root + ")", "an unknown package (" + root + ")");
}

std::string WrongKind(const std::string& found, const std::string& expected) {
  return LangText("هذا الملف يحتوي على " + KindName(found) + " وليس " + KindName(expected) + ". لم يتم استيراد شيء.",
                  "This file holds " + KindName(found) + ", not " + KindName(expected) + ". Nothing was imported.");
}

std::string MissingAttr(const std::string& element, const std::string& attr) {
  return LangText("العنصر " + element + " بدون القيمة " + attr + ".",
                  "The element " + element + " has no " + attr + " value.");
}

std::string BadValue(const std::string& element, const std::string& attr, const std::string& value) {
  return LangText("القيمة \"" + value + "\" للبند " + attr + " في العنصر " + element + " غير صحيحة.",
                  "The value \"" + value + "\" of " + attr + " in the element " + element + " is not valid.");
}

std::string InRow(const std::string& where, int row, const std::string& why) {
  return LangText(where + " (السطر " + std::to_string(row) + "): " + why,
                  where + " (row " + std::to_string(row) + "): " + why);
}

std::string NoConnection() {
  return LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection.");
}

std::string StoreNotAbove0(const std::string& value) {
  return LangText("رقم المخزن في حزمة الأرصدة يجب أن يكون أكبر من صفر (" + value + ").",
                  "The store number of the stock package must be above 0 (" + value + ").");
}

std::string NotReplayable(long long pid, const std::string& statement) {
  return LangText("التغيير رقم " + std::to_string(pid) + " ليس من صيغ سجل التغييرات، فرفضت الحزمة كلها: " + statement,
                  "Change " + std::to_string(pid) +
                      " is not a statement of the change log, so the whole package is refused: " + statement);
}

std::string OtherStore(long long pid, int store) {
  return LangText("التغيير رقم " + std::to_string(pid) + " يمس أرصدة مخزن غير المخزن " + std::to_string(store) +
                      "، فرفضت الحزمة كلها.",
                  "Change " + std::to_string(pid) + " touches the stock of a store other than " +
                      std::to_string(store) + ", so the whole package is refused.");
}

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

std::string ZipUnwritable(const std::string& file, const std::string& reason) {
  return LangText("تعذرت كتابة ملف الحزمة " + file + ": " + reason,
                  "The package file " + file + " could not be written: " + reason);
}

std::string ZipUnreadable(const std::string& file, const std::string& reason) {
  return LangText("تعذرت قراءة ملف الحزمة " + file + ": " + reason,
                  "The package file " + file + " could not be read: " + reason);
}

std::string ZipNoPackage(const std::string& file) {
  return LangText("الملف " + file + " لا يحتوي على حزمة.", "The file " + file + " holds no package.");
}

std::string ZipTooLarge(const std::string& file, size_t limit) {
  const bool mb = limit >= (size_t(1) << 20);
  const std::string n = std::to_string(mb ? limit >> 20 : limit);
  return LangText("الحزمة في الملف " + file + " أكبر من الحد المسموح (" + n + (mb ? " ميجابايت" : " بايت") + ").",
                  "The package in the file " + file + " is larger than the limit (" + n + (mb ? " MB" : " bytes") +
                      ").");
}

}  // namespace exchange::text
