#include "reports/registry/ReportsRegistry.h"

#include "frame/security/PrintRegistry.h"
#include "frame/security/Registries.h"
#include "reports/accounting/CashReports.h"
#include "reports/frame/ReportOpeners.h"
#include "reports/pos/Rep444.h"
#include "reports/pos/Rep470.h"
#include "reports/frame/ReportScreenKeys.h"
#include "reports/prints/DocumentPrints.h"
#include "reports/purchases/Rep402.h"
#include "reports/purchases/Rep417.h"
#include "reports/purchases/Rep419.h"
#include "reports/purchases/Rep423.h"
#include "reports/purchases/Rep424.h"
#include "reports/purchases/Rep425.h"
#include "reports/purchases/Rep426.h"
#include "reports/purchases/Rep456.h"
#include "reports/sales/Rep428.h"
#include "reports/sales/Rep429.h"
#include "reports/sales/Rep430.h"
#include "reports/sales/Rep431.h"
#include "reports/sales/Rep432.h"
#include "reports/sales/Rep433.h"
#include "reports/sales/Rep434.h"
#include "reports/sales/Rep445.h"
#include "reports/sales/CommissaryReports.h"
#include "reports/sales/Rep453.h"
#include "reports/sales/Rep455.h"
#include "reports/stock/Rep403.h"
#include "reports/stock/Rep404.h"
#include "reports/stock/Rep406.h"
#include "reports/stock/Rep407.h"
#include "reports/stock/Rep408.h"
#include "reports/stock/Rep447.h"
#include "reports/stock/Rep472.h"
#include "reports/stock/Rep459.h"
#include "reports/stock/Rep411.h"

void RegisterReports() {
  RegisterReportScreenKeys();
  // The sales invoice's template is edited as a file: the procedure does nothing.
  RegisterProc("DesignRep422", [] {});

  // The reports browser's keys, each with the opener of its report.
  RegisterReportOpener("PrintRep402", PrintRep402);

  // Vendors' and customers' lists, document lists.
  RegisterReportOpener("PrintRep417", PrintRep417);
  RegisterReportOpener("PrintRep428", PrintRep428);
  RegisterReportOpener("PrintRep419", PrintRep419);
  RegisterReportOpener("PrintRep429", PrintRep429);
  RegisterReportOpener("PrintRep453", PrintRep453);
  RegisterReportOpener("PrintRep432", PrintRep432);
  RegisterReportOpener("PrintRep455", PrintRep455);
  RegisterReportOpener("PrintRep456", PrintRep456);
  // Stock voucher lists.
  RegisterReportOpener("PrintRep403", PrintRep403);
  RegisterReportOpener("PrintRep404", PrintRep404);
  RegisterReportOpener("PrintRep406", PrintRep406);
  RegisterReportOpener("PrintRep407", PrintRep407);
  RegisterReportOpener("PrintRep408", PrintRep408);
  RegisterReportOpener("PrintRep447", PrintRep447);
  RegisterReportOpener("PrintRep472", PrintRep472);
  RegisterReportOpener("PrintRep459", PrintRep459);
  RegisterReportOpener("PrintRep411", PrintRep411);
  // Accounts: statements.
  RegisterReportOpener("PrintRep423", PrintRep423);
  RegisterReportOpener("PrintRep430", PrintRep430);
  // Accounts: monthly ledgers and balances.
  RegisterReportOpener("PrintRep424", PrintRep424);
  RegisterReportOpener("PrintRep431", PrintRep431);
  RegisterReportOpener("PrintRep425", PrintRep425);
  RegisterReportOpener("PrintRep433", PrintRep433);
  // Points of sale: the shift report.
  RegisterReportOpener("PrintRep444", PrintRep444);
  // The browser prints today's book of the session's terminal; the procedure of the same
  // name shows the screen.
  RegisterReportOpener("PrintRep470", PrintTodayPOSCashBook);
  RegisterProc("PrintRep470", ShowRep470);
  // The cash box's check-out prints the book of the period it shows: from and to dates.
  RegisterPrint("PrintPOSBoxCashBook", [](const db::Params& keys) {
    PrintPOSBoxCashBook(keys.size() > 0 ? keys[0].AsString() : "", keys.size() > 1 ? keys[1].AsString() : "");
  });
  // The main cash box: cash book, financial transactions, the users' vouchers.
  RegisterReportOpener("PrintRep435", PrintRep435);
  RegisterReportOpener("PrintRep436", PrintRep436);
  RegisterReportOpener("PrintRep454", PrintRep454);
  // Accounts: financial vouchers and debt ages.
  RegisterReportOpener("PrintRep426", PrintRep426);
  RegisterReportOpener("PrintRep434", PrintRep434);
  RegisterReportOpener("PrintRep445", PrintRep445);
  // Sales representatives: collections and sales.
  RegisterReportOpener("PrintRep446", PrintRep446);
  RegisterReportOpener("PrintRep457", PrintRep457);

  RegisterDocumentPrints();
}
