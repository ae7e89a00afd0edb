/*
 * Puts datasets back on a given record, where asked after reading their rows again. The new read
 * comes first so that the search runs over the current rows. An error ends the sequence at the
 * step that raised it, so a failed read also skips the search. LocateTransId alone returns a
 * value.
 */
#include "frame/data/Relocate.h"

#include <exception>

#include "frame/data/DataSetOpeners.h"

void LocateSafe(db::Dataset* DataSet, const std::string& KeyFields, const db::Value& KeyValue, const std::string&,
                const std::string&) {
  if (!DataSet) return;
  try {
    DataSet->Locate(KeyFields, KeyValue);
  } catch (...) {
  }
}

void LocateSafe(db::Dataset* DataSet, const std::string& KeyFields, const std::vector<db::Value>& KeyValues,
                const std::string&, const std::string&) {
  if (!DataSet) return;
  try {
    DataSet->Locate(KeyFields, KeyValues);
  } catch (...) {
  }
}

void RequeryLocate(db::Dataset* DataSet, const std::string& KeyFields, const db::Value& KeyValue) {
  if (!DataSet) return;
  try {
    DataSet->Requery();
    DataSet->Locate(KeyFields, KeyValue);
  } catch (...) {
  }
}

void RequeryLocateX60(Tx60ADODataSet* DataSet, const std::string& KeyFields, const db::Value& KeyValue) {
  RequeryLocate(DataSet, KeyFields, KeyValue);
}

void RequeryLocate2(db::Dataset* Master, db::Dataset* Detail, const std::string& MasterKeyFields,
                    bool& RequeryMaster, const db::Value& DetailKeyValue, const std::string& DetailKeyFields,
                    const db::Value& MasterKeyValue) {
  try {
    // Master and detail share one try block: an error on the master leaves the detail untouched
    // and RequeryMaster still true, so the next call with the same flag requeries the master
    // again.
    if (RequeryMaster && Master) {
      Master->Requery();
      Master->Locate(MasterKeyFields, MasterKeyValue);
    }
    if (Detail) {
      Detail->Requery();
      Detail->Locate(DetailKeyFields, DetailKeyValue);
    }
    RequeryMaster = false;
  } catch (...) {
  }
}

void RefreshLocate2(db::Dataset* DataSet, const std::string& KeyFields, const db::Value& Value1,
                    const db::Value& Value2) {
  if (!DataSet) return;
  try {
    DataSet->Refresh();
    // KeyFields has to name two fields, in the order of Value1 and Value2.
    DataSet->Locate(KeyFields, std::vector<db::Value>{Value1, Value2});
  } catch (...) {
  }
}

void ReopenLocate(std::unique_ptr<Tx60ADODataSet>& DataSet, const std::string& KeyFields, const db::Value& Value1,
                  const std::string& SQL, const std::string& Name, const db::Value& Value2) {
  try {
    OpenDataSet(nullptr, DataSet, Name, false, {}, SQL);
    // A failed open leaves DataSet empty, hence the test. With the connection closed an existing
    // dataset stays as it was, and the search runs on its old rows.
    if (DataSet) DataSet->Locate(KeyFields, std::vector<db::Value>{Value1, Value2});
  } catch (...) {
  }
}

bool LocateTransId(int Trans_id, int, db::Dataset* DataSet, const std::string&) {
  if (!DataSet) return false;
  try {
    return DataSet->Locate("Trans_id", db::Value(Trans_id));
  } catch (...) {
    return false;
  }
}
