/*
 * Keeps numbered pairs of Arabic and English texts in one vector and carries them to and from a
 * line-based text file. Access by number scans for the first match, while access by position is
 * range-checked. Both checks count on LibraryShowErrorAndAbort not returning, since the element is
 * read straight after. SetItems and LoadFromFile feed their items through Add, so a repeated
 * number raises the same question in both. A file does not record whether it was coded, so Encrypt
 * must have the same value when loading as it had when saving.
 */
#include "foundation/library/MsgHolder.h"

#include "foundation/library/Language.h"
#include "foundation/library/LibraryDialogs.h"

#include <sodium.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// Counts as the marker only when it is a whole line. SaveToFile writes it and LoadFromFile
// compares with it, so files already written depend on this exact spelling.
constexpr std::string_view kEnd = "{$END$}";

std::string base64Encode(const std::string& text) {
  // The macro counts the terminating zero as well: 3 bytes give 4 characters plus 1, and an empty
  // text gives 1. This variant adds no line breaks, so a coded text always fits on one line.
  std::string out(sodium_base64_ENCODED_LEN(text.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.size() - 1);  // the terminating zero
  return out;
}

std::string base64Decode(const std::string& code) {
  // Base64 never decodes to more bytes than it has characters, so this buffer is large enough; it
  // is cut to the real length below.
  std::string out(code.size(), '\0');
  size_t length = 0;
  // With no ignore list and no end pointer, a stray character such as a space or a line break
  // makes the whole text invalid.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), code.data(), code.size(), nullptr,
                        &length, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0)
    throw std::runtime_error(BiDiText("نص Base64 غير صالح.", "Invalid Base64 text."));
  out.resize(length);
  return out;
}

bool readInt(std::string_view line, int& value) {
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  // from_chars takes no plus sign and reports a number too large for int, so "+5" and
  // "99999999999" are both refused, while "12 items" gives 12.
  auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
  if (ec != std::errc()) return false;
  // The rest of the line after the number is skipped.
  return true;
}

std::string itemNotFound(const std::string& where, int id) {
  return where + "\r\n" +
         BiDiText("رقم العنصر (" + std::to_string(id) + ") غير موجود.", "Item ID (" + std::to_string(id) + ") not found.");
}

}  // namespace

Tx60MsgHolder::Tx60MsgHolder(std::string name, std::string ownerName)
    : Name(std::move(name)), OwnerName(std::move(ownerName)) {}

int Tx60MsgHolder::GetIndex(int id) const {
  // A plain scan, because the order by number holds only right after SetItems: Add appends at the
  // end and Replace may bring in another number.
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].Item_id == id) return static_cast<int>(i);
  return -1;
}

int Tx60MsgHolder::findOrAbort(int id, const char* routine, bool withOwner) const {
  int index = GetIndex(id);
  if (index < 0) {
    // With the owner the place reads like "Main.Msg.GetStrA", without it like "Msg.GetItem".
    std::string where = (withOwner ? OwnerName + "." : std::string()) + Name + routine;
    LibraryShowErrorAndAbort(itemNotFound(where, id));
  }
  return index;
}

std::string Tx60MsgHolder::GetItem(int id) const {
  const auto& item = items_[static_cast<size_t>(findOrAbort(id, ".GetItem", false))];
  bool arabic = ISintraweb ? IsArabic : LibraryIsRTL();
  return arabic ? item.Name_a : item.Name_e;
}

std::string Tx60MsgHolder::GetStrA(int id) const {
  return items_[static_cast<size_t>(findOrAbort(id, ".GetStrA", true))].Name_a;
}

std::string Tx60MsgHolder::GetStrE(int id) const {
  return items_[static_cast<size_t>(findOrAbort(id, ".GetStrE", true))].Name_e;
}

void Tx60MsgHolder::checkIndex(int index, const char* routine) const {
  // On an empty table this refuses every index, 0 included.
  if (index < 0 || index >= Count())
    LibraryShowErrorAndAbort(Name + routine + "\r\n" +
                             BiDiText("الفهرس (" + std::to_string(index) + ") خارج النطاق.",
                                      "Index (" + std::to_string(index) + ") out of range."));
}

MsgHolderItemRec Tx60MsgHolder::GetItemRec(int index) const {
  checkIndex(index, ".GetItemRec");
  return items_[static_cast<size_t>(index)];
}

void Tx60MsgHolder::Add(int id, const std::string& StrA, const std::string& StrE) {
  int index = GetIndex(id);
  if (index < 0) {
    items_.push_back({id, StrA, StrE});
    return;
  }
  std::string n = std::to_string(id);
  // A refusal leaves the old texts in place and the caller is not told. On consent only the texts
  // change, so the item keeps its position.
  if (LibraryConfirm(BiDiText("العنصر رقم " + n + " موجود مسبقاً. هل تريد استبداله ؟",
                              "Item number " + n + " already exists. Do you want to replace ?"),
                     false)) {
    items_[static_cast<size_t>(index)].Name_a = StrA;
    items_[static_cast<size_t>(index)].Name_e = StrE;
  }
}

void Tx60MsgHolder::Replace(int index, const MsgHolderItemRec& R) {
  checkIndex(index, ".Replace");
  // The whole record is overwritten, its number included.
  items_[static_cast<size_t>(index)] = R;
}

void Tx60MsgHolder::Delete(int id) {
  int index = GetIndex(id);
  if (index >= 0) items_.erase(items_.begin() + index);
}

void Tx60MsgHolder::DeleteAt(int index) {
  checkIndex(index, ".DeleteAt");
  items_.erase(items_.begin() + index);
}

void Tx60MsgHolder::Assign(const Tx60MsgHolder* source) {
  // A null source leaves the table as it is instead of emptying it. Only the items are copied; the
  // names, Encrypt and the language settings stay those of this holder.
  if (!source || source == this) return;
  items_ = source->items_;
}

void Tx60MsgHolder::SetItems(const std::vector<MsgHolderItemRec>& items) {
  items_.clear();
  for (const auto& item : items) Add(item.Item_id, item.Name_a, item.Name_e);
  // Sorting moves items, so a position obtained before this call may now belong to another number.
  std::stable_sort(items_.begin(), items_.end(),
                   [](const MsgHolderItemRec& a, const MsgHolderItemRec& b) { return a.Item_id < b.Item_id; });
}

bool Tx60MsgHolder::SaveToFile(const std::string& Filename) const {
  try {
    // The content is built completely before the file is opened, so a text refused below leaves an
    // existing file untouched.
    std::string data;
    if (!items_.empty()) {
      data = std::to_string(items_.size()) + "\n";
      for (const auto& item : items_) {
        std::string a = Encrypt ? base64Encode(item.Name_a) : item.Name_a;
        std::string e = Encrypt ? base64Encode(item.Name_e) : item.Name_e;
        // A text line equal to the end marker would end the text early when read back.
        for (const std::string* text : {&a, &e}) {
          // The added line breaks let one search also find a marker on the first or last line:
          // "a\n{$END$}" is searched as "\na\n{$END$}\n". Coded texts cannot match, as Base64 has
          // no braces.
          std::string wrapped = "\n" + *text + "\n";
          if (wrapped.find("\n" + std::string(kEnd) + "\n") != std::string::npos ||
              wrapped.find("\n" + std::string(kEnd) + "\r\n") != std::string::npos)
            throw std::runtime_error(BiDiText("النص رقم " + std::to_string(item.Item_id) + " يحتوي على سطر {$END$}.",
                                              "Text " + std::to_string(item.Item_id) + " holds a line {$END$}."));
        }
        data += std::to_string(item.Item_id) + "\n" + a + "\n" + std::string(kEnd) + "\n" + e + "\n" +
                std::string(kEnd) + "\n";
      }
    }
    std::ofstream out(Filename, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error(BiDiText("تعذر إنشاء الملف.", "Cannot create the file."));
    out << data;
    // Closing flushes what is still buffered, so a full disk may show only in the stream's state
    // after it.
    out.close();
    if (!out) throw std::runtime_error(BiDiText("تعذرت الكتابة في الملف.", "Cannot write the file."));
    return true;
  } catch (const std::exception& ex) {
    LibraryShowError(Name + ".SaveToFile\r\n" + ex.what());
    return false;
  }
}

bool Tx60MsgHolder::LoadFromFile(const std::string& Filename) {
  std::ifstream in(Filename, std::ios::binary);
  if (!in) LibraryShowErrorAndAbort(Name + ".LoadFromFile\r\n" + BiDiText("الملف غير موجود.", "File not found."));
  // The missing-file check comes first, so that case keeps the old items. An error from here on
  // leaves the table with the items added before it.
  items_.clear();
  try {
    std::stringstream buffer;
    buffer << in.rdbuf();
    std::string data = buffer.str();
    if (data.empty()) return true;  // an empty table writes an empty file
    // Lines end as the count's line ends, so a file written with CR LF reads
    // back exactly as one written with LF.
    size_t firstBreak = data.find('\n');
    std::string eol = (firstBreak != std::string::npos && firstBreak > 0 && data[firstBreak - 1] == '\r') ? "\r\n" : "\n";
    // These views point into data, which must stay unchanged while they are in use.
    std::vector<std::string_view> lines;
    std::string_view rest(data);
    while (!rest.empty()) {
      size_t end = rest.find(eol);
      // A last line without a line end still counts, and a line end closing the file adds no empty
      // line.
      if (end == std::string_view::npos) {
        lines.push_back(rest);
        break;
      }
      lines.push_back(rest.substr(0, end));
      rest.remove_prefix(end + eol.size());
    }
    auto truncated = [] { return std::runtime_error(BiDiText("نهاية غير متوقعة للملف.", "Unexpected end of file.")); };
    size_t next = 0;
    int count = 0;
    if (!readInt(lines[next++], count)) throw std::runtime_error(BiDiText("عدد العناصر غير صحيح.", "Invalid item count."));
    // Reads on from the shared position next, so the calls must follow the file's order: Arabic,
    // then English.
    auto readText = [&]() {
      std::string text;
      bool first = true;
      for (;;) {
        if (next >= lines.size()) throw truncated();
        std::string_view line = lines[next++];
        if (line == kEnd) return text;
        // The flag is needed because the text may still be empty after its first line: an empty
        // line followed by "b" must give a line break and "b".
        if (!first) text += eol;
        text.append(line);
        first = false;
      }
    };
    // Lines after the last counted item are ignored, and a count of zero or less reads no items
    // and still succeeds.
    for (int i = 0; i < count; ++i) {
      if (next >= lines.size()) throw truncated();
      int id = 0;
      if (!readInt(lines[next++], id)) throw std::runtime_error(BiDiText("رقم العنصر غير صحيح.", "Invalid item number."));
      std::string a = readText();
      std::string e = readText();
      if (Encrypt) {
        a = base64Decode(a);
        e = base64Decode(e);
      }
      Add(id, a, e);
    }
    return true;
  } catch (const std::exception& ex) {
    LibraryShowError(Name + ".LoadFromFile\r\n" + ex.what());
    return false;
  }
}
