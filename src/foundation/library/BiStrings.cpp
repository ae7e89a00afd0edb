/*
 * Keeps Arabic/English text pairs in a vector that is searched by id and sorted again after an
 * insertion, so the greatest id is last. Assign and SetItems both refill the list through Add and
 * differ in the action they pass for a repeated id. A missing id or a bad index goes to
 * LibraryShowErrorAndAbort, which must not return: the lines after it use the index without
 * another check.
 */
#include "foundation/library/BiStrings.h"

#include "foundation/library/Language.h"
#include "foundation/library/LibraryDialogs.h"
#include "foundation/library/StringRoutines.h"

#include <algorithm>

namespace {
void sortById(std::vector<TxBilingualItem>& items) {
  std::stable_sort(items.begin(), items.end(),
                   [](const TxBilingualItem& a, const TxBilingualItem& b) { return a.ID < b.ID; });
}
}  // namespace

// Gives a position, not an id, so the result holds only until the next Add or Delete; -1 means the
// id is absent.
int TxBiStrings::indexOf(int id) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].ID == id) return static_cast<int>(i);
  return -1;
}

void TxBiStrings::Add(int PID, const std::string& PStrArabic, const std::string& PStrEnglish,
                      TxBiStrReplaceActions PAction) {
  int index = indexOf(PID);
  if (index < 0) {
    items_.push_back({PID, PStrArabic, PStrEnglish});
  } else {
    auto& item = items_[static_cast<size_t>(index)];
    switch (PAction) {
      case RaNothing:
        item.StrArabic = PStrArabic;
        item.StrEnglish = PStrEnglish;
        break;
      case RaAbort:
        // Leaves before the sort, since nothing has changed.
        return;
      case RaError:
        LibraryShowErrorAndAbort("TxBiStrings.Add\r\n" + BiDiText("رقم العنصر موجود مسبقاً.", "Item ID already exists."));
      case RaConfirm:
        if (LibraryConfirm("TxBiStrings.Add\r\n" + BiDiText("رقم العنصر موجود مسبقاً. هل تريد استبدال العنصر الموجود؟",
                                                            "Item ID already exists. Do you want to replace existing item?"),
                           false)) {
          item.StrArabic = PStrArabic;
          item.StrEnglish = PStrEnglish;
        }
        break;
      // With ids 3 and 8 in the list, adding 3 again stores the new texts under 9. The list cannot
      // be empty here, because the id was found.
      case RaNewID: {
        int top = items_.back().ID;  // sorted: the last id is the greatest
        items_.push_back({top + 1, PStrArabic, PStrEnglish});
        break;
      }
    }
  }
  sortById(items_);
}

void TxBiStrings::Delete(int PID) {
  int index = indexOf(PID);
  if (index < 0)
    LibraryShowErrorAndAbort(BiDiText(ReplaceStr("العنصر (@) غير موجود.", "@", std::to_string(PID), rfReplaceAll),
                                      ReplaceStr("Item (@) does not exist.", "@", std::to_string(PID), rfReplaceAll)));
  // Erasing keeps the remaining items in order, so no sort is needed.
  items_.erase(items_.begin() + index);
}

void TxBiStrings::Assign(const TxBiStrings& Source) {
  // Without this test the clear below would empty the source before it is read.
  if (&Source == this) return;
  items_.clear();
  for (const auto& item : Source.items_) Add(item.ID, item.StrArabic, item.StrEnglish, RaNothing);
}

// Takes a position in id order, counted from 0, whereas GetItem takes the id itself.
TxBilingualItem TxBiStrings::GetBilingualItem(int PItemIndex) const {
  if (PItemIndex < 0 || PItemIndex >= Count())
    LibraryShowErrorAndAbort(BiDiText("TxBiStrings.GetBilingualItem: فهرس العنصر خارج النطاق.",
                                      "TxBiStrings.GetBilingualItem: item index out of range."));
  return items_[static_cast<size_t>(PItemIndex)];
}

std::string TxBiStrings::GetItem(int PID) const {
  int index = indexOf(PID);
  if (index < 0)
    LibraryShowErrorAndAbort(BiDiText("العنصر (" + std::to_string(PID) + ") غير موجود.",
                                      "The item (" + std::to_string(PID) + ") does not exist."));
  const auto& item = items_[static_cast<size_t>(index)];
  // The language is asked for on each call, so the same id can give the other text later.
  return LibraryIsRTL() ? item.StrArabic : item.StrEnglish;
}

void TxBiStrings::SetItems(const std::vector<TxBilingualItem>& items) {
  items_.clear();
  for (const auto& item : items) Add(item.ID, item.StrArabic, item.StrEnglish, RaAbort);
}

// Lines count from 0, and the message starts with Name to tell which component was asked.
std::string Tx11Strings::GetString(int Index) const {
  if (Index < 0 || Index >= static_cast<int>(Strings.size()))
    LibraryShowErrorAndAbort(Name + BiDiText(".GetString: الفهرس خارج النطاق.", ".GetString: Index out of range."));
  return Strings[static_cast<size_t>(Index)];
}
