/*
 * Calls a visitor once per stored row with a reference to the field behind it, so that one walk
 * lets a loader assign the fields and a writer read them. Nothing here touches the database; the
 * visitor decides what a call does. The order matters where two rows share a field, and the
 * printer rows are visited only if the visitor agrees. A second, shorter walk fills some of the
 * same label fields from other numbers with other defaults. Number and scope together pick the
 * row, so changing either cuts a field off from what is already stored.
 */
#include "foundation/settings/SettingsCatalogue.h"

#include "foundation/settings/FirmShown.h"

namespace {
// Moving a setting to another of these scopes moves it to another User_ID, and what was stored
// under the old one is no longer read for it.
constexpr auto S = SettingScope::Shared;
constexpr auto C = SettingScope::Company;
constexpr auto U = SettingScope::User;
}  // namespace

// The empty first element keeps the array index equal to the number in the setting names,
// CurrNames[1] to CurrNames[4]. The four Arabic forms are singular, dual, plural and accusative
// singular, as a counted noun needs them.
TCurrencyNameList DefaultCurrencyNames() { return {"", "ريال", "ريالان", "ريالات", "ريالاً"}; }

// programDir is joined directly to the folder names, so its final "/" is required: "/opt/app"
// would give "/opt/appBackUp/" as the default of BackupPath.
void VisitStoredSettings(TAppSetupDataRec& r, TSettingsExtras& x, const TSettingsContext& ctx,
                         const std::string& programDir, SettingsVisitor& v) {
  const TCurrencyNameList names = DefaultCurrencyNames();
  v.Text(1, "Version", S, r.Version, "3.0.23");
  v.Flag(3, "DoBackup", S, r.DoBackup, false);
  v.Text(4, "BackupPath", S, r.BackupPath, programDir + "BackUp/");
  v.Integer(5, "BackupLastDate", S, r.BackupLastDate, 0);
  v.Integer(6, "BackupCount", S, r.BackupCount, 10);
  // These defaults are the same constants that FirmShown compares with. A different text here
  // would no longer be recognised as a placeholder and would be shown in an English session.
  v.Text(100, "SetupData.FirmInfo.FirmName", S, r.FirmInfo.FirmName, kFirmPlaceholders[0]);
  v.Text(101, "SetupData.FirmInfo.Address", S, r.FirmInfo.Address, kFirmPlaceholders[1]);
  v.Text(102, "SetupData.FirmInfo.Phone", S, r.FirmInfo.Phone, kFirmPlaceholders[2]);
  v.Text(103, "SetupData.FirmInfo.Fax", S, r.FirmInfo.Fax, kFirmPlaceholders[3]);
  // The currency names, like DataPath further down, live in x and not in the record: a writer has
  // to fill x before the walk, and a loader has to take them out of it afterwards.
  v.Text(104, "CurrNames[1]", S, x.CurrNames[1], names[1]);
  v.Text(105, "CurrNames[2]", S, x.CurrNames[2], names[2]);
  v.Text(106, "CurrNames[3]", S, x.CurrNames[3], names[3]);
  v.Text(107, "CurrNames[4]", S, x.CurrNames[4], names[4]);
  v.Text(108, "DesktopBackground", U, r.DesktopBackground, programDir + "Graphics/Background/Back_01.jpg");
  v.Text(109, "PhotosPath", U, r.PhotosPath, "");
  v.Flag(124, "TimeAM_PM", S, r.TimeAM_PM, false);
  // The row name differs from the field name here: ISHijri goes to UseHijriDate, while UseHijri
  // (146) is a field of its own.
  v.Flag(125, "ISHijri", S, r.UseHijriDate, false);
  // Element 0 is a filler, so that the same i indexes the names and the record's arrays.
  static const char* const audit1[] = {"", "Audit_1[1]", "Audit_1[2]", "Audit_1[3]", "Audit_1[4]", "Audit_1[5]"};
  static const char* const audit2[] = {"", "Audit_2[1]", "Audit_2[2]", "Audit_2[3]", "Audit_2[4]", "Audit_2[5]"};
  // i starts at 1, so the numbers are 127 to 131: Audit_1[1] is 127.
  for (int i = 1; i <= 5; ++i) v.Text(126 + i, audit1[i], S, r.Audit_1[i], "");
  // Likewise 133 to 137; 132 is not visited.
  for (int i = 1; i <= 5; ++i) v.Text(132 + i, audit2[i], S, r.Audit_2[i], "");
  v.Text(145, "MainFormBackground", U, r.MainFormBackground, "Background_02.jpg");
  v.Flag(146, "UseHijri", S, r.UseHijri, false);
  v.Flag(149, "PreviewReceipt", U, r.PreviewReceipt, true);
  v.Flag(151, "RestrictUser", U, r.RestrictUser, false);
  v.Integer(152, "Valid_days", U, r.Valid_days, 7);
  v.Flag(153, "SaveRepQuery", U, r.SaveRepQuery, true);
  v.Integer(154, "IconSize", U, r.IconSize, 64);
  v.Flag(155, "UseExpireDate", C, r.UseExpireDate, true);
  v.Integer(156, "CashCustomer", C, r.CashCustomer, 0);
  v.Flag(157, "UseDefaultStore", U, r.UseDefaultStore, false);
  v.Text(158, "DStoreNo", U, r.DStoreNo, "");
  v.Text(159, "DStoreName", U, r.DStoreName, "");
  v.Flag(160, "UseCashCustomer", C, r.UseCashCustomer, false);
  v.Flag(161, "UseGeneralVendor", C, r.UseGeneralVendor, false);
  v.Flag(162, "AutomaticInvoicePayment", U, r.AutomaticInvoicePayment, false);
  v.Flag(163, "UseTotalsAproxNearstInt", S, r.UseTotalsAproxNearstInt, false);
  v.Flag(164, "UseTotalsAproxHieghtHalf", S, r.UseTotalsAproxHieghtHalf, false);
  v.Integer(165, "MaxInvoiceOutlayPercent", C, r.MaxInvoiceOutlayPercent, 99);
  v.Text(166, "DataPath", S, x.DataPath, programDir + "Data/");
  v.Flag(167, "LinkToAccounts", C, r.LinkToAccounts, false);
  v.Text(168, "AccountsPath", C, r.AccountsPath, "");
  v.Integer(169, "AccFirm_id", C, r.AccFirm_id, 0);
  v.Integer(170, "AccYear_id", C, r.AccYear_id, 0);
  v.Amount(171, "AccSales", C, r.AccSales, Currency());
  v.Amount(172, "AccCust", C, r.AccCust, Currency());
  v.Amount(173, "AccPurchase", C, r.AccPurchase, Currency());
  v.Amount(174, "AccVendor", C, r.AccVendor, Currency());
  v.Amount(175, "AccCash", C, r.AccCash, Currency());
  v.Amount(176, "AccBank", C, r.AccBank, Currency());
  v.Integer(177, "AccUser", C, r.AccUser, 0);
  v.Flag(178, "ShowDeletedDocument", C, r.Show_Del_Document, false);
  v.Text(179, "DateFormat", U, r.DateFormat, "dd/mm/yyyy");
  v.Text(180, "DateSeparator", U, r.DateSeparator, "-");
  v.Flag(181, "UsePostpenedInvoices", C, r.UsePostpenedInvoices, false);
  v.Flag(182, "PosponedInvoiceAffectStock", C, r.PosponedInvoiceAffectStock, false);
  // A second row of the same switch; read after 149, so this one decides.
  v.Flag(183, "PreviewReceipt", U, r.PreviewReceipt, true);
  int printer = 0;
  // The visitor puts the common default of the three calls into printer. On false none of them
  // runs, so the fields keep their values and no rows are made for them.
  if (v.BeginPrinters(printer)) {
    v.Integer(184, "BarCodePrinter", U, r.BarCodePrinter, printer);
    v.Integer(185, "ReceiptPrinter", U, r.ReceiptPrinter, printer);
    v.Integer(kDefaultPrinterSettingId, "DefaultPrinter", U, r.DefaultPrinter, printer);
  }
  v.Flag(186, "PurchaseAffectCashBox", C, r.PurchaseAffectCashBox, true);
  v.Flag(187, "UseReceiptinPOSEndOfDayRep", C, r.UseReceiptinPOSEndOfDayRep, false);
  v.Integer(204, "SetupData.RecieptInfo.rWidth", C, r.RecieptInfo.rWidth, 8);
  v.Text(205, "SetupData.RecieptInfo.Header1", C, r.RecieptInfo.Header1, "");
  v.Text(206, "SetupData.RecieptInfo.Header2", C, r.RecieptInfo.Header2, "");
  v.Text(207, "SetupData.RecieptInfo.Header3", C, r.RecieptInfo.Header3, "");
  v.Text(208, "SetupData.RecieptInfo.Footer1", C, r.RecieptInfo.Footer1, "");
  v.Text(209, "SetupData.RecieptInfo.Footer2", C, r.RecieptInfo.Footer2, "");
  // Apart from the default printer's, this is the highest number that the cash-box loader's filter
  // lets through. A setting added with a higher number is not loaded there.
  v.Text(210, "SetupData.RecieptInfo.Footer3", C, r.RecieptInfo.Footer3, "");
  v.Flag(211, "SetupData.LinktoMainStock", U, r.LinktoMainStock, false);
  v.Integer(212, "SetupData.ServerStock_ID", S, r.ServerStock_ID, 0);
  v.Integer(213, "SetupData.ClientStock_ID", S, r.ClientStock_ID, 0);
  v.Integer(214, "SetupData.ExpiryStock_ID", S, r.ExpiryStock_ID, 0);
  v.Integer(215, "SetupData.Items_Stock_Log_P_ID", S, r.Items_Stock_Log_P_ID, 0);
  v.Integer(216, "SetupData.Items_Log_Stock_Time", S, r.Items_Log_Stock_Time, 0);
  // Label layout: per part horizontal, vertical, width, height.
  auto& b = r.BarcodeLabel;
  // Pairs a row name with a pointer to a string member of TBarcodeLabel, so that one loop can
  // visit all the label fields of whichever record is passed in.
  struct LabelKey {
    const char* name;
    std::string TBarcodeLabel::*field;
  };
  // The position in this table fixes the row number: the first of the 30 entries is 217 and the
  // last 246. Inserting, removing or moving an entry shifts the numbers behind it, and stored
  // values would then land in other fields. The table cannot grow at its end either, as 247 is
  // UseTaxPercent.
  static const LabelKey labels[] = {
      {"BarcodeLabel.LabelWidth", &TBarcodeLabel::LabelWidth},
      {"BarcodeLabel.LabelHeight", &TBarcodeLabel::LabelHeight},
      {"BarcodeLabel.HzItemNameHeader", &TBarcodeLabel::HzItemNameHeader},
      {"BarcodeLabel.VerItemNameHeader", &TBarcodeLabel::VerItemNameHeader},
      {"BarcodeLabel.WidthItemNameHeader", &TBarcodeLabel::WidthItemNameHeader},
      {"BarcodeLabel.HeightItemNameHeader", &TBarcodeLabel::HeightItemNameHeader},
      {"BarcodeLabel.HzItemName", &TBarcodeLabel::HzItemName},
      {"BarcodeLabel.VerItemName", &TBarcodeLabel::VerItemName},
      {"BarcodeLabel.WidthItemName", &TBarcodeLabel::WidthItemName},
      {"BarcodeLabel.HeightItemName", &TBarcodeLabel::HeightItemName},
      {"BarcodeLabel.HzBarcode", &TBarcodeLabel::HzBarcode},
      {"BarcodeLabel.VerBarcode", &TBarcodeLabel::VerBarcode},
      {"BarcodeLabel.WidthBarcode", &TBarcodeLabel::WidthBarcode},
      {"BarcodeLabel.HeightBarcode", &TBarcodeLabel::HeightBarcode},
      {"BarcodeLabel.HzItemNo", &TBarcodeLabel::HzItemNo},
      {"BarcodeLabel.VerItemNo", &TBarcodeLabel::VerItemNo},
      {"BarcodeLabel.WidthItemNo", &TBarcodeLabel::WidthItemNo},
      {"BarcodeLabel.HeightItemNo", &TBarcodeLabel::HeightItemNo},
      {"BarcodeLabel.HzItemPriceHeader", &TBarcodeLabel::HzItemPriceHeader},
      {"BarcodeLabel.VerItemPriceheader", &TBarcodeLabel::VerItemPriceheader},
      {"BarcodeLabel.WidthItemPriceHeader", &TBarcodeLabel::WidthItemPriceHeader},
      {"BarcodeLabel.HeightItemPriceHeader", &TBarcodeLabel::HeightItemPriceHeader},
      {"BarcodeLabel.HzCurrency", &TBarcodeLabel::HzCurrency},
      {"BarcodeLabel.VerCurrency", &TBarcodeLabel::VerCurrency},
      {"BarcodeLabel.WidthCurrency", &TBarcodeLabel::WidthCurrency},
      {"BarcodeLabel.HeightCurrency", &TBarcodeLabel::HeightCurrency},
      {"BarcodeLabel.HzItemPrice", &TBarcodeLabel::HzItemPrice},
      {"BarcodeLabel.VerItemPrice", &TBarcodeLabel::VerItemPrice},
      {"BarcodeLabel.WidthItemPrice", &TBarcodeLabel::WidthItemPrice},
      {"BarcodeLabel.HeightItemPrice", &TBarcodeLabel::HeightItemPrice},
  };
  int id = 217;
  // For example, HzItemName is the seventh entry and gets 223. The shorter walk uses the same name
  // for row 192, but rows are told apart by number, so the two values are independent.
  for (const auto& l : labels) v.Text(id++, l.name, C, b.*l.field, "0");
  // Both tax switches live in the company-wide rows, for reading and for writing.
  v.Flag(247, "UseTaxPercent", C, r.UseTaxPercent, false);
  v.Amount(248, "TaxPercent", C, r.TaxPercent, Currency());
  v.Flag(249, "UsePOS", U, r.UsePOS, false);
  v.Integer(250, "POSNo", U, r.POSNo, 0);
  v.Text(251, "POSName", U, r.POSName, "");
  // A separate value from TaxPercent: another field, and a Shared row instead of a Company one.
  v.Amount(252, "SalesTax", S, r.SalesTax, Currency());
  v.Text(253, "WebDStoreNo", S, r.WebDStoreNo, "");
  v.Text(254, "WebDStoreName", S, r.WebDStoreName, "");
  v.Flag(255, "ShowTaxInProductDetails", S, r.ShowTaxInProductDetails, true);
  v.Flag(256, "ShowTaxinCart", S, r.ShowTaxinCart, true);
  v.Integer(257, "NoOfColumnMainPage", S, r.NoOfColumnMainPage, 3);
  v.Flag(258, "ShowonlyItemshasStock", S, r.ShowonlyItemshasStock, false);
  v.Integer(259, "AutoMailSendLastDate", S, r.AutoMailSendLastDate, 0);
  v.Flag(260, "AllowMailSender", S, r.AllowMailSender, false);
  // The default of the address and the password is the text "0", not an empty text, so a test for
  // a value never entered has to look for "0".
  v.Text(261, "MailSenderAdress", S, r.MailSenderAdress, "0");
  v.Text(262, "MailSenderPassword", S, r.MailSenderPassword, "0");
  // The caller can choose this default through the context. It counts only while the row is
  // missing or empty; a stored host wins.
  v.Text(263, "MailHost", S, r.MailHost, ctx.DefaultMailHost);
  v.Integer(264, "MailPort", S, r.MailPort, 587);
  v.Text(265, "MailBCC", S, r.MailBCC, "");
  v.Text(266, "MailCC", S, r.MailCC, "");
  v.Text(270, "MessageOrderA", S, r.MessageOrderA, "سيتم ايصال طلبكم فى خلال ساعتين على الاكثر");
  // The next number, 272, is already taken by the default printer.
  v.Text(271, "MessageOrderE", S, r.MessageOrderE, "Your Oderer will be delivered to you within two hours");
}

// Needs no folder or context, as its defaults are all literals. Only the label's size and the
// horizontal and vertical positions have numbers here; the width and height of the single parts
// stay as the record has them. It fills fields that the main walk also visits, so on one record
// the later of the two walks decides.
void VisitLegacyLabelSettings(TAppSetupDataRec& r, SettingsVisitor& v) {
  auto& b = r.BarcodeLabel;
  // Unlike the "0" of the newer rows, these defaults make up a layout: a label of 100 by 45 with,
  // for example, the item name at 23 across and 3 down.
  v.Text(188, "BarcodeLabel.LabelWidth", C, b.LabelWidth, "100");
  v.Text(189, "BarcodeLabel.LabelHeight", C, b.LabelHeight, "45");
  v.Text(190, "BarcodeLabel.HzItemNameHeader", C, b.HzItemNameHeader, "3");
  v.Text(191, "BarcodeLabel.VerItemNameHeader", C, b.VerItemNameHeader, "3");
  v.Text(192, "BarcodeLabel.HzItemName", C, b.HzItemName, "23");
  v.Text(193, "BarcodeLabel.VerItemName", C, b.VerItemName, "3");
  v.Text(194, "BarcodeLabel.HzBarcode", C, b.HzBarcode, "23");
  v.Text(195, "BarcodeLabel.VerBarcode", C, b.VerBarcode, "12");
  v.Text(196, "BarcodeLabel.HzItemNo", C, b.HzItemNo, "3");
  v.Text(197, "BarcodeLabel.VerItemNo", C, b.VerItemNo, "23");
  v.Text(198, "BarcodeLabel.HzItemPriceHeader", C, b.HzItemPriceHeader, "3");
  v.Text(199, "BarcodeLabel.VerItemPriceheader", C, b.VerItemPriceheader, "33");
  v.Text(200, "BarcodeLabel.HzCurrency", C, b.HzCurrency, "23");
  v.Text(201, "BarcodeLabel.VerCurrency", C, b.VerCurrency, "33");
  v.Text(202, "BarcodeLabel.HzItemPrice", C, b.HzItemPrice, "33");
  v.Text(203, "BarcodeLabel.VerItemPrice", C, b.VerItemPrice, "33");
}
