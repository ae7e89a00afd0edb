// The criteria builders that read their values from dataset fields.
#include "frame/routines/Criteria.h"
#include "platform/db/Field.h"

// The field values are written into the text at once, so later changes to the fields do not alter
// Criteria. Each value must fit an int, because it is narrowed here.
std::string& StoreTransCriteriaF(const db::Field& Store_id, const db::Field& Trans_type,
                                 const db::Field& Trans_id, std::string& Criteria) {
  return StoreTransCriteria(static_cast<int>(Store_id.AsInteger()), static_cast<int>(Trans_type.AsInteger()),
                            static_cast<int>(Trans_id.AsInteger()), Criteria);
}

std::string& TransIdCriteriaF(const db::Field& Trans_id, std::string& Criteria) {
  return TransIdCriteria(static_cast<int>(Trans_id.AsInteger()), Criteria);
}

// The field's text is quoted by ItemCriteria, so it must be passed on unquoted.
std::string& ItemCriteriaF(const db::Field& Item_id, const std::string& Prefix, std::string& Criteria) {
  return ItemCriteria(Item_id.AsString(), Prefix, Criteria);
}
