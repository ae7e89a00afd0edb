#pragma once
// The till of a point of sale: invoices (Trans_pos_a / Trans_pos_b, type 7) of the session's
// terminal, over the document frame. A sale is paid when nothing is due (SaleDue.h); a
// tender short of the net is kept and the sale stays due and named until it is paid. The till lists, shows and changes only its own
// terminal's sales: another terminal's are never reached, and a write into one is refused. A saved line takes its base quantity out of its batch
// and books it in the item ledger; the header follows every line with its totals. Saving
// the header with cash or card writes the invoice's cash and card vouchers (POS_Vouchers
// type 0, at most one of each), moves the cash into the terminal's box, prints the receipt
// when asked and starts the next invoice. A paid invoice's lines are closed to changes.
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "frame/documents/DocumentScreen.h"
#include "frame/documents/SavedLine.h"
#include "pos/SaleDue.h"
#include "pos/TerminalClaims.h"

namespace ui {
class Button;
class CheckBox;
class DBEdit;
class Label;
}  // namespace ui

// The return of a sold invoice (installed by the point-of-sale return at start-up).
using TPosRejectOpener = std::function<void(int Trans_id, int Store_id, int Cashier_id)>;
void SetPosRejectOpener(TPosRejectOpener opener);
class TPosInvoice : public TDocumentScreen {
 public:
  TPosInvoice();
  ~TPosInvoice() override;

  // ---- opening ----
  // 0 starts (or takes up again) an invoice when the screen opens; otherwise that invoice
  // is shown.
  void SetInvoiceToShow(int Trans_id) { InvoiceToShow = Trans_id; }
  int InvoiceToShow = 0;
  // Starts the next invoice: the terminal's newest invoice of today in this store is taken
  // up again while it has no lines; otherwise a new one is stored at once.
  void StartInvoice();
  // When the till opens: the terminal's newest sale in this store left with lines and
  // nothing paid, of whatever day, is shown again and the cashier is told so, with every
  // other one left so (each is paid or given up knowingly); otherwise as StartInvoice.
  void OpenOnTerminal();
  // The terminal whose sales this till sells into (the session's when the till opened).
  int Terminal_id() const { return pos_; }
  // The keyboard goes to the item cell of a new line (an empty one waiting is taken).
  void StartLine();
  // The terminal this till holds; let go when the till closes.
  void HoldTerminal(pos::TTerminalClaim claim) { claim_ = std::move(claim); }
  const pos::TTerminalClaim& Terminal() const { return claim_; }
  // Goes on with the invoice of a till this one took over, while it is open (unpaid, not
  // cancelled, of this store); otherwise starts the next invoice.
  void TakeUpInvoice(const TDocumentKey& key);
  // Another session took this till's terminal over: the till closes, leaving its invoice
  // as stored (a line still being typed is not saved), and says who took it.
  void TakenOver(const std::string& byUser);

  // ---- buttons and keys ----
  void SaveInvoice();      // Save [F12]: the header, then the steps of a paid invoice
  void FullCashPayment();  // [F11]
  void FullCardPayment();  // [F9]
  // [F10]: a paid invoice prints; an unpaid one after a second press, and the till stays on
  // it: printing never leaves a sale. The sale is read again first: one its returns at
  // another till settled since it was shown prints at once and the next sale starts.
  void PrintButton();
  // New: the next sale; from a sale with lines not paid, after a question that names its
  // lines and net (No is the default answer).
  void AskNewSale();
  void PrintReceipt();     // the receipt of the current invoice
  void RejectItems();      // "Item Reject"
  void NewLineAfterSave(); // saves the line in edit and starts the next one
  // Alt+X, Close and the window's own close: a sale with lines not paid is left only after
  // a question that names its lines and net.
  void AskClose();
  // The current invoice has stored lines and nothing paid.
  bool SaleInProgress() const;

  // ---- state ----
  const std::string& POSCriterion() const { return posCriterion_; }
  // The last payment taken here: what was tendered (cash and card) and what was handed
  // back. The boxes beside the invoice show them only on the invoice they were paid for;
  // the last sale's bar keeps them in sight once the next invoice starts.
  Currency TenderedAmount() const { return tendered_; }
  Currency ChangeAmount() const { return change_; }
  bool WarningShown() const { return warning_; }
  // The sale has goods and nothing left to pay (pos/SaleDue.h).
  bool IsPaid() const;
  bool PrintAfterPayment = false;  // the "Print invoice" box

  void handleEvent(const std::string& ev, const ui::Args& args) override;

 protected:
  void OpenLookups() override;
  void ListStatement(std::string& sql, db::Params& params) const override;
  void HeaderDefaults(db::Dataset& header) override;
  void LineDefaults(db::Dataset& line) override;
  void CheckHeader(db::Dataset& header) override;
  void CheckLine(db::Dataset& line) override;
  void PostHeader(db::Dataset& header, TPosting p) override;
  void PostLine(db::Dataset& line, TPosting p) override;
  void RecomputeTotals(db::Dataset& header) override;
  void DocumentChanged() override;
  void FieldsBound() override;

 private:
  // Header (PosInvoiceHeader.cpp).
  void buildHeader();
  void buildTotals();
  void showLastSale();
  void bindHeaderRules();
  void deriveNet(db::Dataset& h);
  void postVoucher(db::Dataset& h, bool cash);
  int nextVoucherNumber(int pos);
  void checkHeaderEdit();
  // Why a settled sale's lines and payment do not change, in words that fit it.
  std::string paidLockText();
  // A sale with returns keeps the discount, extra cost and VAT its returns were credited by.
  void checkReturnedTerms(const db::Dataset& h);
  // A payment typed over a sale whose returns changed since it was read is refused.
  void checkReturnsSinceRead(db::Dataset& h);
  // The sale's money as stored now, its row held to the end of the save.
  pos::TSaleMoney heldSaleMoney();
  // Refuses a line's save or deletion when a return at another till credited the sale since
  // the till read it: its lines are closed.
  void checkNoReturnSinceRead();
  // After a save that left part of the net to pay: says what was paid of what, and what is due.
  void sayShortPayment();
  // After a save: a paid sale goes to the last-sale bar, its receipt printed when print is
  // true, and the next sale starts; a sale left due says what is missing.
  void afterPaidSave(bool print);
  void gotoCustomer(const std::string& typed);
  void gotoDate(int date);
  // Lines (PosInvoiceLines.cpp).
  void buildGrid();
  void bindLineRules();
  void wrapLineEvents();
  void checkLineLocks(bool editing);
  // The sale is paid, or part of it was paid or returned: its lines no longer change.
  bool linesClosed() const;
  // Cash or card typed over the stored sale and not saved yet.
  bool tenderTyped() const;
  // Refuses what would take a typed tender along unsaid (a line, a move to another sale),
  // saying how to save or give it up, then `outcome`.
  void refuseWhileTenderTyped(const ui::BiStr& outcome);
  void itemEntered(db::Field& f);
  void unitEntered(db::Field& f);
  void discountRule(bool fromPercent);
  void showCurrentStock();
  void itemSpace();
  void unitSpace();
  void pickBatch(bool saveAfter);
  [[noreturn]] void refuseScan(db::Field& f, const std::string& code);
  void showRefusedScan(const ui::BiStr& text);
  bool usesBatches() const;
  void batchAfterItem(const std::string& item, bool usesDates);
  // The line as its save after-checks see it (store, item, unit, batch, prices).
  documents::TSavedLine savedLine(const db::Dataset& l) const;
  // Screen (PosInvoice.cpp).
  void screenKey(ui::KeyEvent& k);
  void fullPayment(const char* field);
  // A payment key on a settled sale: says why nothing is taken and starts the next sale.
  void saySettledAndMoveOn();
  void showWarning(bool shown);
  void escapeKey(ui::KeyEvent& k);
  // The stored sale has lines and nothing due: paid, covered by its returns, or charging
  // nothing (lines sold at 0). Such a sale is done with, as the unpaid lists read it.
  bool settledAsStored() const;
  // Something typed and not saved: a header edit, a line changed or typed, a refused scan.
  bool typingInProgress() const;
  // Gives up what is typed and not saved (the header's edit, the line's) and leaves the
  // keyboard on a new line.
  void giveUpTyping();
  // The newest invoice of today of this terminal in this store (0 when none).
  int newestOfToday();
  // The text with the current invoice's number (@1), its stored lines (@2) and net (@3).
  std::string saleText(const std::string& text);
  void labelLineButtons();
  // Refuses a write of a till whose terminal another session took over meanwhile, and a
  // write into a sale of another terminal (a line, a payment, a header's change): the
  // writes' own check, whatever brought that sale to the screen.
  void checkTerminalHeld();
  // A till sale is dated by the day it is sold on: a new one today, a stored one as stored.
  void checkSaleDate(db::Dataset& h);
  // Where the keys are after the page is drawn again whole (a reload, a restored tab): the
  // item cell of the line being typed.
  void keysHome();
  // The sale shown, read again as stored when nothing is typed over it: a return at another
  // till may have settled it since the till read it, and leaving it then asks nothing.
  void readShownSale();
  // Asks before leaving the sale in progress (@1, @2 and @3 of the question name its number,
  // lines and net; No is the default answer): Yes gives up what is typed and runs then, No
  // leaves the keys on the sale's new line.
  void askLeavingSale(const std::string& question, std::function<void(TPosInvoice&)> then);

  std::string posCriterion_;
  int pos_ = 0;
  Currency tendered_, change_;
  TDocumentKey paidKey_;  // the invoice they were tendered for
  bool warning_ = false;
  bool headerGuard_ = false;
  bool lineGuard_ = false;
  // The item a scanned barcode just named, with what the scan read of it.
  struct TScanned {
    std::string item;
    std::vector<db::Value> row;
  } scanned_;
  documents::TKeptPrices keptPrices_;  // read by the line's checks, compared after its save
  ui::Label* lblCurItemLedger_ = nullptr;
  ui::Label* lblItemName_ = nullptr;
  ui::Label* lblNotPaid_ = nullptr;
  ui::Label* lblChange_ = nullptr;
  ui::Label* lblDue_ = nullptr;
  ui::Label* lblLastSale_ = nullptr;
  ui::Label* lblRefusedScan_ = nullptr;
  ui::Label* lblTendered_ = nullptr;
  ui::Button* btnReject_ = nullptr;
  ui::Button* btnWarn_ = nullptr;
  ui::CheckBox* chkPrint_ = nullptr;
  ui::DBEdit* edtCash_ = nullptr;
  ui::DBEdit* edtCard_ = nullptr;
  std::unique_ptr<db::Dataset> stores_;
  pos::TTerminalClaim claim_;
  bool takenOver_ = false;
};

// The right to take over a terminal whose till another session left idle (its Open right).
inline constexpr const char* kTakeOverTerminalKey = "Pos_TakeOver";

// The action "PosInvoice", the screen key "Pos_Invoice" and its titles, the receipt print
// "PrintRep443" and the receipt options.
void RegisterPosScreens();
// The registered opener: the Open right, then nothing at all without a terminal. A terminal
// whose till is open in another session is refused, taken from a session whose browser has
// gone, or taken over (with the right, after a question when another user holds it) from a
// session left idle.
void OpenPosInvoice();
