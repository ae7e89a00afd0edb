/*
 * Binds the print functions to the names they are started by. RegisterDocumentPrints makes the
 * entries in one pass, as document prints, report openers or plain procedures, and the stock
 * vouchers add theirs through RegisterStockVoucherPrints. It has to run before a print is looked
 * up by name. The strings are the keys, so renaming a function does not change the name it is
 * found under.
 */
#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "reports/frame/ReportOpeners.h"
#include "reports/prints/DocumentPrints.h"

void RegisterDocumentPrints() {
  RegisterPrint("PrintRep422", PrintRep422);
  RegisterPrint("PrintRep450", PrintRep450);
  RegisterPrint("PrintRep413", PrintRep413);
  RegisterPrint("PrintRep421", PrintRep421);
  RegisterPrint("PrintOutlayReceipt", PrintOutlayReceipt);
  RegisterPrint("PrintRep441", PrintRep441);
  RegisterPrint("PrintWebBooking", PrintWebBooking);
  RegisterPrint("PrintRep420", PrintRep420);
  RegisterPrint("PrintRep467", PrintRep467);
  RegisterPrint("PrintRep437", PrintRep437);
  RegisterPrint("PrintRep437_1", PrintRep437_1);
  RegisterPrint("PrintRep462", PrintRep462);
  RegisterPrint("PrintRep463", PrintRep463);
  RegisterPrint("PrintRep464", PrintRep464);
  RegisterPrint("PrintRep465", PrintRep465);
  RegisterPrint("PrintVoucherDeposit", PrintVoucherDeposit);
  RegisterPrint("PrintDailyVouchers", PrintDailyVouchers);
  RegisterPrint("PrintVoucherDraw", PrintVoucherDraw);
  RegisterPrint("PrintRep439", PrintRep439);
  RegisterPrint("PrintRep440", PrintRep440);
  RegisterPrint("PrintRep458", PrintRep458);
  RegisterPrint("PrintRep468", PrintRep468);
  RegisterPrint("PrintRep469", PrintRep469);
  // Stock vouchers.
  RegisterStockVoucherPrints();

  // PrintRep405 and PrintRep427 are entered again below as procedures under the same names, so a
  // change of name has to be made in both places.
  RegisterReportOpener("PrintRep400", PrintRep400);
  RegisterReportOpener("PrintRep405", PrintRep405);
  RegisterReportOpener("PrintRep427", PrintRep427);
  // The commissaries and drivers screens print their lists through these procedures.
  RegisterProc("PrintRep405", PrintRep405);
  RegisterProc("PrintRep427", PrintRep427);
  // Only answers the Open right of the areas list; prints nothing.
  RegisterProc("PrintRep400_", [] { (void)HasPermission("Rep400_AreaTree", "Open"); });
}
