#pragma once
// The location picker: a latitude and a longitude, typed or taken from the table of preset
// cities (Riyadh chosen on opening). It works without internet access, so it draws no
// map: a note on the page says so. OK hands the two texts to the caller (result 1), Cancel
// leaves the caller's location as it was (result 2).
#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class Edit;
class Label;
class DBGrid;
}  // namespace ui

class TUniMiscellaneousGoogleMaps : public ui::Form {
 public:
  TUniMiscellaneousGoogleMaps();
  ~TUniMiscellaneousGoogleMaps() override;

  // The chosen position, set by OK.
  std::string SelLatitude, SelLongitude;
  // The position currently shown.
  std::string CurLatitude, CurLongitude;

  ui::Edit* edLatitude = nullptr;
  ui::Edit* edLongitude = nullptr;
  ui::Label* lblLocation = nullptr;
  ui::DBGrid* gridCities = nullptr;
  std::unique_ptr<db::Dataset> Cities;

  void btnOkClick();

 private:
  void choose(const std::string& latitude, const std::string& longitude);
  bool ready_ = false;
};

// Shows the picker modally; done receives the picker and the modal result.
void ShowMapPicker(std::function<void(TUniMiscellaneousGoogleMaps&, int)> done);
