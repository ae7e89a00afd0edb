#pragma once
// The data grid: columns bound to fields of a dataset, in-place editing that drives the
// dataset's Edit/Insert/Post/Cancel, check-box and lookup columns, row colours, and rows
// sent to the browser in windows (never the whole dataset).
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/Dataset.h"
#include "platform/db/DatasetObserver.h"
#include "platform/ui/Component.h"
#include "platform/ui/controls/Edit.h"
#include "platform/ui/controls/Label.h"

namespace ui {

enum class ColumnKind { Auto, Text, Number, Check, Lookup, Date };

struct GridColumn {
  std::string FieldName;
  BiStr Title;                 // empty = the field's label
  int Width = 0;
  bool Visible = true;
  bool ReadOnly = false;
  // Auto: Boolean fields are check boxes, numbers numbers, an integer "...date" a date in
  // the session's format (see DateColumn.h), typed the same way.
  ColumnKind Kind = ColumnKind::Auto;
  KeyFilter Filter = KeyFilter::None;
  // None: the browser's default for the column's kind (numbers end at the far edge).
  std::optional<TextAlign> Alignment;
  // Lookup columns: FieldName holds the key; the cell shows the list field of the session
  // language from LookupSource, and the drop-down editor offers its rows.
  db::Dataset* LookupSource = nullptr;
  std::string LookupKeyField, LookupResultA, LookupResultE;
  // A fixed drop-down list (key, text) instead of a lookup source.
  std::vector<std::pair<std::string, std::string>> PickList;
  // A drop-down the server fills as the user types: Search answers the (key, text) rows of
  // the typed text, one call per keystroke; the chosen key is written into SearchKeyField,
  // while the column's own field (a calculated one may do) shows the text.
  std::function<std::vector<std::pair<std::string, std::string>>(const std::string& typed)> Search;
  std::string SearchKeyField;
  // A name in two columns: FieldName holds the Arabic name and FieldNameE the English one;
  // the cell shows the session's language, the other one where that is blank.
  std::string FieldNameE;
  // A code or name the user reads to know the right row was chosen (an item's number and
  // name): the browser widens the column to its values rather than cutting them.
  bool Whole = false;
  // A code a scanner types, whose answer decides where the next code goes (a sale's line
  // saved and a new one started, or the code refused in its cell): the browser keeps the
  // keys typed after its Enter until the server has answered it, then types them there.
  bool Scanned = false;
};

class DBGrid : public Component, private db::DatasetObserver {
 public:
  DBGrid() = default;
  ~DBGrid() override;
  const char* type() const override { return "grid"; }

  void setDataSource(db::Dataset* ds);
  db::Dataset* DataSource() const { return ds_; }

  std::vector<GridColumn> Columns;
  GridColumn& addColumn(std::string field, BiStr title = {}, int width = 0);
  GridColumn* column(std::string_view field);
  void removeColumn(std::string_view field);

  bool ReadOnly = false;
  bool RowSelect = false;
  // Column titles' colour and font (cells use Color and TextFont).
  std::string TitleColor;
  Font TitleFont;
  // Row colour: RowColor wins when set; otherwise the value of RowColorField looked up in
  // RowColors (value text -> CSS colour).
  std::function<std::string(int row)> RowColor;
  std::string RowColorField;
  std::map<std::string, std::string> RowColors;
  // Keys sent to the server as keydown (besides Enter when OnKeyDown is set), e.g. "F4",
  // "F12", " ", "ctrl+z", "ctrl+Delete".
  std::vector<std::string> Keys;
  // Whether Enter goes to OnKeyDown when that is set (pickers choose with it). A grid whose
  // rows are typed in turns it off: Enter then moves to the next column and posts the row,
  // and OnKeyDown hears that Enter once the row is saved (a document starts its next line).
  bool EnterToServer = true;

  // The field a cell edit of the column writes: its own, or the key field of a search column.
  db::Field* editedField(const GridColumn& c) const;

  // The current column (field name).
  std::string SelectedField;

  std::function<void()> OnColEnter;   // the user moved to another column
  std::function<void()> OnCellClick;

  // Refuses (naming the column, the cell current) while a cell of the record being edited
  // still shows a typing it refused: the record saved now would not hold what it shows.
  void refuseWhileShowingRefused();

  void writeProps(Writer& w) const override;
  void handleEvent(const std::string& ev, const Args& args) override;
  void beforeKey(const Args& args) override;
  void afterSync(bool opened) override;

  // The text a cell shows (row 0-based).
  std::string cellText(int row, const GridColumn& c) const;
  ColumnKind kindOf(const GridColumn& c) const;
  // Rows per window sent on their own (around the current row).
  static constexpr int kWindow = 100;
  static constexpr int kMaxFetch = 500;

 private:
  // kindOf and cellText for the column's field, looked up once for many cells.
  ColumnKind kindOf(const GridColumn& c, const db::Field* f) const;
  std::string cellText(int row, const GridColumn& c, const db::Field* f, ColumnKind kind) const;
  // The field's own text of a cell (cellText shows a refused typing over it).
  std::string fieldText(int row, const GridColumn& c, const db::Field* f, ColumnKind kind) const;
  void dataEvent(db::Dataset& ds, db::DataEvent ev, const db::Field* field) override;
  // A record whose cell still shows a refused typing is not written: what the cell shows
  // would not be what is saved.
  void beforePost(db::Dataset& ds) override;
  void moveTo(std::int64_t row);
  // The next (step 1) or previous (-1) column typed in becomes current; past the last one
  // the row is saved.
  void advance(int step);
  const GridColumn& editableColumn(const std::string& field) const;
  void sendRows(int from, int count, bool reset);
  std::string rowColor(int row) const;
  // Rows the grid shows: the dataset's records and the one being inserted.
  int rowCount() const;

  db::Dataset* ds_ = nullptr;
  int version_ = 1;
  bool dirty_ = true, reset_ = true;
  bool moved_ = false;          // the current record moved since the last sync
  std::set<int> changedRows_;   // rows whose values changed since the last sync
  int sentTotal_ = -1;          // the row count the browser was last told
  int shiftedFrom_ = -1;        // a record was inserted here since the last sync: the rows
                                // from it on are new or moved (-1: none was)
  int winFrom_ = 0, winCount_ = kWindow;
  // A cell's text the field refused: the cell keeps showing it while its record is still
  // being edited and the field still shows what it did then, so the user mends the typing.
  struct Refusal {
    int row = -1;
    std::string field, typed, over;
  };
  std::optional<Refusal> refused_;
  // Writes a typed text into the column's field, the date way for a date column.
  void writeTyped(db::Field& f, ColumnKind kind, const std::string& typed);
};

}  // namespace ui
