#pragma once
// The frame of the screens that carry open documents into documents of another kind
// (offers and bookings into sales invoices, purchase orders into purchase invoices, vendor
// offers into purchase orders): a read-only list of the open documents, the lines of the
// current one below it (when the screen declares lines), a Convert button and Close. The
// screen declares its statements, captions and columns, and writes the question and the
// conversion itself.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/library/MsgHolder.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
}

// The question of a conversion, then the book id's prompt (check runs between them and may
// refuse); answered runs with the book id in Latin digits, as the answer's own event, only
// for the user who was asked. An empty answer or one that is no book id (BookId.h) is
// refused in words and the prompt asks again with the typing kept. The conversion lists ask it (TConversionList::AskBook), and so does a
// document screen that converts its own document.
void AskBookId(const std::string& question, const std::string& caption, std::function<void()> check,
               std::function<void(const std::string& book)> answered);

struct TConversionColumn {
  std::string Field;
  ui::BiStr Title;
  int Width = 0;
};

struct TConversionListDecl {
  std::string FormName;
  std::string MsgName = "Fx";  // the name of the message table
  ui::BiStr Caption;
  int Width = 700, Height = 480;
  ui::BiStr ConvertCaption{"تحويل", "Convert"};
  // The open documents; with ByStore the statement binds the current store.
  std::string ListSql;
  bool ByStore = true;
  // When set, a calculated text field of this name shows the list's Trans_date in the
  // session's date form.
  std::string DateText;
  std::vector<TConversionColumn> ListColumns;
  // The lines of the current document, bound by the list's LineKeys in order; without a
  // statement the list fills the form and has no lines below it.
  std::string LinesSql;
  std::vector<std::string> LineKeys;
  std::vector<TConversionColumn> LineColumns;
  // A statement that fails: with ShowErrors its error is shown, otherwise the list stays empty.
  bool ShowErrors = false;
  // A double click on the list converts as the button does.
  bool ConvertOnDoubleClick = false;
  // Empty: converting asks no right; else the Add and Edit rights of this screen key.
  std::string RightsKey;
  // The screen key of the document a conversion writes: converting asks its Add right
  // (opening the list asks nothing of it).
  std::string WritesKey;
};

class TConversionList : public ui::Form {
 public:
  explicit TConversionList(TConversionListDecl decl);
  ~TConversionList() override;
  Tx60MsgHolder Fx;
  db::Dataset* Documents() const { return docs_.get(); }
  db::Dataset* Lines() const { return lines_.get(); }
  // Opens the list and the lines of its current document again.
  void OpenLists();
  // Convert: the rights (when declared), the Add right of the written document, then the question on a current document that has
  // lines (when lines are declared).
  void ConvertCurrent();

 protected:
  // The question (and whatever checks and prompts follow it) on the current document.
  virtual void AskConvert() = 0;
  // A column of the current document, 0 when null.
  int Current(const char* field) const;
  // After a conversion: the success box, shown without ending the event so the
  // conversion commits, and the lists opened again.
  void Converted(const std::string& text);
  // The question, then the book id's prompt (check runs between them and may refuse);
  // convert runs with the typed book id on the screen while it is still open, as the
  // answer's own event.
  void AskBook(const std::string& question, const std::string& caption, std::function<void()> check,
               std::function<void(TConversionList&, const std::string& book)> convert) const;
  // The open screen of this name, or null.
  static TConversionList* OpenScreen(const std::string& formName);

 private:
  bool open(db::Dataset& ds);
  void openLines();
  TConversionListDecl decl_;
  std::unique_ptr<db::Dataset> docs_, lines_;
  ui::DBGrid* G_ = nullptr;
  ui::DBGrid* G2_ = nullptr;
};
