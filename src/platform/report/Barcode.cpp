/*
 * Turns barcode data into bars and texts by running it through zint. Input is checked first, then
 * encoded, then laid out as vectors, and the result is copied into plain structs. A failure at any
 * stage returns early with a message in Arabic and English and an empty shape.
 */
#include "platform/report/Barcode.h"

#include <zint.h>

#include <memory>

namespace report {
namespace {

struct SymbolDeleter {
  void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

bool AllDigits(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

// Needs at least 12 characters, all digits; a 13th is ignored. For 590123412345 the digits at even
// indexes add up to 17 and those at odd indexes to 22, so the sum is 17 + 3 * 22 = 83 and the
// check digit 7. The outer % 10 turns 10 into 0 when the sum is a multiple of ten.
int Ean13CheckDigit(const std::string& twelve) {
  int sum = 0;
  for (int i = 0; i < 12; ++i) sum += (twelve[static_cast<size_t>(i)] - '0') * (i % 2 ? 3 : 1);
  return (10 - sum % 10) % 10;
}

// The English text must not be empty, because ok() judges success by it alone.
BarcodeEncode Refuse(const std::string& ar, const std::string& en) {
  BarcodeEncode r;
  r.error = {ar, en};
  return r;
}

}  // namespace

BarcodeEncode EncodeBarcode(BarcodeType type, const std::string& data, bool withText) {
  if (data.empty()) return Refuse("لا توجد بيانات للباركود", "No data for the barcode");
  // Code 39 stays in force for any type not matched below.
  int symbology = BARCODE_CODE39;
  if (type == BarcodeType::Ean13) {
    // Checked here rather than left to zint, so that the refusal says what is wrong.
    if (!AllDigits(data) || (data.size() != 12 && data.size() != 13))
      return Refuse("باركود EAN-13 يحتاج 12 أو 13 رقما: " + data, "EAN-13 needs 12 or 13 digits: " + data);
    if (data.size() == 13 && data.back() - '0' != Ean13CheckDigit(data))
      return Refuse("رقم التحقق في باركود EAN-13 غير صحيح: " + data, "EAN-13 check digit is wrong: " + data);
    symbology = BARCODE_EANX;
  } else if (type == BarcodeType::Code128) {
    symbology = BARCODE_CODE128;
  }
  // Owning the symbol here frees it on every return path.
  std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
  if (!symbol) return Refuse("تعذر إنشاء الباركود", "Can't create the barcode");
  symbol->symbology = symbology;
  symbol->show_hrt = withText ? 1 : 0;
  symbol->input_mode = UNICODE_MODE;
  // zint takes EAN-13 data without its check digit as well; give it the 12 digits
  // so that both forms encode the same symbol.
  std::string input = type == BarcodeType::Ean13 ? data.substr(0, 12) : data;
  int rc = ZBarcode_Encode(symbol.get(), reinterpret_cast<const unsigned char*>(input.data()),
                           static_cast<int>(input.size()));
  // Codes below ZINT_ERROR are warnings, and the symbol is still used.
  if (rc >= ZINT_ERROR) {
    std::string why = symbol->errtxt;
    return Refuse("لا يمكن ترميز الباركود: " + data + " (" + why + ")", "Can't encode the barcode: " + data + " (" + why + ")");
  }
  rc = ZBarcode_Buffer_Vector(symbol.get(), 0);
  if (rc >= ZINT_ERROR || !symbol->vector) {
    std::string why = symbol->errtxt;
    return Refuse("لا يمكن رسم الباركود: " + why, "Can't draw the barcode: " + why);
  }
  BarcodeEncode r;
  // The vector belongs to the symbol and goes with it, so its linked lists are copied out before
  // returning.
  const zint_vector* v = symbol->vector;
  r.shape.width = v->width;
  r.shape.height = v->height;
  for (const zint_vector_rect* rect = v->rectangles; rect; rect = rect->next)
    r.shape.bars.push_back({rect->x, rect->y, rect->width, rect->height});
  for (const zint_vector_string* s = v->strings; s; s = s->next)
    r.shape.texts.push_back({s->x, s->y, s->fsize, std::string(reinterpret_cast<const char*>(s->text))});
  return r;
}

}  // namespace report
