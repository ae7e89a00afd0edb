/*
 * Builds the numbered message table of one stock voucher screen, each entry holding a number, an
 * Arabic text and an English text. The list starts with the entries that every voucher kind
 * shares, and a switch on the kind then appends that kind's own. A number has a meaning only
 * together with its kind, because the kinds reuse numbers for different texts. Nothing is kept
 * between calls: each call builds a new vector and hands it to the caller.
 */
#include "stock/StockVoucherTexts.h"

std::vector<MsgHolderItemRec> StockVoucherMessages(StockVoucherKind kind) {
  // Numbers used here must stay out of the kind blocks below: appending does not replace an entry,
  // so a repeated number would stand in the list twice. Only texts that hold for all five kinds
  // belong here.
  std::vector<MsgHolderItemRec> m = {
      {1, "لايمكن إلغاء أو تعديل سند ملغي.",
       "Editing or deleteing is not allowed because this transaction is already deleted."},
      {2, "سيتم إلغاء سند رقم (@).", "Attempt to delete transaction number (@)."},
      {3, "سجل محدد", "Specific record"},
      {4, "رقم السجل", "Trans. number"},
      {39, "الكمية غير صحيحة.", "Invalid quantity value."},
      {40, "رقم الشحنة أو تاريخ إنتهاء الصلاحية غير صحيح.", "Either batch number or expire date incorrect."},
      {41, "تاريخ الحركة غير صحيح.", "Invalid transaction date."},
      {46, "لم يمكن حذف السجل.", "Record deletion faild."},
      {111, "تحديد", "Go to"},
      {112, "رقم السند", "Trans no."},
      {115, "تاريخ السند", "Trans date"},
  };
  // Appends at the end without sorting or checking for duplicates. The result is therefore not in
  // number order: 5 comes after 115, so a lookup can't rely on ascending numbers.
  auto add = [&m](std::vector<MsgHolderItemRec> more) { m.insert(m.end(), more.begin(), more.end()); };
  // There is no default branch, so a kind added to the enum without a case here would get the
  // shared entries alone.
  switch (kind) {
    case StockVoucherKind::Receiving:
      add({
          {5, "السجل المحدد غير موجود.", "The specified record number not found."},
          {6, "من فضلك أدخل رقم مستودع صحيح.", "Please, enter a valid Store number."},
          {7, "لا يمكن تعديل السند لإرتباطه بحركات أخرى.", "Editing is not allowed because relating with another Transactions."},
          {8, "لا يمكن تعديل السند لإرتباطه بحركات أخرى. ", "Editing is not allowed because relating with another Transactions."},
          {23, "وحدة القياس غير صحيحة.", "Incorrect measurement unit."},
          {37, "لا يمكن اضافة صنف مجمع.", "Can't add an assembled Item."},
          {42, "الصنف ليس له تاريخ صلاحية.", "Expire date is not used with this item."},
          {116, "فشل فى عملية الاستيراد ", "Import operation failed"},
          {117, "تمت عملية الاستيراد بنجاح.", "Import operation completed successfully."},
          {118, "تثبيت شعر الشراء", "Fix purchase price"},
          {119, "تثبيت سعر البيع للصنف", "Fix sales price for item"},
      });
      // Each break matters for the meaning of the numbers: running on into the outlay block would
      // add a second 5, 6 and 116, the last with an unrelated text.
      break;
    // The outlay has no 7 or 42, which receiving has, and its 116 to 119 speak of an export where
    // receiving's speak of an import and of fixing prices.
    case StockVoucherKind::Outlay:
      add({
          {5, "السجل المحدد غير موجود.", "The specified record not found."},
          {6, "من فضلك أدخل رقم مستودع صحيح.", "Please, Enter a valid Store No."},
          {8, "لا يمكن تعديل السند لإرتباطه بحركات أخرى.", "Editing is not allowed because relating with another Transaction."},
          {23, "وحدة القياس غير صحيحة.", "Incorrect measurement unit."},
          {37, "لا يمكن اضافة صنف مجمع.", "Can't add an assembled Item."},
          {116, "اختيار مكان التصدير.", "Choose export Path."},
          {117, "هذا المسار غير صحيح.", "Invalid file path."},
          {118, "تمت عملية الاتصدير بنجاح إلى الملف : ", "Export operation completed successfully to file"},
          {119, "تم التصدير لهذا السند فى نفس المسار مسبقا.\r\nاسم الملف : ",
           "Export operation already done to this file at this path.\r\nFile name : "},
      });
      break;
    // Numbers shift here: 6 is the refusal to edit a related voucher, while the invalid store
    // number is 9, not 6 as in receiving and outlay. An assembled item is refused with 47 instead
    // of 37. Code shared between the kinds can't carry a number over unchecked.
    case StockVoucherKind::Adjustment:
      add({
          {5, "السجل المحدد غير موجود.", "The specified record not found."},
          {6, "لا يمكن تعديل السند لإرتباطه بحركات أخرى.", "Editing is not allowed because relating with another Transactions."},
          {7, "لا يمكن تعديل السند لإرتباطه بسند جرد.",
           "Editing is not allowed because this transaction is related to Stocktaking."},
          {9, "من فضلك أدخل رقم مستودع صحيح.", "Please, enter a valid Store number."},
          {10, "لا يمكن إلغاء أو تعديل سند التسوية لأنه مرتبط بسند جرد.",
           "Can't Delete or Edit this adjustment because it is related to Stocktaking."},
          {23, "وحدة القياس غير صحيحة.", "Incorrect measurement unit."},
          {47, "لايمكن تصحيح رصيد صنف مجمع.", "Assembled items is not adjustable."},
          {48, "من فضلك أدخل الكمية الواردة أو المنصرفة.", "Please enter IN or OUT quantity."},
          {116, "سيتم تسوية الاصناف التى لها رصيد سالب ليصبح الرصيد صفر .",
           "Items with negative stock will be adjusted to be zero."},
          {117, "خطأ اثناء تعبئة الجدول.", "Error will fill grid."},
          {118, "قيمة افتراضية لكل الاصناف .", "Initial qty value for all items."},
          {119, "عدد الاصناف التى تم تسويتها ", "Number of adjusted items "},
      });
      break;
    // Both transfer kinds share this block. With two stores in play, 6 is the source store and 7
    // the destination.
    case StockVoucherKind::Transfer:
    case StockVoucherKind::PostponedTransfer:
      add({
          {5, "السجل المحدد غير موجود.", "The specified record not found."},
          {6, "من فضلك أدخل رقم صحيح للمستودع الصادر منه أصناف.", "Please, Enter a valid no. for the source store."},
          {7, "من فضلك أدخل رقم صحيح للمستودع المحول إليه أصناف", "Please, Enter a valid no. for the destination store."},
          {8, "رقم المستودع الوارد او الصادر غير صحيح.", "Incorrect Store IN or Store Out. "},
          {9, "لا يمكن تعديل سند التحويل .", "Editing is not allowed."},
          {10, "لا يمكن تغيير السند لوجود معاملات مرتبطه به.", "Editing is not allowed."},
          {11, "تاريخ الحركة غير صحيح.", "Invalid Trans. date."},
          {23, "وحدة القياس غير صحيحة.", "Incorrect measurement unit."},
          {37, "لا يمكن اضافة صنف مجمع.", "Can't add an assembled Item."},
          {116, "لا يمكن تغيير رقم المستودع الصادر أو الوارد فى عملية التحويل بعد إدخال الأصناف.",
           "Can't change the source Store no. or the destination Store no. after adding the items."},
          {117, "لا يمكن تغيير تاريخ الحركة فى عملية التحويل بعد إدخال الأصناف.",
           "Can't change the transaction date after adding the items."},
      });
      // Only the postponed kind gets 118 to 120, about its conversion to another voucher; a plain
      // transfer ends at 117. The condition governs just this one add call, and the break after it
      // serves both kinds.
      if (kind == StockVoucherKind::PostponedTransfer)
        add({
            {118, "تم التحويل إلى سند رقم :", "Convert completed to voucher No.:"},
            {119, "تمت العملية إلى سند تحويل رقم : ", "Operation completed to transfer voucher No: "},
            {120, "لا يمكن الالغاء أو التعديل لهذا السند لانه محول الى سند آخر.",
             "You can't delete or change this voucher because it is converted to another voucher."},
        });
      break;
  }
  return m;
}
