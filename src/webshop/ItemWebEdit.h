#pragma once
// An item's page in the shop: name, group, descriptions, its photos one at a time, the price
// of its own unit with or without its tax line, and "Add To Cart".
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Form.h"

namespace db {
class Dataset;
}
namespace ui {
class Label;
class Memo;
class Image;
}  // namespace ui

class TItemWebEdit : public ui::Form {
 public:
  TItemWebEdit();
  ~TItemWebEdit() override;

  // Opens the item (nothing shown when it is not there).
  void OpenItem(const std::string& Item_id);
  void btnCartClick();
  const std::string& ItemId() const { return itemId_; }

  std::unique_ptr<db::Dataset> Item;
  std::vector<std::string> Photos;  // the item's photo names, in order
  int PhotoIndex = 0;
  ui::Label *lblGroup = nullptr, *lblShortDesc = nullptr, *lblPrice = nullptr;
  ui::Memo* memoDescription = nullptr;
  ui::Image* Img = nullptr;

  // The folder of the items' photos.
  static std::string PhotosFolder();

 private:
  void showPhoto();
  std::string itemId_;
};

// Opens the item's page (the item pages of the start page and of the cart).
void ShowItemWebDetails(const std::string& Item_id);
