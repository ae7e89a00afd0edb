#pragma once
// The frame of every document screen: a header row with its lines (sales invoice, return,
// offer, booking, purchase order, stock voucher ...). A screen derives from
// TDocumentScreen, passes its declaration (DocumentDecl.h) and overrides the hooks it
// needs; the frame owns the rest. How to declare a new screen: README.md beside this file.
//
// What the frame does:
// - builds the form: header tool bar (btnAdd_db1 ... btnLast_db1, btnGoto, btnRefresh,
//   btnPrint, btnClose), the header panel the screen fills, the number and date boxes, the
//   "Deleted transaction" band (Status), the line tool bar (Toolbar2: btnAdd_db2 ...) and
//   the lines grid G; db1 and db2 are the header and line datasets;
// - ties the lines to their header by the whole key (store, type, number);
// - checks the rights of the screen key: Add for a new header; Edit for header edits and
//   line changes, except on the document created in this visit (IsNewDocument); Delete;
// - saves a new header before its first line, draws numbers under the next-number lock,
//   re-saves the header after every line change with its totals recomputed;
// - applies the declared locks (Deleted, Posted, store and date fixed once lines exist);
// - runs the screen's postings: a save of a stored row first takes back what the stored
//   values posted, then applies the current ones; a line delete takes back its postings;
//   the stock rows a line moves are locked in one order first;
// - cancels a document with lines through the stock engine (CancelDocument), and removes a
//   header left without lines (on Delete and when the screen closes) after taking back
//   what its saves posted and releasing its links;
// - go-to by number, party code, party name and date; date entry with the calendar
//   (Hijri dates stored Gregorian); print through the print registry; refresh.
//
// Every event is one unit of work: a refusal anywhere (a right, a check, an engine, a
// failed statement) rolls back everything the event wrote and leaves the datasets as the
// user left them. Questions, prompts and calendars act on what they were asked about, and
// only while the user who was asked is still the session's user.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/datasets/Tx60ADODataSet.h"
#include "foundation/library/MsgHolder.h"
#include "frame/documents/DocumentDecl.h"
#include "frame/documents/LineTotals.h"
#include "foundation/schema/MasterHolds.h"
#include "frame/forms/FormSetup.h"
#include "platform/db/Money.h"
#include "platform/db/Value.h"
#include "platform/ui/Form.h"

namespace db {
class Connection;
class Dataset;
class Field;
}  // namespace db
namespace documents {
struct TStoredLines;
}  // namespace documents
namespace ui {
class Button;
class DBEdit;
class DBGrid;
class Edit;
class Label;
class Panel;
class PopupMenu;
class Toolbar;
}  // namespace ui

// Which values a posting hook works from.
enum class TPosting {
  Apply,     // post what the current values say
  TakeBack,  // undo what the stored values posted (the values before the pending edit)
};

class TDocumentScreen : public ui::Form {
 public:
  explicit TDocumentScreen(TDocumentDecl decl);
  ~TDocumentScreen() override;

  const TDocumentDecl& Decl() const { return decl_; }
  Tx60MsgHolder Fx;    // the screen's messages
  Tx60MsgHolder Msg1;  // the screen's statements

  // ---- the parts the screen fills or reads ----
  Tx60ADODataSet& Header() const { return *db1_; }
  Tx60ADODataSet& Lines() const { return *db2_; }
  ui::DBGrid& Grid() const { return *G_; }
  // Where the screen puts its header controls (under the number and date boxes).
  ui::Panel& HeaderPanel() const { return *header_; }
  ui::Toolbar& LineBar() const { return *Toolbar2_; }
  // A labelled box bound to a header column, added to the header panel.
  ui::DBEdit& AddHeaderEdit(const std::string& name, const std::string& field, ui::BiStr caption, int width = 100);
  // The box where the party's code is typed (bound to nothing), added to the header panel:
  // its side button and Space open the party picker. A code typed there is read with its
  // Arabic-Indic digits as 0-9; typed into a window that shows no document, it starts one
  // and stays in the box; then typed (when given) takes it.
  ui::Edit& AddPartyCodeEdit(const std::string& name, std::function<void()> pick, std::function<void()> typed = {});
  // Handlers of header or line columns, bound whenever the datasets open.
  void OnHeaderField(const std::string& field, std::function<void(db::Field&)> handler);
  void OnLineField(const std::string& field, std::function<void(db::Field&)> handler);
  // A check of what is typed into a header column, before the column takes it: a refusal
  // (RaiseError) leaves the column as it was and the typing in its box to be mended.
  void OnHeaderTyped(const std::string& field, std::function<void(const std::string& typed)> check);
  // One more entry of the go-to menu.
  void AddGotoItem(ui::BiStr caption, std::function<void()> action);
  // Space in a grid column opens the picker the screen gives for it.
  void SetLinePicker(const std::string& field, std::function<void()> picker);

  // ---- state ----
  // The current document was created in this visit: its header and lines ask no Edit right.
  bool IsNewDocument() const { return isNew_; }
  // The key of the current header (zeros when there is none or it is not saved yet).
  TDocumentKey CurrentKey() const;
  bool HasDocument() const;  // a saved header is current
  bool IsDeleted() const;    // the current document is cancelled
  bool IsPosted() const;
  // The saved document of that key has lines (a failed count refuses).
  bool HasLines(const TDocumentKey& key) const;
  // The text of a message of Fx by number, or the frame's own text when the number is 0.
  std::string Text(int number, const char* arabic, const char* english) const;

  // The declared sums (Decl().LineSums) over the stored lines of the current document, with
  // whether it has lines; all zero without a saved document. A failed read refuses.
  const TLineTotals& LineTotals() const;
  // The money sums of the stored lines (Decl().Money), kept as LineTotals() are; when the
  // header on screen takes a discount off lines that carry VAT, with the lines themselves,
  // read again, for each line's VAT after its share of it (DocumentTotals).
  documents::TLineSums MoneySums() const;

  // ---- opening ----
  // The opener's checks: a chosen store (store-bound screens: "Please Select Branch") and
  // the Open right. Refused: the screen closes before it opens anything.
  bool MayOpen();
  // Shows the screen and opens its list (the openers in DocumentOpeners.h call it after
  // the store and the Open right are checked); with NewDocument a new header is started.
  void ShowDocuments(bool NewDocument);
  // Reopens the list (after the store or the filter changed) and goes to key when given.
  void ReopenList(const TDocumentKey& key = {});

  // ---- operations (the buttons and menus call these) ----
  void DeleteDocument();   // asks; then cancels a document with lines or removes a lineless one
  void RefreshDocument();
  void PrintDocument();
  void ShowGotoMenu();
  void AskGotoNumber();
  void AskGotoParty(bool byName);
  void AskGotoDate();
  // Goes to the document of that number in the list; the not-found message otherwise.
  bool GotoNumber(int number);
  bool GotoKey(const TDocumentKey& key);
  // Goes to the first listed document of a typed date (yyyymmdd or the session's display
  // form); the not-found message for anything else or a day without one.
  bool GotoTypedDate(const std::string& typed);
  void AskDate();                       // the "..." of the date box
  void SetDocumentDate(int date);       // stores a date (a Hijri date as its Gregorian one)
  void DeleteLine();                    // asks, then deletes the current line
  // Ends an operation that succeeded (a conversion, a generation of orders): its
  // information box is shown without ending the event, so the unit of work commits, and
  // the list is reopened on the current document. Refusals use RaiseError instead.
  void OperationDone(const std::string& text);

 protected:
  // ---- hooks a screen overrides (all optional) ----
  // Opens the screen's lookup datasets and combos, before the list.
  virtual void OpenLookups() {}
  // The list statement and its bound values; the default lists the screen's types in the
  // current store by number, cancelled documents only with the ShowDeletedDocument option.
  virtual void ListStatement(std::string& sql, db::Params& params) const;
  // Defaults of a new header (after the frame's: type, number 0, today, store, party,
  // flags 0) and of a new line (after the header's key and date, Row_id 0, Deleted 0).
  virtual void HeaderDefaults(db::Dataset& header) { (void)header; }
  virtual void LineDefaults(db::Dataset& line) { (void)line; }
  // Checks before a save; refuse with RaiseError. They run before any posting.
  virtual void CheckHeader(db::Dataset& header) { (void)header; }
  virtual void CheckLine(db::Dataset& line) { (void)line; }
  // The postings of a header or line save (ledgers, vouchers, stock). TakeBack works from
  // the stored values (the fields' old values) and undoes them; Apply posts the current
  // values. A save of a stored row calls TakeBack and then Apply; a first save Apply; a
  // line delete and the removal of a lineless header TakeBack. Refuse with RaiseError
  // (the field calls of the engines do it themselves).
  virtual void PostHeader(db::Dataset& header, TPosting p) {
    (void)header;
    (void)p;
  }
  virtual void PostLine(db::Dataset& line, TPosting p) {
    (void)line;
    (void)p;
  }
  // The other stores whose row of the line's item, batch and expiry a line save or delete
  // moves too (a transfer's destination): their rows are locked with the line's own.
  virtual std::vector<int> OtherLineStores() const { return {}; }
  // Sets the header's totals from its stored lines (one recomputation), after every line
  // change; the frame then saves the header.
  virtual void RecomputeTotals(db::Dataset& header) { (void)header; }
  // The screen's own reasons not to delete or cancel (a voucher settles the document ...);
  // refuse with RaiseError.
  virtual void CheckDelete(db::Dataset& header) { (void)header; }
  // Releases what a header about to be removed links to (a source marked carried forward).
  virtual void ReleaseLinks(db::Dataset& header) { (void)header; }
  // Cancels a document with lines: the default asks the stock engine, which gives back its
  // stock and ledger effects and marks it Deleted. Refuse with RaiseError.
  virtual void CancelDocument(const TDocumentKey& key);
  // How the question before a line delete names the current line (its item's name ...).
  virtual std::string LineCaption() const { return {}; }
  // After the current document changed (scroll, save, reopen): the screen's own display.
  virtual void DocumentChanged() {}
  // After the frame bound its handlers to the fields of a freshly opened header and lines:
  // a screen's own text rules go on top of the frame's.
  virtual void FieldsBound() {}
  // Inside DocumentChanged: the change is a save of the header shown (not a move to
  // another document or a reopen), so what it shows of rows the save kept stands.
  bool HeaderJustSaved() const { return justSaved_; }
  // The current stored document counts as created in this visit (IsNewDocument) until the
  // list moves: a screen that takes up its own empty document again marks it so.
  void MarkNewDocument() { isNew_ = HasDocument(); }

  // The keys of a document screen (its OnKeyDown, with KeyPreview): Ctrl+Del deletes the
  // current line, Alt+X closes, Ctrl+Z cancels the header's edit or else the line's, F4
  // starts a line, F12 saves the header in edit or else the line.
  void DocumentKeys(ui::KeyEvent& k);
  // The keyboard goes to the lines, on the first column typed in.
  void FocusNewLine();
  // What was typed into a box of the header that is bound to no column, while the window
  // shows no document: a new document starts and the box keeps what was typed.
  void StartForTyping(ui::Edit& box);

  // For an answer that comes later (a question, a picker, the calendar): the returned
  // function runs its argument on this screen, when it is still open and the user who was
  // asked is still the session's user; otherwise it does nothing.
  static std::function<void(std::function<void(TDocumentScreen&)>)> Later(TDocumentScreen& self);

  // A value of a field: the stored one (TakeBack) or the current one (Apply).
  static db::Value ValueFor(const db::Field& f, TPosting p);
  static Currency AmountFor(const db::Field& f, TPosting p);
  static int IntFor(const db::Field& f, TPosting p);

 private:
  void buildForm();
  void wireHeader();
  void wireLines();
  void bindFieldHandlers();
  void bindNumberFields();  // the declared money and number fields' text and key filters
  void refreshControls();
  TDBButtons dbButtons_;
  void openList();
  int newNumber();
  int newLineNumber();
  void headerBeforeEdit();
  void headerBeforePost();
  void saveHeader(db::Dataset& h);
  // The lines' VAT columns after a save that moved the lines or the header discount.
  void keepChargedLineVat(const db::Dataset& h);
  // The current document's stored lines, read again only when something may have written
  // them since they were read.
  const documents::TStoredLines* storedLines() const;
  struct TListedLines;
  std::shared_ptr<TListedLines> listed_;
  void headerBeforeDelete();
  void lineBeforeInsert();
  void lineBeforeEdit();
  void lineBeforePost();
  void lineBeforeDelete();
  void lineChanged();
  void beforeLineWrite(bool inserting, bool deleting);
  void lineWriteNext();
  void afterLineWrite(bool deleted);
  std::vector<std::string> lineRowKey() const;
  db::Params lineRowValues(bool stored) const;
  void checkLocks() const;
  void takeBackHeader();
  void joinUnitOfWork();
  void removeLinelessOnClose(ui::CloseAction& action);
  void deleteConfirmed(const TDocumentKey& key);
  void lockLineRows(bool withOld);
  void gridKey(ui::KeyEvent& key);
  void gotoParty(const std::string& typed, bool byName);
  void closeIfEmpty(bool deleted = false);
  bool mayChangeLines() const;
  // Lines need a document: without one the user reads why (an empty list) and the event ends.
  void refuseWithoutDocument() const;
  std::string keyCriteria(db::Params& params, const TDocumentKey& key) const;

  TDocumentDecl decl_;
  std::unique_ptr<Tx60ADODataSet> db1_, db2_;
  ui::DBGrid* G_ = nullptr;
  ui::Panel* header_ = nullptr;
  ui::Panel* Status_ = nullptr;
  ui::Toolbar* Toolbar_ = nullptr;
  ui::Toolbar* Toolbar2_ = nullptr;
  ui::PopupMenu* Menu_ = nullptr;
  ui::Button* btnGoto_ = nullptr;
  ui::DBEdit* edtDate_ = nullptr;
  std::map<std::string, std::function<void(db::Field&)>> headerHandlers_, lineHandlers_;
  std::map<std::string, std::function<void(const std::string&)>> headerChecks_;
  std::map<std::string, std::function<void()>> linePickers_;
  std::unique_ptr<class TDocumentObserver> observer_;
  std::unique_ptr<class THeaderResave> resave_;
  std::unique_ptr<class THeaderFills> fills_;
  std::unique_ptr<TLineTotalsKeeper> totals_;
  // The records the header or line being written names anew, held against their deletion.
  schema::NamedRecordsHold headerHold_, lineHold_;
  bool isNew_ = false;
  bool savingTotals_ = false;  // the header save that follows a line change
  bool justSaved_ = false;     // DocumentChanged after the header's own save
  bool opened_ = false;
};
