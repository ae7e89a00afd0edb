#pragma once
// One column of a Dataset: typed access to the current record's value, the
// value as it was read from the database, and the per-field events.
//
// A Field never owns data: it reads and writes the record its Dataset points
// at (the edit buffer while editing or inserting). Field objects live as long
// as their Dataset and survive Close/Open/Requery as long as the column keeps
// its name, so controls and event handlers may keep a Field* across reopens.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/db/Money.h"
#include "platform/db/Value.h"

namespace db {

class Dataset;

enum class FieldType {
  Unknown,
  Integer,   // integers, flags stored as 0/1, dates yyyymmdd, times hhmm
  Float,     // floating values (and money columns declared REAL on SQLite)
  Currency,  // NUMERIC/DECIMAL/MONEY columns: fixed point, 4 decimals
  Text,      // UTF-8 text
  Boolean,   // BOOLEAN/BIT columns and in-memory check-box columns
  Blob,      // bytes
};

enum class FieldKind {
  Data,        // a column of the result (or of an in-memory dataset)
  Calculated,  // filled by the dataset's OnCalcFields, never written to the database
};

// Readable name of a type ("Integer", "Text"...), for messages.
const char* FieldTypeName(FieldType t);

// The field type a declared SQL column type maps to ("VARCHAR(50)" -> Text,
// "NUMERIC(19,4)" -> Currency, "INTEGER" -> Integer, "BYTEA" -> Blob ...).
FieldType FieldTypeFromDeclared(const std::string& declared);
// Declared length of a text column ("varchar(50)" -> 50); 0 when none.
int DeclaredTextSize(const std::string& declared);

// `v` converted to a field of type `t` ("12" -> 12 for Integer, 2.5 -> 2.5000 for
// Currency, "True"/"1"/"yes" -> 1 for Boolean). Blank text becomes Null for every type but
// Text. False when the value cannot be converted (text that is not a number...).
bool ConvertToFieldType(FieldType t, const Value& v, Value& out);

// A number beyond the amounts a money field takes (Currency::inRange), typed or computed:
// "99999999999999999999999", "1e15", 1e15. Anything else, malformed text included, is not.
bool MoneyOutOfRange(const Value& v);

class Field {
 public:
  Field(const Field&) = delete;
  Field& operator=(const Field&) = delete;

  // --- identity -----------------------------------------------------------
  const std::string& Name() const { return name_; }
  FieldType DataType() const { return type_; }
  FieldKind Kind() const { return kind_; }
  bool IsCalculated() const { return kind_ == FieldKind::Calculated; }
  int Index() const { return index_; }         // position in Dataset::Fields()
  int Size() const { return size_; }           // declared text length, 0 = unlimited
  Dataset& DataSet() const { return *dataset_; }

  // --- presentation (plain properties the UI reads and screens set) --------
  std::string DisplayLabel;  // column title; empty = Name()
  bool Visible = true;
  bool ReadOnly = false;     // a read-only field refuses setters (DatasetError)
  const std::string& Label() const { return DisplayLabel.empty() ? name_ : DisplayLabel; }

  // --- reading the current record (neutral values when null: "", 0, false) --
  bool IsNull() const;
  Value AsValue() const;
  std::string AsString() const;
  int64_t AsInteger() const;
  double AsFloat() const;
  Currency AsCurrency() const;
  bool AsBoolean() const;
  // The value of the current record as it was last read from (or written to)
  // the database; Null on a record being inserted.
  Value OldValue() const;
  // The text a control shows: OnGetText when set, otherwise AsString()
  // (Booleans as "True"/"False").
  std::string DisplayText() const;

  // --- writing (only in Edit/Insert, or inside OnCalcFields for calculated
  // fields). The value is converted to the field's type first; text that does
  // not convert is refused with a DatasetError. OnValidate runs before the
  // value is stored (throw to refuse), OnChange after. -----------------------
  void setValue(const Value& v);
  void setAsString(const std::string& s);
  void setAsInteger(int64_t v);
  void setAsFloat(double v);
  void setAsCurrency(Currency v);
  void setAsBoolean(bool v);
  void Clear();  // set to Null
  // Text typed by the user: OnSetText when set, otherwise setAsString.
  void setText(const std::string& s);

  // --- events ---------------------------------------------------------------
  std::function<void(Field&)> OnChange;
  std::function<void(Field&, const Value& newValue)> OnValidate;
  std::function<std::string(const Field&)> OnGetText;
  std::function<void(Field&, const std::string&)> OnSetText;

 private:
  friend class Dataset;
  Field(Dataset* ds, std::string name, FieldType type, FieldKind kind, int size);

  Dataset* dataset_;
  std::string name_;
  FieldType type_;
  FieldKind kind_;
  int size_;
  int index_ = 0;
  int column_ = -1;  // slot in the record (data and calculated fields share one row)
};

}  // namespace db
