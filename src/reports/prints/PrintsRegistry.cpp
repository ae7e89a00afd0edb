#include "frame/security/Registries.h"
#include "frame/security/SecRecords.h"
#include "reports/frame/ReportOpeners.h"
#include "reports/prints/DocumentPrints.h"

void RegisterDocumentPrints() {
  RegisterPrintProc("PrintRep422", PrintRep422);
  RegisterPrintProc("PrintRep450", PrintRep450);
  RegisterPrintProc("PrintRep413", PrintRep413);
  RegisterPrintProc("PrintRep421", PrintRep421);
  RegisterPrintProc("PrintRep441", PrintRep441);
  RegisterPrintProc("PrintRep420", PrintRep420);
  RegisterPrintProc("PrintRep467", PrintRep467);
  RegisterPrintProc("PrintRep437", PrintRep437);
  RegisterPrintProc("PrintRep462", PrintRep462);
  RegisterPrintProc("PrintRep463", PrintRep463);
  RegisterPrintProc("PrintVoucherDeposit", PrintVoucherDeposit);
  RegisterPrintProc("PrintVoucherDraw", PrintVoucherDraw);
  RegisterPrintProc("PrintRep439", PrintRep439);
  RegisterPrintProc("PrintRep440", PrintRep440);
  RegisterPrintProc("PrintRep458", PrintRep458);
  RegisterPrintProc("PrintRep468", PrintRep468);
  RegisterPrintProc("PrintRep469", PrintRep469);

  RegisterReportOpener("PrintRep400", PrintRep400);
  RegisterReportOpener("PrintRep405", PrintRep405);
  RegisterReportOpener("PrintRep427", PrintRep427);
  // The commissaries and drivers screens print their lists through these procedures.
  RegisterProc("PrintRep405", PrintRep405);
  RegisterProc("PrintRep427", PrintRep427);
  // Only answers the Open right of the areas list; prints nothing.
  RegisterProc("PrintRep400_", [] { (void)HasPermission("Rep400_AreaTree", "Open"); });
}
