// The account vouchers: the collecting receipt (or vendor payment), the payment voucher,
// the adjustment vouchers and the cash deposit and draw vouchers, each by its number and type.
#include "foundation/routines/Dates.h"
#include "foundation/routines/Messages.h"
#include "foundation/routines/SessionDates.h"
#include "foundation/session/UniMainModule.h"
#include "foundation/settings/AppSetupData.h"
#include "frame/routines/AmountInWords.h"
#include "platform/db/Dataset.h"
#include "reports/prints/DocumentPrints.h"
#include "reports/prints/PrintRun.h"

namespace {

// The placeholders take the voucher type first and its number second, the reverse of the order in
// the callers' key lists, so each call swaps them. Left joins keep the voucher row when it has no
// customer, vendor, card type or user; the joined names then come back null.
const char* kVoucher =
    "Select Vouchers.*, Customers.Cust_Code, Customers.Cust_name, Customers.Cust_nameE, Vendors.Vendor_Code, "
    "Vendors.Vendor_name, Vendors.Vendor_nameE, LCCard.Name_a As CardTypeA, LCCard.Name_e As CardTypeE, "
    "secUsers.User_name "
    "From (((Vouchers Left Join Customers On Vouchers.Cust_id = Customers.Cust_id) "
    "Left Join Vendors On Vouchers.Vendor_id = Vendors.Vendor_id) "
    "Left Join secUsers On Vouchers.User_id = secUsers.User_id) "
    "Left Join LCCard On Vouchers.Card_type = LCCard.Item_id "
    "Where (Vouchers.Trans_type = ?) And (Vouchers.Trans_id = ?)";

}  // namespace

// The template by how the voucher was paid: cash, cheque, card; an unknown way prints as
// cash rather than failing.
std::string ReceiptTemplate(long long PayMode) {
  // The template suffix runs one above the pay mode: 1 gives 413-2, 2 gives 413-3, while 0 or an
  // unlisted 7 falls through to 413-1.
  if (PayMode == 1) return "413-2";
  if (PayMode == 2) return "413-3";
  return "413-1";
}

// Keys hold the voucher number at 0 and its type at 1. The permission check comes before the
// query, so a refused user causes no database read. The amount is taken from Credits, where
// PrintOutlayReceipt takes Debits.
void PrintRep413(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep413_CollectingReceipt", TPrintRight::Silent)) return;
  db::Dataset& v = p.Open("dbx", kVoucher, {PrintKey(Keys, 1), PrintKey(Keys, 0)});
  // These defaults stand when no voucher matches: the run still goes on to Show, with mode 0,
  // hence template 413-1, and a default amount.
  long long payMode = 0;
  Currency amount;
  if (!v.Eof()) {
    // A null pay mode is read as 0 and so ends at the cash template.
    payMode = v.FieldByName("Pay_mode").IsNull() ? 0 : v.FieldByName("Pay_mode").AsInteger();
    amount = v.FieldByName("Credits").AsCurrency();
  }
  // The settings lines are counted from 1 to 5, matching the variable names Audit_1 to Audit_5.
  // With no session module or no settings loaded, none of these variables is set.
  if (const TUniMainModule* m = UniMainModule(); m && m->SetupData)
    for (int i = 1; i <= 5; ++i) p.Variable("Audit_" + std::to_string(i), m->SetupData->Audit_1[i]);
  // The session's reading direction picks the language of the words, and LangText puts the
  // matching "only" in front.
  const std::string words = SessionIsRTL() ? AmountToArabicWords(amount) : AmountToEnglishWords(amount);
  p.Variable("_Words", LangText("فقط", "ONLY") + " " + words);
  p.Show(ReceiptTemplate(payMode));
}

// The payment voucher, to a customer (1) or a vendor (6): the amount in words with its
// fraction; the payment footer lines of the settings.
void PrintOutlayReceipt(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep414_OutlayReceipt", TPrintRight::Message)) return;
  db::Dataset& v = p.Open("dbx", kVoucher, {PrintKey(Keys, 1), PrintKey(Keys, 0)});
  // An empty result gives a default amount instead of reading a field with no current row.
  const Currency amount = v.Eof() ? Currency() : v.FieldByName("Debits").AsCurrency();
  // The footer comes from Audit_2 but goes out under the same variable names as the receipt's, so
  // a template's Audit_1 means different text on 413 and 414.
  if (const TUniMainModule* m = UniMainModule(); m && m->SetupData)
    for (int i = 1; i <= 5; ++i) p.Variable("Audit_" + std::to_string(i), m->SetupData->Audit_2[i]);
  const std::string words = SessionIsRTL() ? AmountToArabicWords(amount) : AmountToEnglishWords(amount);
  p.Variable("_Words", LangText("فقط", "ONLY") + " " + words);
  p.Show("414");
}

// The type key is optional: keys {15} print voucher 15 of type 2, while {15, 9} print voucher 15
// of type 9.
void PrintRep421(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep421_AdjustVoucher", TPrintRight::Silent)) return;
  const long long type = Keys.size() > 1 ? PrintKey(Keys, 1) : 2;
  p.Open("dbx", kVoucher, {type, PrintKey(Keys, 0)});
  p.Show("421");
}

namespace {

// A cash deposit (3) or draw (4) voucher.
void printCash(const db::Params& keys, const char* screenKey, TPrintRight right, int type, const char* templ,
               int printer) {
  TPrintRun p;
  if (!p.Allowed(screenKey, right)) return;
  // The dataset is named "db" here, not "dbx" as in the prints above, and it carries no customer
  // or vendor columns; templates 407, 408, 439 and 440 have to match that.
  p.Open("db",
         "Select Vouchers.*, secUsers.User_name From Vouchers Left Join secUsers On Vouchers.User_id = secUsers.User_id "
         "Where (Vouchers.Trans_type = ?) And (Vouchers.Trans_id = ?)",
         {type, PrintKey(keys, 0)});
  p.Show(templ, printer);
}

// Without a module or settings this gives -1, the same value PrintRep439 and PrintRep440 pass
// outright.
int receiptPrinter() {
  const TUniMainModule* m = UniMainModule();
  return m && m->SetupData ? m->SetupData->ReceiptPrinter : -1;
}

}  // namespace

// The vouchers of one day, newest first, with the day's totals of the live ones.
void PrintDailyVouchers(const db::Params& Keys) {
  TPrintRun p;
  if (!p.Allowed("Rep_404", TPrintRight::Silent)) return;
  const long long day = PrintKey(Keys, 0);
  // Deleted vouchers stay in the list, but their live amounts are 0: a deleted debit of 500 beside
  // a live one of 200 totals 200. Vouchers with no time sort last, because the first sort key
  // gives them 1 and the others 0; type and number then settle equal times.
  p.Open("dbx",
         "Select Vouchers.*, VoucherTypes.Name_a As TransTypeA, VoucherTypes.Name_e As TransTypeE, "
         "Customers.Cust_name, secUsers.User_name, "
         "Case When Vouchers.Deleted = 0 Then Vouchers.Debits Else 0 End As LiveDebits, "
         "Case When Vouchers.Deleted = 0 Then Vouchers.Credits Else 0 End As LiveCredits "
         "From ((Vouchers Left Join VoucherTypes On Vouchers.Trans_type = VoucherTypes.Item_id) "
         "Left Join Customers On Vouchers.Cust_id = Customers.Cust_id) "
         "Left Join secUsers On Vouchers.User_id = secUsers.User_id "
         "Where (Vouchers.Trans_date = ?) "
         "Order By Case When Vouchers.Trans_time Is Null Then 1 Else 0 End, Vouchers.Trans_time Desc, "
         "Vouchers.Trans_type, Vouchers.Trans_id Desc",
         {day});
  p.Variable("_Day", SessionDateText(static_cast<int>(day)));
  p.Show("404");
}

// Deposit and draw differ from 439 and 440, which read the same voucher types, in their permission
// key, refusal mode, template and printer.
void PrintVoucherDeposit(const db::Params& Keys) {
  printCash(Keys, "Rep_407", TPrintRight::Silent, 3, "407", receiptPrinter());
}
void PrintVoucherDraw(const db::Params& Keys) {
  printCash(Keys, "Rep_408", TPrintRight::Silent, 4, "408", receiptPrinter());
}
void PrintRep439(const db::Params& Keys) { printCash(Keys, "Rep439_CashDeposit", TPrintRight::Message, 3, "439", -1); }
void PrintRep440(const db::Params& Keys) { printCash(Keys, "Rep440_CashDraw", TPrintRight::Message, 4, "440", -1); }

namespace {

// A point-of-sale cash deposit (3) or draw (4) voucher of this session's terminal.
void printPosCash(const db::Params& keys, const char* screenKey, int type, const char* templ) {
  TPrintRun p;
  if (!p.Allowed(screenKey, TPrintRight::Message)) return;
  const TUniMainModule* m = UniMainModule();
  // With no settings the terminal number is 0, so only vouchers stored under terminal 0 can match.
  const int pos = m && m->SetupData ? m->SetupData->POSNo : 0;
  // The terminal is part of the match: a voucher of the same type and number made at another
  // terminal is not found.
  p.Open("db",
         "Select POS_Vouchers.*, secUsers.User_name From POS_Vouchers "
         "Left Join secUsers On POS_Vouchers.User_id = secUsers.User_id "
         "Where (POS_Vouchers.POS_id = ?) And (POS_Vouchers.Trans_type = ?) And (POS_Vouchers.Trans_id = ?)",
         {pos, type, PrintKey(keys, 0)});
  p.Show(templ);
}

}  // namespace

void PrintRep468(const db::Params& Keys) { printPosCash(Keys, "Rep468_POS_CashDeposit", 3, "468"); }
void PrintRep469(const db::Params& Keys) { printPosCash(Keys, "Rep469_POS_CashDraw", 4, "469"); }
