#pragma once
// Requerying and repositioning the datasets of a screen after a save. Each swallows every
// error and leaves the dataset where the error left it. Key values must match exactly
// (case-sensitive). A null dataset is left alone.
#include <memory>
#include <string>
#include <vector>

#include "foundation/datasets/Tx60ADODataSet.h"
#include "platform/db/Dataset.h"

// Locate(KeyFields, KeyValue); SQL and Name take no part.
void LocateSafe(db::Dataset* DataSet, const std::string& KeyFields, const db::Value& KeyValue,
                const std::string& SQL = {}, const std::string& Name = {});
void LocateSafe(db::Dataset* DataSet, const std::string& KeyFields, const std::vector<db::Value>& KeyValues,
                const std::string& SQL = {}, const std::string& Name = {});
// Requery, then Locate.
void RequeryLocate(db::Dataset* DataSet, const std::string& KeyFields, const db::Value& KeyValue);
void RequeryLocateX60(Tx60ADODataSet* DataSet, const std::string& KeyFields, const db::Value& KeyValue);
// With RequeryMaster: the master is requeried and put on MasterKeyValue. Then the detail is
// requeried and put on DetailKeyValue, and RequeryMaster becomes false (not after an error).
void RequeryLocate2(db::Dataset* Master, db::Dataset* Detail, const std::string& MasterKeyFields,
                    bool& RequeryMaster, const db::Value& DetailKeyValue, const std::string& DetailKeyFields,
                    const db::Value& MasterKeyValue);
// Refresh, then Locate(KeyFields, [Value1, Value2]).
void RefreshLocate2(db::Dataset* DataSet, const std::string& KeyFields, const db::Value& Value1,
                    const db::Value& Value2);
// OpenDataSet with SQL, then Locate(KeyFields, [Value1, Value2]).
void ReopenLocate(std::unique_ptr<Tx60ADODataSet>& DataSet, const std::string& KeyFields, const db::Value& Value1,
                  const std::string& SQL, const std::string& Name, const db::Value& Value2);
// Locate("Trans_id", Trans_id); the other arguments take no part.
bool LocateTransId(int Trans_id, int Unused, db::Dataset* DataSet, const std::string& UnusedText = {});
