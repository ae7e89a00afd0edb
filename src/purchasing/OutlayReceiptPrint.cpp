/*
 * Prints one payment voucher through report template 414 and registers that print with its screen.
 * The voucher row is read once, and both the amount in words and the report's data come from it.
 * Text variables and data are put into the report before it is prepared, and it is shown only if
 * preparing succeeds.
 */
#include "purchasing/OutlayReceiptPrint.h"

#include <memory>
#include <string>

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/routines/Messages.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/data/SessionConn.h"
#include "frame/reports/DataFrTools.h"
#include "frame/reports/FrxReport.h"
#include "frame/reports/ReportLoader.h"
#include "frame/routines/AmountInWords.h"
#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "platform/db/Dataset.h"
#include "platform/report/DatasetRowSource.h"

namespace {

constexpr const char* kScreenKey = "Rep414_OutlayReceipt";

// The joins are left joins because a voucher may name only a customer or only a vendor, and it
// must still print when a joined row is absent. The type comes first in the parameters, then the
// number.
constexpr const char* kStatement =
    "SELECT Vouchers.*, Customers.Cust_name, Vendors.Vendor_name, LCCard.Name_a AS CardTypeA, "
    "LCCard.Name_e AS CardTypeE, secUsers.User_name FROM Vouchers "
    "LEFT JOIN Customers ON Vouchers.Cust_id = Customers.Cust_id "
    "LEFT JOIN Vendors ON Vouchers.Vendor_id = Vendors.Vendor_id "
    "LEFT JOIN secUsers ON Vouchers.User_id = secUsers.User_id "
    "LEFT JOIN LCCard ON Vouchers.Card_type = LCCard.Item_id "
    "WHERE (Vouchers.Trans_type = ?) AND (Vouchers.Trans_id = ?)";

// A key that is absent or Null reads as 0, so a short key list does not read past its end.
int KeyInt(const db::Params& keys, std::size_t i) {
  return i < keys.size() && !keys[i].isNull() ? static_cast<int>(keys[i].AsInteger()) : 0;
}

}  // namespace

void PrintOutlayReceipt(int Trans_id, int Trans_type) {
  if (!HasPermission(kScreenKey, "open"))
    RaiseError(LangText("ليس لديك الصلاحية لعمل هذه الوظيفة", "You do not have permission to do this task"));
  Tx11AdoConnection* conn = SessionConn();
  if (!conn || !conn->Db()) RaiseError(LangText("لا يوجد اتصال بقاعدة البيانات.", "There is no database connection."));
  std::unique_ptr<db::Dataset> voucher = conn->OpenRecordSet(kStatement, true, {Trans_type, Trans_id});
  if (!voucher) RaiseError("Rep414_OutlayReceipt: " + conn->ErrorMessage);

  TfrxReport rep;
  if (!LoadReportFile(rep, "414", -1)) return;
  const TUniMainModule* m = UniMainModule();
  // The settings lines are read from index 1 to 5. Without loaded settings each variable is still
  // set, to an empty text.
  for (int i = 1; i <= 5; ++i) {
    const std::string text = m && m->SetupData ? m->SetupData->Audit_2[i] : std::string();
    rep.setTextVariable("Audit_" + std::to_string(i), text);
  }
  // The words spell the whole units: the figures carry the fraction.
  const Currency amount = voucher->IsEmpty() ? Currency() : voucher->FieldByName("Debits").AsCurrency();
  const bool arabic = SessionIsRTL();
  const std::string words = arabic ? AmountToArabicWords(amount) : AmountToEnglishWords(amount);
  rep.setTextVariable("_Words", LangText("فقط", "ONLY") + " " + words);
  // The row source reads the dataset itself, so the voucher must stay open until the report is
  // prepared.
  const report::DatasetRowSource rows(*voucher, "dbx");
  rep.addDataset(rows);
  if (!rep.prepare()) return;
  DataFrTools().MyFrxShow(rep);
}

void RegisterOutlayReceiptPrint() {
  RegisterScreen(kScreenKey, "Outlay receipt", "سند صرف");
  RegisterPrint("PrintOutlayReceipt",
                [](const db::Params& keys) { PrintOutlayReceipt(KeyInt(keys, 0), KeyInt(keys, 1)); });
}
