#include "reports/sales/Rep445.h"

#include "foundation/library/DateInt.h"
#include "foundation/routines/Dates.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "reports/prints/PrintRun.h"

namespace {

int daysBefore(int today, int days) { return DateToInt(IntToDate(today) - days); }

}  // namespace

db::Statement DebtAgesStatement(int Today, int CashCustomer) {
  // Band n holds the invoices dated from (30 n) days ago to (30 (n - 1) + 1) days ago; the
  // first ends today, the last holds everything older than 150 days. An invoice dated after
  // today is in no band. The invoices are summed per customer in one pass, then joined.
  std::string sums = "Select Cust_id";
  for (int band = 1; band <= 5; ++band)
    sums += ", Sum(Case When Trans_date Between ? And ? Then Net_cost - Amount Else 0 End) As debt" +
            std::to_string(band);
  sums += ", Sum(Case When Trans_date < ? Then Net_cost - Amount Else 0 End) As debt6 "
          "From Trans_a Where (Trans_type = 7) And (Deleted = 0) Group By Cust_id";
  std::string sql = "Select Customers.Cust_id, Customers.Cust_name, Customers.Cust_nameE, Customers.Cust_Code";
  for (int band = 1; band <= 6; ++band) sql += ", COALESCE(D.debt" + std::to_string(band) + ", 0) As debt" + std::to_string(band);
  sql += " From Customers Left Join (" + sums + ") D On D.Cust_id = Customers.Cust_id "
         "Where Customers.Cust_id <> ? Order By Customers.Cust_id";
  const auto d = [Today](int days) { return daysBefore(Today, days); };
  return {sql,
          {d(30), d(0), d(60), d(31), d(90), d(61), d(120), d(91), d(150), d(121), d(150), CashCustomer}};
}

void PrintRep445() {
  TPrintRun p;
  if (!p.Allowed("Rep434_CustomersVouchers", TPrintRight::Message)) return;
  const TUniMainModule* m = UniMainModule();
  const int cash = m && m->SetupData ? m->SetupData->CashCustomer : 0;
  const db::Statement s = DebtAgesStatement(TodayIntDate(), cash);
  p.Open("Db", s.sql, s.params);
  p.Show("445");
}
