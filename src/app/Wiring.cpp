#include "app/Wiring.h"

#include <functional>
#include <string>
#include <utility>

#include "app/CupsPrinters.h"
#include "engines/stock/Stock.h"
#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/schema/SchemaUpgrade.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/admin/AdminServices.h"
#include "frame/admin/AppAbout.h"
#include "frame/admin/DatabaseBackup.h"
#include "frame/admin/GeneralOptions.h"
#include "frame/admin/GroupsUsersSec.h"
#include "frame/data/SessionSettings.h"
#include "frame/dialogs/CalendarForm.h"
#include "frame/mainform/MainForm.h"
#include "frame/mainform/MainFormLogin.h"
#include "frame/mainform/MainFormServices.h"
#include "frame/mainform/SessionDatabase.h"
#include "frame/mainform/UniFormSelectStore.h"
#include "frame/reports/FormUrlView.h"
#include "frame/reports/ServerPrinters.h"
#include "frame/security/MyCallBack.h"
#include "frame/security/StoresAllowed.h"
#include "mainlink/LackingLink.h"
#include "mainlink/LinkOperations.h"
#include "mainlink/MainStockConnect.h"
#include "mainlink/exchange/PackageFiles.h"
#include "mainlink/SetupConnection.h"
#include "masters/CountryPicker.h"
#include "masters/GroupPicker.h"
#include "masters/ItemEdit.h"
#include "masters/ItemPicker.h"
#include "masters/MasterScreens.h"
#include "frame/vouchers/VoucherScreen.h"
#include "masters/Pickers.h"
#include "purchasing/VendorBillSearch.h"
#include "masters/StoreEdit.h"
#include "masters/UnitPickers.h"
#include "platform/ui/MessageBox.h"
#include "pos/CashBoxRegistration.h"
#include "purchasing/VendorOutlay.h"
#include "reports/browser/RepGenric.h"
#include "reports/frame/ReportPickers.h"
#include "reports/registry/ReportsRegistry.h"
#include "sales/CustPay.h"
#include "sales/CustVoucherRegistration.h"
#include "sales/SalesDocsRegistration.h"
#include "sales/SalesDueLists.h"
#include "sales/SalesInvoice.h"
#include "sales/SalesReject.h"
#include "stock/StockAdjust.h"
#include "stock/StockIn.h"
#include "stock/BarcodePrint.h"
#include "stock/StockOut.h"
#include "stock/StockTaking.h"
#include "stock/StockTransfer.h"
#include "stock/StockTransferPostponed.h"
#include "purchasing/PurchaseInvoice.h"
// The point of sale.
#include "masters/UnitPickers.h"
#include "pos/PosInvoice.h"
#include "purchasing/PurchaseInvoice.h"
#include "pos/PosPickers.h"
#include "pos/PosReject.h"
// Purchase returns.
#include "purchasing/LackingCollect.h"
#include "purchasing/LackingItems.h"
#include "purchasing/OfferCollect.h"
#include "purchasing/PriceRequest.h"
#include "purchasing/PurchaseDueLists.h"
#include "purchasing/PurchaseExport.h"
#include "purchasing/PurchaseOrder.h"
#include "purchasing/VendorOffer.h"
#include "purchasing/VendorReceipt.h"
#include "purchasing/PurchasePost.h"
#include "purchasing/PurchaseOfferPost.h"
#include "purchasing/PurchaseReject.h"
#include "pos/PosCashVoucher.h"
#include "pos/PosBoxCheckOut.h"
// The web shop.
#include "webshop/WebShopScreens.h"
#include "platform/db/AnswerLimit.h"

namespace {

bool sessionUsesHijri() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData && m->SetupData->UseHijri;
}

// The calendar, opened in the calendar the settings choose; a day picked in the Hijri
// calendar is handed on as its Gregorian date, the way dates are stored.
void pickDateWithCalendar(std::function<void(int)> onDate) {
  ShowCalendar(
      [onDate = std::move(onDate)](TTUniFormCalendar& form, int result) {
        if (result != ui::mrOk || form.SelDate <= 0 || !IsValidDateInt(form.SelDate)) return;
        const int date = IsHijriDateInt(form.SelDate) ? ConvertCalendarInt(form.SelDate) : form.SelDate;
        if (onDate) onDate(date);
      },
      sessionUsesHijri(), 0);
}

// Any store of the database, named in the session's language.
void pickStoreFromList(std::function<void(int, const std::string&)> onPick) {
  ShowSelectStore(
      [onPick = std::move(onPick)](int result, const TSelectedStore& store) {
        if (result != ui::mrOk || store.SelStore_id <= 0) return;
        if (onPick) onPick(store.SelStore_id, LangText(store.SelStore_name, store.SelStore_nameE));
      },
      "");
}

// The rebuild of batch stock and the item ledger, with its progress shown in the browser
// while it runs; the engine reports the outcome itself.
void recalcWithProgress(bool onlyWithProblems) {
  TUniMainModule* m = UniMainModule();
  if (!m || !m->StockAdm) return;
  TMyCallBack_ progress;
  // It rightly runs long on a large database, its progress shown meanwhile.
  db::ScopedAnswerLimit longWork(db::LongWorkAnswerLimit());
  m->StockAdm->RecalcItemStockAndLedger(onlyWithProblems,
                                        [&progress](const std::string& step) { progress.Execute(step); });
}

}  // namespace

void RegisterScreens() {
  RegisterStoresAllowed();
  RegisterAdminScreens();
  RegisterMasterScreens();
  RegisterReports();
  RegisterSalesInvoice();
  RegisterSalesDueLists();
  RegisterSalesReject();
  RegisterSalesDocuments();
  RegisterCustVouchers();
  RegisterVendorOutlay();
  // The point of sale.
  RegisterPosScreens();
  RegisterPosRejectScreen();
  RegisterPosCashVouchers();
  RegisterPosBoxCheckOut();
  RegisterPurchaseInvoice();
  // Stock vouchers, with the item-unit picker of the master data in their unit columns.
  RegisterStockIn();
  RegisterStockOut();
  RegisterStockAdjust();
  RegisterStockTransfer();
  RegisterStockTransferPostponed();
  RegisterStockTaking();
  RegisterBarcodeScreens();
  SetLabelInvoicePicker([](std::function<void(int)> picked) {
    ShowSearchVendorInvoice([picked](TSelectVendorInvoice& f, int result) {
      if (result == ui::mrOk && f.SelTrans_id > 0) picked(f.SelTrans_id);
    }, "");
  });
  // The postponed transfer reads an exchange package from a file (nothing of it is kept).
  SetTransferPackageImport([](std::function<void()> done) {
    UploadPackage([done](const std::string&) { done(); });
  });
  SetStockUnitPicker([](const std::string& item, std::function<void(int)> answer) {
    ShowSelectItemUnit(item, [answer](TUniFormSelectItemUnit& picker, int result) {
      if (result == ui::mrOk && picker.SelUnit_id > 0) answer(picker.SelUnit_id);
    });
  });
  // The main cash box.
  RegisterCashBox();
  // The web shop.
  RegisterWebShop();
}

void InstallSessionHooks() {
  InstallSessionSettingsHooks();
  TUniMainModule::SetUpgradeDatabaseHook([](TUniMainModule& m) {
    if (!m.Conn || !m.Conn->Connected() || !m.Conn->Db()) return;
    const schema::UpgradeResult r = UpgradeSessionDatabase(*m.Conn->Db());
    if (!r.outcome.ok) ShowErrorMsg(nullptr, r.outcome.Text(m.RTL));
  });
}

void InstallFrameServices() {
  // Services another part installed stay as they are; only the administration ones are set.
  TMainFormServices services = MainFormServices();
  services.ShowGroupsUsers = [] { ShowGroupsUsers(); };
  // The main form shows the firm's saved name and address at once.
  services.ShowOptions = [] { ShowGeneralOptions([] { MainForm().ShowFirmData(); }); };
  services.ShowAbout = [] { ShowAppAbout(); };
  // The daily backup, when the settings ask for one. A failed backup does not undo the
  // login: the user is told, and the server log keeps the reason.
  services.AfterLogin = [] { BackupAfterLogin(TodayIntDate()); };
  services.RecalcItemStockAndLedger = recalcWithProgress;
  services.ShowRepGenric = [] { ShowRepGenric(""); };
  SetMainFormServices(std::move(services));

  TAdminPickers pickers = AdminPickers();
  pickers.PickDate = pickDateWithCalendar;
  pickers.PickStore = pickStoreFromList;
  pickers.MainStockStores = MainStockStores;
  pickers.SetupMainStockConnection = [](std::function<void()> onOk) {
    TSetupConnection::ShowMainStock([onOk = std::move(onOk)](int result) {
      if (result == ui::mrOk && onOk) onOk();
    });
  };
  SetAdminPickers(std::move(pickers));
  InstallMainStockLink();
  InstallLinkOperations();
  InstallLackingLink();

  // Report screens pick stores from every store of the database.
  SetReportPicker(TReportPicker::Store, [](const std::string&, TPickedCallback onPick) {
    pickStoreFromList([onPick = std::move(onPick)](int id, const std::string& name) {
      if (onPick) onPick({std::to_string(id), {}, name, name});
    });
  });

  // The sales invoice's Dues button opens a receipt for the invoice.
  SetInvoiceDuesOpener([](const TInvoiceDues& d) {
    ShowCustPayForInvoice(0, d.Trans_id, d.Trans_type, d.Cust_id, d.Amount, d.Store_id);
  });
  // Its unit columns pick among the item's units.
  SetSalesUnitPicker([](const std::string& item, std::function<void(int)> answer) {
    ShowSelectItemUnit(item, [answer = std::move(answer)](TUniFormSelectItemUnit& picker, int result) {
      if (result == ui::mrOk && picker.SelUnit_id > 0) answer(picker.SelUnit_id);
    });
  });

  // The master-data pickers: the store picker at login, on the store button, in the
  // options and the reports; the terminal picker of the options; the sales customer.
  SetSelectStoreHook([](std::function<void(int, const TSelectedStore&)> callback, const std::string& where,
                        const std::vector<db::Value>& params) {
    ShowStorePicker(
        [callback](TStorePicker& p, int result) {
          TSelectedStore store;
          if (result == ui::mrOk) store = {p.SelStore_id, p.SelStore_name, p.SelStore_nameE};
          if (callback) callback(result, store);
        },
        where, params);
  });
  {
    TAdminPickers withPOS = AdminPickers();
    withPOS.PickPOS = [](std::function<void(int, const std::string&)> onPick) {
      masters::ShowPOSPicker([onPick](const masters::TPickedRow& row) {
        if (onPick) onPick(row.id, row.name);
      });
    };
    SetAdminPickers(std::move(withPOS));
  }
  SetSalesCustomerPicker([](std::function<void(int)> answer) {
    masters::ShowAllCustomersPicker([answer](const masters::TPickedRow& row) {
      if (answer) answer(row.id);
    });
  });
  // Vouchers choose active customers, any vendor and any bank.
  VoucherPickers().Customer = [](std::function<void(int)> answer) {
    masters::ShowCustomerPicker([answer](const masters::TPickedRow& row) { answer(row.id); }, true);
  };
  // Vouchers (and the purchase invoice through them), the item screen and the bill search
  // choose any vendor.
  const auto anyVendor = [](std::function<void(int)> answer) {
    masters::ShowVendorPicker([answer](const masters::TPickedRow& row) { answer(row.id); }, false);
  };
  VoucherPickers().Vendor = anyVendor;
  VoucherPickers().Bank = [](std::function<void(int)> answer) {
    masters::ShowBankPicker([answer](const masters::TPickedRow& row) { answer(row.id); }, false);
  };
  SetItemVendorPicker(anyVendor);
  SetBillSearchVendorPicker(anyVendor);
  // The stocktaking's filter chooses an item group and any vendor.
  SetStocktakingPickers(
      [](std::function<void(int)> answer) {
        ShowSelectGroup([answer](TUniFormSelectGroup& picker, int result) {
          if (result == ui::mrOk && picker.SelGroup_id != 0) answer(picker.SelGroup_id);
        });
      },
      anyVendor);
  // Reports choose any vendor, any customer and a zone.
  auto asReportRow = [](TPickedCallback onPick) {
    return [onPick = std::move(onPick)](const masters::TPickedRow& row) {
      if (onPick) onPick({std::to_string(row.id), row.code, row.name, row.nameE});
    };
  };
  SetReportPicker(TReportPicker::Vendor, [asReportRow](const std::string&, TPickedCallback onPick) {
    masters::ShowVendorPicker(asReportRow(std::move(onPick)), false);
  });
  SetReportPicker(TReportPicker::Customer, [asReportRow](const std::string&, TPickedCallback onPick) {
    masters::ShowAllCustomersPicker(asReportRow(std::move(onPick)));
  });
  SetReportPicker(TReportPicker::Area, [asReportRow](const std::string&, TPickedCallback onPick) {
    masters::ShowAreaPicker(asReportRow(std::move(onPick)));
  });
  // Reports choose any item, one item's unit and a group of the tree.
  SetReportPicker(TReportPicker::Item, [](const std::string&, TPickedCallback onPick) {
    ShowSelectItem([onPick = std::move(onPick)](TUniFormSelectItem& picker, int result) {
      if (result == ui::mrOk && !picker.SelItem_id.empty() && onPick)
        onPick({picker.SelItem_id, picker.SelItem_id, picker.SelName_a, picker.SelName_e});
    }, 0);
  });
  SetReportPicker(TReportPicker::Unit, [](const std::string& item, TPickedCallback onPick) {
    ShowSelectItemUnit(item, [onPick = std::move(onPick)](TUniFormSelectItemUnit& picker, int result) {
      if (result == ui::mrOk && picker.SelUnit_id > 0 && onPick) onPick({std::to_string(picker.SelUnit_id), {}, {}, {}});
    });
  });
  SetReportPicker(TReportPicker::Country, [](const std::string&, TPickedCallback onPick) {
    ShowSelectCountry([onPick = std::move(onPick)](TUniFormSelectCountry& picker, int result) {
      if (result == ui::mrOk && picker.SelCountry_id > 0 && onPick)
        onPick({std::to_string(picker.SelCountry_id), {}, picker.SelName_a, picker.SelName_e});
    });
  });
  SetReportPicker(TReportPicker::Group, [](const std::string&, TPickedCallback onPick) {
    ShowSelectGroup([onPick = std::move(onPick)](TUniFormSelectGroup& picker, int result) {
      if (result == ui::mrOk && picker.SelGroup_id > 0 && onPick)
        onPick({std::to_string(picker.SelGroup_id), {}, picker.SelGroupText, picker.SelGroupText});
    });
  });
  // The purchase invoice: its payment voucher on the vendor payment screen, and the units
  // of its line's item.
  SetPurchaseVoucherOpener([](int voucher) { ShowVendorOutlay(voucher); });
  SetPurchaseUnitPicker([](const std::string& item, std::function<void(int)> answer) {
    ShowSelectItemUnit(item, [answer = std::move(answer)](TUniFormSelectItemUnit& picker, int result) {
      if (result == ui::mrOk && picker.SelUnit_id > 0) answer(picker.SelUnit_id);
    });
  });

  SetReportViewerLoginCheck([] { return LoggedInUserId() != 0; });
  SetServerPrinterSource(CupsPrinterNames);

  // The point of sale picks an item's units with the master-data unit picker.
  SetPosUnitPicker([](const std::string& item, std::function<void(int)> answer) {
    ShowSelectItemUnit(item, [answer = std::move(answer)](TUniFormSelectItemUnit& picker, int result) {
      if (result == ui::mrOk && picker.SelUnit_id > 0 && answer) answer(picker.SelUnit_id);
    });
  });

  // Purchase returns.
  RegisterPurchaseReject();
  RegisterPurchaseOrder();
  RegisterPurchasePost();
  RegisterPurchaseOfferPost();
  // Price requests, vendor offers and their collections; they ask active vendors.
  ActiveVendorPicker() = [](std::function<void(int)> answer) {
    masters::ShowVendorPicker([answer](const masters::TPickedRow& row) { answer(row.id); }, true);
  };
  RegisterPriceRequest();
  RegisterVendorOffer();
  RegisterOfferCollect();
  // Vendor receipts and adjustments, and the lists of purchase invoices still due.
  RegisterVendorReceipts();
  RegisterPurchaseDueLists();
  RegisterLackingItems();
  RegisterLackingCollect();
  RegisterPurchaseExports();
}
