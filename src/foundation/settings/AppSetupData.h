#pragma once
// The settings record of a session (SetupData): firm data, footers, label and receipt
// layout, backup, calendar and date format, defaults for documents, accounting and
// main-stock links, taxes, web shop and mail. A plain value: the session module holds one
// copy, screens and engines read its fields directly. A new record is all empty (flags
// false, numbers 0, texts empty); the settings storage fills it from the Settings table.
#include <array>
#include <cstdint>
#include <string>

#include "platform/db/Money.h"

struct TCreditFooter {
  std::string Footer1, Footer2, Footer3, Footer4, Footer5;
};

struct TDebitsFooter {
  std::string Footer1, Footer2, Footer3, Footer4, Footer5;
};

struct TFirmInfo {
  std::string FirmName;
  std::string Address;
  std::string Phone;
  std::string Fax;
  // Footers published to report templates; the storage never fills them.
  TCreditFooter CRFooter;
  TDebitsFooter DebFoorer;
};

// Positions and sizes of the parts of an item's barcode label, kept as texts of numbers.
struct TBarcodeLabel {
  std::string LabelWidth, LabelHeight;
  std::string HzItemNameHeader, VerItemNameHeader, HeightItemNameHeader, WidthItemNameHeader;
  std::string HzItemName, VerItemName, HeightItemName, WidthItemName;
  std::string HzBarcode, VerBarcode, HeightBarcode, WidthBarcode;
  std::string HzItemNo, VerItemNo, HeightItemNo, WidthItemNo;
  std::string HzItemPriceHeader, VerItemPriceheader, HeightItemPriceHeader, WidthItemPriceHeader;
  std::string HzCurrency, VerCurrency, HeightCurrency, WidthCurrency;
  std::string HzItemPrice, VerItemPrice, HeightItemPrice, WidthItemPrice;
};

// Label printer layout of the older label screens; never stored.
struct TBarCodeInfo {
  int LabelType = 0;
  int Printer = 0;
  int commport = 0;
  std::string company;
  int barratio = 0, bartype = 0, barheight = 0, barlength = 0, Itemsize = 0;
  int companyh = 0, companyv = 0, barcodeh = 0, barcodev = 0;
  int itemnoh = 0, itemnov = 0, itemnameh = 0, itemnameV = 0;
  int priceh = 0, pricev = 0, SpriceH = 0, SpriceV = 0;
};

// Point-of-sale receipt: width and the lines printed above and below.
struct TRecieptInfo {
  int rWidth = 0;
  std::string Header1, Header2, Header3;
  std::string Footer1, Footer2, Footer3;
};

// Texts indexed 1..N as the settings number them; index 0 is unused.
template <size_t N>
using TIndexedTexts = std::array<std::string, N + 1>;

class TAppSetupDataRec {
 public:
  bool ShowDesign = false;  // session only: report screens offer their designer
  bool TimeAM_PM = false;
  std::array<std::array<std::string, 5>, 2> AdviseFooter{};  // session only
  std::string Version;
  TFirmInfo FirmInfo;
  TBarcodeLabel BarcodeLabel;
  TBarCodeInfo BarCodeInfo;  // session only
  int BarCodePrinter = 0;
  int DefaultPrinter = 0;
  std::string PhotosPath;
  std::string DesktopBackground;
  std::int16_t Language = 0;  // session only
  bool UseHijri = false;
  bool UseHijriDate = false;
  bool ShowHijriInReport = false;  // session only
  bool DoBackup = false;
  int BackupCount = 0;
  std::string BackupPath;
  bool BackupOnExit = false;     // session only
  bool BackupOnceDaily = false;  // session only
  int BackupLastDate = 0;        // yyyymmdd, 0 = never
  std::string LogoPath;          // session only
  TIndexedTexts<4> CurrNames{};  // never filled: the amounts in words keep their own list
  std::string MainFormBackground;
  TIndexedTexts<5> Audit_1{};  // footer lines of collection vouchers
  TIndexedTexts<5> Audit_2{};  // footer lines of payment vouchers
  bool RestrictUser = false;
  int Valid_days = 0;
  std::string Photos;  // the data folder followed by "Photos/"
  bool SaveRepQuery = false;
  int IconSize = 0;
  bool UseExpireDate = false;
  int CashCustomer = 0;
  std::string DateFormat;
  std::string DateSeparator;
  bool UseDefaultStore = false;
  std::string DStoreNo;
  std::string DStoreName;
  bool UsePOS = false;
  int POSNo = 0;  // above 0: the session works at that terminal
  std::string POSName;
  bool UseCashCustomer = false;
  bool UseGeneralVendor = false;
  bool AutomaticInvoicePayment = false;
  bool UseTotalsAproxNearstInt = false;
  bool UseTotalsAproxHieghtHalf = false;
  int MaxInvoiceOutlayPercent = 0;
  bool PreviewReceipt = false;
  bool LinkToAccounts = false;
  std::string AccountsPath;
  int AccFirm_id = 0;
  int AccYear_id = 0;
  Currency AccSales;
  Currency AccCust;
  Currency AccPurchase;
  Currency AccVendor;
  Currency AccCash;
  Currency AccBank;
  int AccUser = 0;
  bool Show_Del_Document = false;
  bool UsePostpenedInvoices = false;
  bool PosponedInvoiceAffectStock = false;
  bool PurchaseAffectCashBox = false;
  bool UseReceiptinPOSEndOfDayRep = false;
  int ReceiptPrinter = 0;
  TRecieptInfo RecieptInfo;
  bool LinktoMainStock = false;
  int ServerStock_ID = 0;
  int ClientStock_ID = 0;
  int ExpiryStock_ID = 0;
  int Items_Stock_Log_P_ID = 0;
  int Items_Log_Stock_Time = 0;
  Currency SalesTax;  // percent
  std::string WebDStoreNo;
  std::string WebDStoreName;
  bool ShowTaxInProductDetails = false;
  bool ShowTaxinCart = false;
  int NoOfColumnMainPage = 0;
  bool ShowonlyItemshasStock = false;
  int AutoMailSendLastDate = 0;
  bool AllowMailSender = false;
  std::string MailSenderAdress;
  std::string MailSenderPassword;
  std::string MailHost;
  std::string MailBCC;
  std::string MailCC;
  int MailPort = 0;
  std::string MessageOrderA;
  std::string MessageOrderE;
  Currency TaxPercent;  // percent
  bool UseTaxPercent = false;
};
