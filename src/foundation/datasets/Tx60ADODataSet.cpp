/*
 * Puts guards in front of a dataset's insert, edit and delete, and builds its SELECT from separate
 * select, where and order parts. A guard stops the operation by throwing, through the
 * DatasetPrompts functions or as DatabaseReadError when the related-data query fails. The
 * permission flag comes first; an edit then tests the posted field before related data, while a
 * delete tests them the other way round and asks for confirmation last. The inherited before-event
 * handler runs after the guards have passed.
 */
#include "foundation/datasets/Tx60ADODataSet.h"

#include <cctype>

#include "foundation/datasets/DatasetPrompts.h"
#include "foundation/datasets/Tx60SqlBuilder.h"
#include "platform/db/Connection.h"
#include "platform/db/ReadFailure.h"
#include "platform/db/DatasetSql.h"

namespace {

// The cast is needed because std::isspace is undefined for negative values, which bytes of UTF-8
// Arabic text are where char is signed.
bool blank(const std::string& s) {
  for (char c : s)
    if (!std::isspace(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

Tx60ADODataSet::Tx60ADODataSet(db::Connection* conn) : db::Dataset(conn) {}

void Tx60ADODataSet::BuildSQL() {
  std::string sql = Tx60BuildSelect(_SQLSelect, _SQLWhere, _SQLOrder);
  // An empty build leaves the current command text in place.
  if (!sql.empty()) setCommandText(sql);
}

double Tx60ADODataSet::CalcFieldSum(const std::string& FieldName) const { return Tx60FieldSum(*this, FieldName); }

std::string Tx60ADODataSet::ownerDotName() const { return OwnerName + "." + Name; }

void Tx60ADODataSet::checkPosted() {
  if (blank(_PostedField)) return;
  if (!FieldByName(_PostedField).AsBoolean()) return;
  // The built-in texts serve only when both custom ones are blank, so set both or neither.
  if (blank(_PostedMsg_a) && blank(_PostedMsg_e))
    DatasetErrorAndAbort("لايمكن إلغاء أو تعديل بيانات السجل الحالي لأنه مرحل.",
                         "Can't edit or delete record because it is posted.", OwnerRightToLeft);
  DatasetErrorAndAbort(_PostedMsg_a, _PostedMsg_e, OwnerRightToLeft);
}

bool Tx60ADODataSet::CheckRelatedData() {
  if (_CheckMode == cm_None) return true;
  if (blank(_CheckSQL)) {
    DatasetShowError(ownerDotName() + ".CheckSQL : not specified !.");
    return false;
  }
  if (blank(_CheckFields)) {
    DatasetShowError(ownerDotName() + ".CheckFields : not specified !.");
    return false;
  }
  std::vector<std::string> names = db::SplitFieldNames(_CheckFields);
  if (names.empty()) {
    DatasetShowError(ownerDotName() + ".CheckFields : incorrect fields.");
    return false;
  }
  // The record's values are bound, never pasted into the statement, so a quote in a
  // text value cannot change it.
  std::string criteria;
  db::Params params;
  for (const std::string& name : names) {
    db::Field& f = FieldByName(name);
    if (f.DataType() == db::FieldType::Blob) {
      DatasetShowError(_CheckTable + "." + f.Name() + " : unhandled field data type.");
      return false;
    }
    if (f.IsNull()) return false;
    if (!criteria.empty()) criteria += " And ";
    criteria += "(" + name + " = ?)";
    params.push_back(f.AsValue());
  }
  // Keeps the part before the first dot; a name without a dot is kept whole, since substr takes
  // npos as no limit.
  std::string table = _CheckTable.substr(0, _CheckTable.find('.'));
  // Counts the current record's own row, and only if _CheckSQL finds something; that subquery can
  // refer to the row's columns. For fields Id and Line the criteria read "(Id = ?) And (Line =
  // ?)", with the values bound in that order.
  std::string sql = "SELECT COUNT(*) FROM " + table + " WHERE " + criteria + " And Exists (" + _CheckSQL + ")";
  db::Connection* conn = connection();
  if (!conn) {
    DatasetShowError(ownerDotName() + ".CheckSQL : no connection.");
    return false;
  }
  db::QueryResult r = conn->query(sql, params);
  // A check that cannot run must not let the change through: the failed read ends it.
  if (!r.ok) throw db::DatabaseReadError(r.error, sql);
  if (r.scalar().AsInteger() > 0)
    DatasetErrorAndAbort("لايمكن إلغاء أو تعديل بيانات السجل الحالي لوجود بيانات أخرى مرتبطة به.",
                         "Can't edit or delete current record because there is related data exists.",
                         OwnerRightToLeft);
  return true;
}

void Tx60ADODataSet::DoBeforeInsert() {
  if (!_AllowAdd) DatasetAbortSilently();
  db::Dataset::DoBeforeInsert();
}

void Tx60ADODataSet::DoBeforeEdit() {
  if (!_AllowEdit) DatasetAbortSilently();
  checkPosted();
  if (_CheckMode == cm_Edit || _CheckMode == cm_All) {
    if (!CheckRelatedData()) return;  // the edit goes on without the before-edit event
  }
  db::Dataset::DoBeforeEdit();
}

void Tx60ADODataSet::DoBeforeDelete() {
  if (!_AllowDel) DatasetAbortSilently();
  if (_CheckMode == cm_Delete || _CheckMode == cm_All) {
    if (!CheckRelatedData()) return;  // the delete goes on: no further guard, no event
  }
  checkPosted();
  if (_ConfirmDel) {
    std::string text;
    if (OwnerRightToLeft) {
      text = "سيتم إلغاء بيانات السجل الحالي: ";
      if (!blank(_ConfirmFieldA)) text += FieldByName(_ConfirmFieldA).DisplayText();
    } else {
      text = "Current record will be deleted: ";
      if (!blank(_ConfirmFieldE)) text += FieldByName(_ConfirmFieldE).DisplayText();
    }
    // Without an installed confirm hook DatasetConfirm answers false, so the delete is aborted.
    if (!DatasetConfirm(text)) DatasetAbortSilently();
  }
  db::Dataset::DoBeforeDelete();
}
