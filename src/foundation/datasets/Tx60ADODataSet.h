#pragma once
// Tx60ADODataSet: the dataset class of the screens. A db::Dataset with a select/where/
// order builder, a column sum, and guards run before inserting, editing and deleting:
// allow flags, a posted-record lock, a related-data check and a delete confirmation.
// With its defaults (flags on, no check, no posted field, no confirmation) it behaves
// exactly as a plain db::Dataset.
//
// Questions and error boxes go through DatasetPrompts.h. A guard that refuses throws
// (by default db::DatasetAbort for a silent refusal, db::DatasetError for a refusal
// with a message), which cancels the operation and leaves the record as it was.
#include <string>

#include "platform/db/Dataset.h"

enum Tx60CheckModeType { cm_None, cm_Delete, cm_Edit, cm_All };

class Tx60ADODataSet : public db::Dataset {
 public:
  explicit Tx60ADODataSet(db::Connection* conn = nullptr);

  static const char* About() { return "v7.2013-10-25"; }

  // Shown-by-the-owner-form settings: the owner's name (messages) and its direction
  // (which language the confirmation and error texts use).
  std::string OwnerName;
  bool OwnerRightToLeft = false;

  // Delete confirmation.
  bool _ConfirmDel = false;
  std::string _ConfirmFieldA;  // field shown after the Arabic question
  std::string _ConfirmFieldE;  // field shown after the English question

  // Related-data check: refuses editing/deleting a record that rows of _CheckTable
  // matching the record's _CheckFields values and EXISTS (_CheckSQL) refer to.
  Tx60CheckModeType _CheckMode = cm_None;
  std::string _CheckSQL;
  std::string _CheckFields;  // names separated by ';'
  std::string _CheckTable;

  // Posted lock: a record whose _PostedField is True cannot be edited or deleted.
  std::string _PostedField;
  std::string _PostedMsg_a, _PostedMsg_e;  // both blank: the built-in texts

  // Statement builder (BuildSQL).
  std::string _SQLSelect, _SQLWhere, _SQLOrder;

  bool _AllowAdd = true;
  bool _AllowEdit = true;
  bool _AllowDel = true;

  // Command text := _SQLSelect [+ " Where " + _SQLWhere] [+ " Order By " + _SQLOrder];
  // a blank _SQLSelect leaves the command text unchanged.
  void BuildSQL();
  // Sum of a field over the records (Null counts 0); 0 for a missing field.
  double CalcFieldSum(const std::string& FieldName) const;

  // The related-data check on the current record: true when the record may be changed
  // without question; false when the check is not set up right or cannot be applied
  // (reported with an error box); refuses through DatasetErrorAndAbort when related
  // rows exist.
  bool CheckRelatedData();

 protected:
  void DoBeforeInsert() override;
  void DoBeforeEdit() override;
  void DoBeforeDelete() override;

 private:
  void checkPosted();
  std::string ownerDotName() const;
};
