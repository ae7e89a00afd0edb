/*
 * Builds a modal page for one item, fills it from the database and lets a logged-in customer put
 * the item in the cart. ShowItemWebDetails has OpenItem load the record, the price text and the
 * photo names, and only then shows the form. The open record in Item and the id in itemId_ stay
 * behind for the cart button, which makes its line from them. Photos and PhotoIndex are shared by
 * the two photo buttons and showPhoto.
 */
#include "webshop/ItemWebEdit.h"

#include "engines/stock/ItemPrices.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/CartData.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/session/UniServerModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/FailureText.h"
#include "frame/dialogs/Cart.h"
#include "frame/dialogs/CartMoney.h"
#include "frame/dialogs/ListImage.h"
#include "frame/forms/FormSetup.h"
#include "masters/ItemEdit.h"
#include "platform/db/Dataset.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/Media.h"
#include "platform/ui/controls/Memo.h"
#include "platform/ui/controls/Panel.h"
#include "webshop/ShopControls.h"
#include "webshop/ShopSession.h"

namespace {

// The item with its unit, group, vendor and country names.
constexpr const char* kItemSelect =
    "Select Items.*, IGroups.Group_name, IGroups.Group_name_E, LUnit.Name_a As UnitNameA, LUnit.Name_e As UnitNameE, "
    "Items_units.Cost, Items_units.Price, Vendors.Vendor_name, Vendors.Vendor_nameE, LCountry.Name_a As CountryName_a, "
    "LCountry.Name_e As CountryName_e From Items "
    "Left Join Items_units On Items_units.Item_id = Items.Item_id And Items_units.Unit_Id = Items.Unit_id "
    "Left Join LUnit On LUnit.Item_id = Items_units.Unit_id "
    "Left Join IGroups On IGroups.Group_id = Items.Group_id "
    "Left Join Vendors On Vendors.Vendor_id = Items.Vendor_id "
    "Left Join LCountry On LCountry.Item_id = Items.Country_of_origin_id "
    "Where Items.Item_id = ? Order By Items.Item_id";

}  // namespace

TItemWebEdit::TItemWebEdit() {
  setName("ItemWebEdit");
  Caption = ui::BiStr("تفاصيل الصنف", "Item details");
  Width = 560;
  auto& body = add<ui::Panel>("pnlBody");
  body.Alignment = ui::Align::Client;
  body.ChildLayout = ui::Layout::Column;
  body.Gap = 6;
  body.Padding = 10;
  lblGroup = &add<ui::Label>("lblGroup", &body);
  Img = &add<ui::Image>("Img", &body);
  Img->Height = 240;
  Img->Stretch = true;
  auto& nav = add<ui::Panel>("pnlPhotos", &body);
  nav.ChildLayout = ui::Layout::Row;
  nav.Gap = 6;
  auto& prev = add<ui::Button>("btnPrior", &nav);
  prev.setCaption("السابق", "Previous");
  prev.OnClick = [this] {
    // Stops at 0, the first photo.
    if (PhotoIndex > 0) --PhotoIndex;
    showPhoto();
  };
  auto& next = add<ui::Button>("btnNext", &nav);
  next.setCaption("التالي", "Next");
  next.OnClick = [this] {
    // The cast keeps the comparison signed. With three photos the index stops at 2; with none, 0 +
    // 1 < 0 is false and it stays 0.
    if (PhotoIndex + 1 < static_cast<int>(Photos.size())) ++PhotoIndex;
    showPhoto();
  };
  lblShortDesc = &add<ui::Label>("lblShortDesc", &body);
  memoDescription = &add<ui::Memo>("WebSiteDescription", &body);
  memoDescription->ReadOnly = true;
  memoDescription->setHint("وصف الصنف", "Item description");
  lblPrice = &add<ui::Label>("lblPrice", &body);
  lblPrice->TextFont.bold = true;

  auto& buttons = webshop::ButtonBar(*this);
  webshop::BarButton(*this, buttons, "btnCart", "أضف إلى العربة", "Add To Cart", [this] { btnCartClick(); });
  webshop::BarButton(*this, buttons, "btnClose", "إغلاق", "Close", [this] { Close(); }).Cancel = true;
  OnCreate = [this] { InitForm(*this, 2, 0, 4); };
}

TItemWebEdit::~TItemWebEdit() = default;

// Where the item screen of master data stores them.
std::string TItemWebEdit::PhotosFolder() { return TItemEdit::PhotosFolder(); }

void TItemWebEdit::OpenItem(const std::string& Item_id) {
  itemId_ = Item_id;
  // The id is bound to the ? of the query, whose left joins keep the item's row even when its
  // unit, group, vendor or country is not found.
  Item = webshop::ShopConn().OpenRecordSet(kItemSelect, true, {Item_id});
  // The list and the index are reset together, so the index cannot point into the photos of an
  // item opened before.
  Photos.clear();
  PhotoIndex = 0;
  // The field reads below need a current row, so a null, closed or empty set ends here.
  if (!Item || !Item->Active() || Item->IsEmpty()) {
    Caption = std::string();
    lblPrice->Caption = std::string();
    return;
  }
  db::Dataset& d = *Item;
  Caption = ui::BiStr(d.FieldByName("Name_a").AsString(), d.FieldByName("Name_e").AsString());
  lblGroup->Caption = LangText(d.FieldByName("Group_name").AsString(), d.FieldByName("Group_name_E").AsString());
  memoDescription->Text = d.FieldByName("WebSiteDescription").AsString();
  lblShortDesc->Caption = d.FieldByName("WebSiteShotDesc").AsString();

  Currency unitQty;
  const Currency price = GetUnitSalesPrice(Item_id, static_cast<int>(d.FieldByName("Unit_id").AsInteger()), unitQty, 0,
                                           d.FieldByName("WebSitePrice").AsCurrency());
  // Worked out from the price just found, so the price has to come first.
  const Currency tax = ShopUnitVat(Item_id, price);
  const std::string unit = LangText(d.FieldByName("UnitNameA").AsString(), d.FieldByName("UnitNameE").AsString());
  const TUniMainModule* m = UniMainModule();
  // Without a main module or its settings the page shows the single figure. A price of 100 with a
  // tax of 15 gives two amounts, 100 and 15, when the setting is on, and one amount, 115, when it
  // is off.
  const bool taxLine = m && m->SetupData && m->SetupData->ShowTaxInProductDetails;
  if (taxLine)
    lblPrice->Caption = unit + " : " + LangText("السعر ", "Price ") + webshop::MoneyText(price) + " : " +
                        LangText("الضريبة ", "Tax ") + webshop::MoneyText(tax) + "   " + webshop::CurrencyName();
  else
    lblPrice->Caption = unit + " : " + webshop::MoneyText(price + tax) + "  " + "   " + webshop::CurrencyName();

  // Rows with a higher IMainPhoto come first and Row_ID settles ties; the first one with a name is
  // the photo shown on opening.
  auto photos = webshop::ShopConn().Db()->query(
      "Select Photo From Items_Photos Where Item_ID = ? Order By IMainPhoto Desc, Row_ID", {Item_id});
  for (const auto& r : photos.rows)
    if (!r[0].AsString().empty()) Photos.push_back(r[0].AsString());
  showPhoto();
}

void TItemWebEdit::showPhoto() {
  // Clearing the Url keeps the picture of an earlier item from staying, and the return keeps
  // PhotoIndex from being used on an empty list.
  if (Photos.empty()) {
    Img->Url.clear();
    return;
  }
  // The name comes from the table: one leading outside the photos folder shows nothing.
  TList_Image().LoadImagesNonTable(*Img, Photos[static_cast<std::size_t>(PhotoIndex)], PhotosFolder());
}

void TItemWebEdit::btnCartClick() {
  // Without a customer login this click only asks for one and adds nothing.
  if (!webshop::ShopCustomer()) {
    webshop::AskCustomerLogin();
    return;
  }
  // FillCartItem is handed the open record, so there must be a row in it.
  if (!Item || !Item->Active() || Item->IsEmpty()) return;
  TCart line;
  line.Item_id = itemId_;
  FillCartItem(line, *Item);
  if (TCartList* cart = SessionCartList()) AddCartItem(*cart, line);
  webshop::RefreshCart();
}

// Loading and showing both run inside the try, so a std::exception from either is passed to
// ShowFailure and does not reach the caller.
void ShowItemWebDetails(const std::string& Item_id) {
  try {
    auto& f = ui::FormInstance<TItemWebEdit>();
    f.OpenItem(Item_id);
    f.ShowModal([](int) {});
  } catch (const std::exception& e) {
    ShowFailure(nullptr, e);
  }
}
