// The location picker: Riyadh on opening, a preset city's four-decimal texts, typed
// coordinates handed back as typed, out-of-range or non-numeric ones refused, and Cancel
// leaving the caller's location alone.
#include <gtest/gtest.h>

#include "ShopFixture.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/Label.h"
#include "webshop/MapPicker.h"

namespace shoptest {
namespace {

// Each test starts with the picker already open. ShowMapPicker returns while the form is still up,
// and its callback fills result, lat and lng only when the form closes.
class Picker : public ::testing::Test {
 protected:
  void SetUp() override {
    shop.visitor();
    shop.t().run([this] {
      ShowMapPicker([this](TUniMiscellaneousGoogleMaps& p, int r) {
        result = r;
        lat = p.SelLatitude;
        lng = p.SelLongitude;
      });
      // What the picker hands back before anything was chosen.
      lat = lng = "unchanged";
    });
    f = shop.s.form<TUniMiscellaneousGoogleMaps>();
    ASSERT_NE(f, nullptr);
  }
  Shop shop;
  TUniMiscellaneousGoogleMaps* f = nullptr;
  // Stays 0 until the callback runs, so 0 means the picker has not closed.
  int result = 0;
  std::string lat = "unchanged", lng = "unchanged";
};

TEST_F(Picker, OpensOnRiyadhAndReturnsAChosenCity) {
  EXPECT_EQ(f->lblLocation->Caption.en, "Latitude: 24.7743,  Longitude: 46.7386");
  // Moving the dataset's cursor is enough to choose a city; no coordinate is typed.
  shop.t().run([&] { f->Cities->Last(); });  // Dammam
  shop.t().click(*f, "btnOk");
  EXPECT_EQ(result, ui::mrOk);
  EXPECT_EQ(lat, "26.3993");
  EXPECT_EQ(lng, "49.9844");
}

TEST_F(Picker, TypedCoordinatesComeBackAsTyped) {
  shop.t().setText(*f, "edLatitude", "21.5");
  shop.t().setText(*f, "edLongitude", "39.2");
  // The caption follows the typing, before OK is clicked.
  EXPECT_EQ(f->lblLocation->Caption.en, "Latitude: 21.5,  Longitude: 39.2");
  shop.t().click(*f, "btnOk");
  EXPECT_EQ(result, ui::mrOk);
  EXPECT_EQ(lat, "21.5");
  EXPECT_EQ(lng, "39.2");
}

TEST_F(Picker, OutOfRangeOrNonNumericIsRefused) {
  // One form serves all four rows, so both boxes are retyped each time. Each row has one bad
  // value: 91 is beyond 90 degrees, 181 beyond 180, and "21,5" uses a decimal comma.
  for (const auto& [latitude, longitude] : std::vector<std::pair<std::string, std::string>>{
           {"91", "39.2"}, {"abc", "39.2"}, {"21,5", "39.2"}, {"21.5", "181"}}) {
    shop.s.takeMessages();
    shop.t().setText(*f, "edLatitude", latitude);
    shop.t().setText(*f, "edLongitude", longitude);
    shop.t().click(*f, "btnOk");
    EXPECT_EQ(shop.s.takeMessages().size(), 1u) << latitude << " " << longitude;
    EXPECT_EQ(result, 0) << "still open";
    EXPECT_EQ(lat, "unchanged");
  }
}

TEST_F(Picker, CancelKeepsTheCallersLocation) {
  shop.t().setText(*f, "edLatitude", "21.5");
  shop.t().click(*f, "btnCancel");
  EXPECT_EQ(result, ui::mrCancel);
  // Empty rather than "unchanged": the callback runs on Cancel too and copies blank selections, so
  // a caller has to check the result before using them.
  EXPECT_EQ(lat, "") << "the typed latitude is not taken";
  EXPECT_EQ(lng, "");
}

}  // namespace
}  // namespace shoptest
