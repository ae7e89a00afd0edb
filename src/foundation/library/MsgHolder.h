#pragma once
// A numbered table of paired Arabic/English texts: each screen keeps its
// messages (and often its SQL statements) in one and asks for text number N.
// An unknown number or a bad index is a programming error: it is reported and
// the caller's operation is aborted (see LibraryDialogs.h).
#include <string>
#include <vector>

struct MsgHolderItemRec {
  int Item_id = 0;
  std::string Name_a;  // Arabic
  std::string Name_e;  // English
};

class Tx60MsgHolder {
 public:
  explicit Tx60MsgHolder(std::string name = {}, std::string ownerName = {});

  std::string Name;       // the holder's own name, used in error reports
  std::string OwnerName;  // the form or module holding it
  // Texts are written Base64-coded in files.
  bool Encrypt = false;
  // When set, IsArabic picks the language (the form setup sets both from the
  // session's language); otherwise the caller's language does.
  bool ISintraweb = false;
  bool IsArabic = false;
  static constexpr const char* About = "v7.2013-10-25";

  int Count() const { return static_cast<int>(items_.size()); }
  const std::vector<MsgHolderItemRec>& Items() const { return items_; }

  // The text in the current language.
  std::string GetItem(int id) const;
  std::string GetStrA(int id) const;
  std::string GetStrE(int id) const;
  // Position of the first item with that number, or -1.
  int GetIndex(int id) const;
  MsgHolderItemRec GetItemRec(int index) const;

  // Appends a new number; an existing one is replaced only when the user
  // confirms (default No).
  void Add(int id, const std::string& StrA, const std::string& StrE);
  void Replace(int index, const MsgHolderItemRec& R);
  // Removes the first item with that number; nothing when absent.
  void Delete(int id);
  void DeleteAt(int index);
  void Clear() { items_.clear(); }
  void Assign(const Tx60MsgHolder* source);

  // The holder's content as a form defines it: cleared, each item added in
  // turn (the first of two equal numbers stays), then sorted by number.
  void SetItems(const std::vector<MsgHolderItemRec>& items);

  // Text file: the count; per item its number, the Arabic text, a line
  // "{$END$}", the English text, a line "{$END$}". UTF-8; multi-line texts
  // keep their line breaks. Errors are shown; a missing file also aborts.
  // True when the whole file was read (resp. written).
  bool LoadFromFile(const std::string& Filename);
  bool SaveToFile(const std::string& Filename) const;

 private:
  int findOrAbort(int id, const char* routine, bool withOwner) const;
  void checkIndex(int index, const char* routine) const;
  std::vector<MsgHolderItemRec> items_;
};
