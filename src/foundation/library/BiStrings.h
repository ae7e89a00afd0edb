#pragma once
// The older, smaller family of bilingual lists: TxBiStrings (an id-keyed
// Arabic/English list kept sorted by id), Tx11BiDiStrings (a component
// holding one) and Tx11Strings (a component holding plain lines).
#include <string>
#include <vector>

struct TxBilingualItem {
  int ID = 0;
  std::string StrArabic;
  std::string StrEnglish;
};

// What Add does when the id is already in the list.
enum TxBiStrReplaceActions { RaNothing, RaAbort, RaError, RaConfirm, RaNewID };

class TxBiStrings {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const std::vector<TxBilingualItem>& Items() const { return items_; }

  // A new id is added. An existing id: RaNothing overwrites it; RaAbort keeps
  // the list; RaError reports and aborts; RaConfirm overwrites after a Yes
  // (default No); RaNewID keeps the existing item and adds the new texts
  // under the number one above the greatest. The list stays sorted by id.
  void Add(int PID, const std::string& PStrArabic, const std::string& PStrEnglish,
           TxBiStrReplaceActions PAction = RaNothing);
  void Delete(int PID);
  void Clear() { items_.clear(); }
  void Assign(const TxBiStrings& Source);
  TxBilingualItem GetBilingualItem(int PItemIndex) const;
  // The text in the caller's language.
  std::string GetItem(int PID) const;
  // The list as a form defines it: each item added with RaAbort, so the
  // first of two equal ids stays.
  void SetItems(const std::vector<TxBilingualItem>& items);

 private:
  int indexOf(int id) const;
  std::vector<TxBilingualItem> items_;
};

class Tx11BiDiStrings {
 public:
  explicit Tx11BiDiStrings(std::string name = {}) : Name(std::move(name)) {}
  std::string Name;
  TxBiStrings BiStrings;
  std::string GetBiMsg(int PID) const { return BiStrings.GetItem(PID); }
};

class Tx11Strings {
 public:
  explicit Tx11Strings(std::string name = {}) : Name(std::move(name)) {}
  std::string Name;
  std::vector<std::string> Strings;
  // Line Index; an index outside the list is reported and aborts.
  std::string GetString(int Index) const;
};
