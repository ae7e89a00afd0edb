#pragma once
// The frame of the screens that carry open documents of the current store into sales
// invoices (offers, bookings): a list of the documents with the customer's name, the lines
// of the current one, and a Convert button; the screen gives its statements, captions and
// the conversion itself. Neither opening nor converting asks a right.
#include <memory>
#include <string>

#include "foundation/library/MsgHolder.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
}

struct TSourcePostDecl {
  std::string FormName;
  ui::BiStr Caption;
  ui::BiStr NumberCaption;  // the list's number column
  // The open documents of the store (one bound value: the store) and the lines of one
  // (bound: store and number); both with Store_id and Trans_id columns.
  std::string ListSql, LinesSql;
};

class TSourcePost : public ui::Form {
 public:
  explicit TSourcePost(TSourcePostDecl decl);
  ~TSourcePost() override;
  Tx60MsgHolder Fx;
  db::Dataset* Documents() const { return docs_.get(); }
  db::Dataset* Lines() const { return lines_.get(); }
  // Opens the list and the lines of its current document again.
  void OpenLists();
  // Convert: acts on a current document with lines.
  void ConvertCurrent();
  // The conversion of one document with the typed book id, as one event's work; the
  // success box is shown without ending the event, so the conversion commits.
  void Convert(int Store_id, int Trans_id, const std::string& book);

 protected:
  // The question (and whatever checks and prompts follow it) before Convert.
  virtual void AskConvert(int Store_id, int Trans_id) = 0;
  // Writes the invoice; answers the success text.
  virtual std::string ConvertDocument(int Store_id, int Trans_id, const std::string& book) = 0;

 private:
  void openLines();
  TSourcePostDecl decl_;
  std::unique_ptr<db::Dataset> docs_, lines_;
  ui::DBGrid* G_ = nullptr;
  ui::DBGrid* G2_ = nullptr;
};
