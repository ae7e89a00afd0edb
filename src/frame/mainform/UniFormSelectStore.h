#pragma once
// The store picker: lists stores (restricted by the caller's condition) and hands back the
// chosen one. OK, Enter or a double click choose the current row (modal result 1); Cancel
// or Escape close with 2. An empty list says "No records." and closes at once.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/db/Value.h"
#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class DBGrid;
}

struct TSelectedStore {
  int SelStore_id = 0;
  std::string SelStore_name;
  std::string SelStore_nameE;
};

class TUniFormSelectStore : public ui::Form {
 public:
  TUniFormSelectStore();
  ~TUniFormSelectStore() override;

  // Loads "Select * From Stores" restricted by Where (no "Where" keyword; "" = all
  // stores) with its bound values. False when there is no connection or the query failed.
  bool LoadStores(const std::string& Where, const std::vector<db::Value>& Params);
  int StoreCount() const;

  int SelStore_id = 0;
  std::string SelStore_name;
  std::string SelStore_nameE;

 private:
  void choose();
  std::unique_ptr<db::Dataset> stores_;
  ui::DBGrid* grid_ = nullptr;
};

// Opens the session's picker on the stores matching Where and shows it modally; Callback
// receives the modal result and the chosen store (empty unless the result is 1).
void ShowSelectStore(std::function<void(int, const TSelectedStore&)> Callback, const std::string& Where,
                     const std::vector<db::Value>& Params = {});

// Another store picker may take the place of this one (the master-data store picker, with
// its Find and Sort and its own right): ShowSelectStore then hands the call to it.
using TSelectStoreHook = std::function<void(std::function<void(int, const TSelectedStore&)> Callback,
                                            const std::string& Where, const std::vector<db::Value>& Params)>;
void SetSelectStoreHook(TSelectStoreHook hook);
