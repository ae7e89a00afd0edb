#pragma once
// The firm's texts as a session shows them.
#include <string>

#include "foundation/settings/AppSetupData.h"

// What a new installation stores as the firm's name, address, phone and fax until the
// firm's own are saved: Arabic texts, shown as they are in Arabic and blank in English.
inline constexpr const char* kFirmPlaceholders[4] = {"إسم المنشأة", "العنوان", "الهاتف", "الفاكس"};
inline TFirmInfo FirmShown(TFirmInfo firm, bool arabic) {
  if (arabic) return firm;
  std::string* texts[] = {&firm.FirmName, &firm.Address, &firm.Phone, &firm.Fax};
  for (int i = 0; i < 4; ++i)
    if (*texts[i] == kFirmPlaceholders[i]) texts[i]->clear();
  return firm;
}
