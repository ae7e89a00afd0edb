/*
 * Lets the user settle on a latitude and a longitude by typing them or by moving to a row of a
 * small city table. Both ways end in choose, which keeps the Cur texts, the two edits and the
 * location line equal. OK checks the edits and copies the result to SelLatitude and SelLongitude,
 * where the caller's callback can read it. OnCreate fills the table while ready_ is still false,
 * so that loading the rows chooses nothing.
 */
#include "webshop/MapPicker.h"

#include <cmath>

#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Messages.h"
#include "frame/forms/DialogButtons.h"
#include "frame/forms/FormSetup.h"
#include "platform/db/Dataset.h"
#include "platform/ui/MessageBox.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/DBGrid.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Panel.h"
#include "webshop/ShopControls.h"

namespace {

// A preset place: two names, of which LangText picks one when the table is filled, and a position
// in decimal degrees.
struct City {
  const char* arabic;
  const char* english;
  double latitude, longitude;
};

// The first entry is the position chosen on opening, so putting another city on top changes the
// default.
constexpr City kCities[] = {{"الرياض", "Riyadh", 24.774265, 46.738586},
                            {"الطائف", "Taif", 21.437273, 40.512714},
                            {"ينبع", "Yanbu", 24.186848, 38.026428},
                            {"حفر الباطن", "Hafar Al Batin", 28.446959, 45.948944},
                            {"الدمام", "Dammam", 26.39925, 49.98436}};

// A coordinate as the table shows it: four decimals, "." as the decimal point.
std::string FourDecimals(double v) { return Currency::fromDouble(v).toFixed(4); }

// A typed coordinate: a plain decimal number ("." as decimal point) within its range.
bool ValidCoordinate(const std::string& text, double limit) {
  // An empty text fails here, and so does one longer than 20 characters, before its characters are
  // looked at.
  if (text.empty() || text.size() > 20) return false;
  // digit rules out texts such as "-" or ".", which have no number in them; point lets one decimal
  // point through, so "1.2.3" fails at the second.
  bool digit = false, point = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (ch >= '0' && ch <= '9') {
      digit = true;
    } else if (ch == '.' && !point) {
      point = true;
    } else if (ch == '-' && i == 0) {
    } else {
      // Reached by letters, blanks, a comma, a plus sign, a second point and a minus sign that is
      // not in front.
      return false;
    }
  }
  // The limit itself is allowed and holds for both signs: with 90, "-90" passes and "90.1" does
  // not.
  return digit && std::fabs(StrToFloatDef0(text)) <= limit;
}

}  // namespace

TUniMiscellaneousGoogleMaps::TUniMiscellaneousGoogleMaps() {
  setName("UniMiscellaneousGoogleMaps");
  Caption = ui::BiStr("تحديد موقعى", "Get My Location");
  Width = 520;
  Height = 440;

  auto& body = add<ui::Panel>("pnlBody");
  body.Alignment = ui::Align::Client;
  body.ChildLayout = ui::Layout::Column;
  body.Gap = 6;
  body.Padding = 10;
  auto& note = add<ui::Label>("lblNoMap", &body);
  note.setCaption("الخريطة غير متاحة: اكتب خط العرض وخط الطول أو اختر مدينة من الجدول.",
                  "The map is not available: type the latitude and longitude or choose a city from the table.");
  note.WordWrap = true;
  auto& edits = add<ui::Panel>("pnlCoordinates", &body);
  edits.ChildLayout = ui::Layout::Grid;
  edits.Columns = 2;
  edits.Gap = 6;
  edLatitude = &webshop::CaptionedEdit(*this, edits, "edLatitude", "خط العرض", "Latitude");
  edLongitude = &webshop::CaptionedEdit(*this, edits, "edLongitude", "خط الطول", "Longitude");
  // Leaving either edit takes both texts as they stand; their range is not checked until OK.
  edLatitude->OnExit = edLongitude->OnExit = [this] { choose(edLatitude->Text, edLongitude->Text); };

  Cities = std::make_unique<db::Dataset>();
  Cities->AddField("City", db::FieldType::Text, 40);
  Cities->AddField("Longitude", db::FieldType::Float);
  Cities->AddField("Latitude", db::FieldType::Float);
  Cities->CreateDataSet();
  gridCities = &add<ui::DBGrid>("gridCities", &body);
  gridCities->Flex = 1;
  gridCities->ReadOnly = true;
  gridCities->RowSelect = true;
  gridCities->addColumn("City", ui::BiStr("المدينة", "City"), 160);
  gridCities->addColumn("Longitude", ui::BiStr("خط الطول", "Longitude"), 120);
  gridCities->addColumn("Latitude", ui::BiStr("خط العرض", "Latitude"), 120);
  gridCities->setDataSource(Cities.get());
  Cities->AfterScroll = [this](db::Dataset& ds) {
    // Any scroll raised while OnCreate appends rows is ignored, and an empty table has no row to
    // read.
    if (!ready_ || ds.IsEmpty()) return;
    // The table's values are cut to four decimals: Yanbu's 24.186848 and 38.026428 become 24.1868
    // and 38.0264.
    choose(FourDecimals(ds.FieldByName("Latitude").AsFloat()), FourDecimals(ds.FieldByName("Longitude").AsFloat()));
  };
  lblLocation = &add<ui::Label>("lblLocation", &body);
  lblLocation->setCaption("اضغط على الخريطة!", "Click on map!");

  auto& buttons = webshop::ButtonBar(*this);
  const auto added = AddDialogButtons(
      *this, buttons,
      {{.name = "btnOk", .arabic = "موافق", .english = "OK", .glyph = "ok", .isDefault = true},
       {.name = "btnCancel", .arabic = "إلغاء", .english = "Cancel", .glyph = "cancel", .isCancel = true}});
  // The results are used in the order of the list above: 0 is OK, 1 is Cancel.
  added[0]->OnClick = [this] { btnOkClick(); };
  added[1]->OnClick = [this] {
    // Set before Close, so that the result is in place when the form closes.
    ModalResult = ui::mrCancel;
    Close();
  };

  OnCreate = [this] {
    InitForm(*this, 2, 0, 4);
    // The values follow the AddField order, longitude before latitude, which is the reverse of the
    // order in City.
    for (const City& c : kCities)
      Cities->AppendRecord({db::Value(LangText(c.arabic, c.english)), db::Value(c.longitude), db::Value(c.latitude)});
    // From here on a move in the table counts as a choice.
    ready_ = true;
    Cities->First();
    // Sets the default directly, so it does not depend on First raising a scroll event.
    choose(FourDecimals(kCities[0].latitude), FourDecimals(kCities[0].longitude));
  };
}

TUniMiscellaneousGoogleMaps::~TUniMiscellaneousGoogleMaps() {
  // The grid was given a raw pointer to Cities; it is unlinked here, before the dataset is freed
  // with the other members.
  if (gridCities) gridCities->setDataSource(nullptr);
}

// The arguments can be the edits' own texts, passed by reference from OnExit, so an edit must not
// be cleared here before its text is stored.
void TUniMiscellaneousGoogleMaps::choose(const std::string& latitude, const std::string& longitude) {
  CurLatitude = latitude;
  CurLongitude = longitude;
  edLatitude->Text = latitude;
  edLongitude->Text = longitude;
  lblLocation->Caption = "Latitude: " + latitude + ",  Longitude: " + longitude;
}

void TUniMiscellaneousGoogleMaps::btnOkClick() {
  // Reads the edits and not the Cur texts, so what is typed at this moment is what gets checked.
  // The steps after the checks count on RaiseError not returning.
  const std::string lat = edLatitude->Text, lng = edLongitude->Text;
  if (!ValidCoordinate(lat, 90))
    RaiseError(LangText("خط العرض رقم بين -90 و 90 بنقطة عشرية.", "The latitude is a number from -90 to 90 with a decimal point."),
               this);
  if (!ValidCoordinate(lng, 180))
    RaiseError(
        LangText("خط الطول رقم بين -180 و 180 بنقطة عشرية.", "The longitude is a number from -180 to 180 with a decimal point."),
        this);
  choose(lat, lng);
  SelLatitude = CurLatitude;
  SelLongitude = CurLongitude;
  ModalResult = ui::mrOk;
  Close();
}

void ShowMapPicker(std::function<void(TUniMiscellaneousGoogleMaps&, int)> done) {
  try {
    auto& f = ui::FormInstance<TUniMiscellaneousGoogleMaps>();
    // done is moved into the handler so that it lives as long as the handler does. The form is
    // captured by reference and must still exist when the result arrives; an empty done is
    // allowed.
    f.ShowModal([&f, done = std::move(done)](int result) {
      if (done) done(f, result);
    });
  } catch (const std::exception&) {
  }
}
