/*
 * Links the row chosen in a combo with the key behind it, by two separate routes. One reads the
 * numbers listed in the combo's hint, the other the text before the colon in each item. The hint
 * is parsed afresh on each call and nothing is kept between calls, so hint and items must be in
 * the same order whenever these functions run.
 */
#include "frame/dialogs/ComboKeys.h"

#include <optional>
#include <vector>

#include "frame/data/ComboFillers.h"
#include "platform/ui/controls/ComboBox.h"

namespace {

std::optional<int> toInt(const std::string& s) {
  try {
    std::size_t used = 0;
    const int v = std::stoi(s, &used);
    // stoi stops at the first character that is no digit, so "12a" would pass as 12 without this
    // check.
    if (used != s.size()) return std::nullopt;
    return v;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The hint's key list as numbers; entries that are no number read as nullopt.
std::vector<std::optional<int>> keyList(const ui::ComboBox& Combo) {
  std::string list = ComboHintKeys(Combo.Hint.en);
  if (list.empty()) list = ComboHintKeys(Combo.Hint.ar);
  std::vector<std::optional<int>> keys;
  if (list.empty()) return keys;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = list.find(',', start);
    // An empty piece still takes its place in the list, so the entries after it keep matching
    // their items.
    keys.push_back(toInt(list.substr(start, comma == std::string::npos ? std::string::npos : comma - start)));
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return keys;
}

std::string beforeColon(const std::string& s) { return s.substr(0, s.find(':')); }

}  // namespace

void StripLeadingChars(const std::string& Text, const std::string& Chars, std::string& Result) {
  std::size_t i = 0;
  // With Chars ",", the text ",5,6" starts at 1 and ends at 2, which gives "5".
  if (!Text.empty() && Chars.find(Text[0]) != std::string::npos) i = 1;
  const std::size_t end = Text.find_first_of(Chars, i);
  Result = Text.substr(i, end == std::string::npos ? std::string::npos : end - i);
}

int ComboKeyIndex(const ui::ComboBox& Combo, int Key) {
  if (Key == -1) return -1;
  const auto keys = keyList(Combo);
  // Starts past the -1 entry: in "-1,10,20" key 20 is found at j = 2, so the answer is item 1.
  for (std::size_t j = 1; j < keys.size(); ++j)
    if (keys[j] && *keys[j] == Key) return static_cast<int>(j) - 1;
  return -1;
}

int ComboSelectedKey(const ui::ComboBox& Combo) {
  if (Combo.ItemIndex < 0) return -1;
  const auto keys = keyList(Combo);
  const std::size_t j = static_cast<std::size_t>(Combo.ItemIndex) + 1;
  if (j >= keys.size() || !keys[j]) return -1;
  return *keys[j];
}

int ComboIndexOfText(ui::ComboBox& Combo, const std::string& KeyText) {
  for (std::size_t i = 0; i < Combo.Items.size(); ++i) {
    if (beforeColon(Combo.Items[i].text) == KeyText) {
      Combo.ItemIndex = static_cast<int>(i);
      return static_cast<int>(i);
    }
  }
  return 0;
}

void ComboSelectedText(const ui::ComboBox& Combo, std::string& Text) {
  const bool chosen = Combo.ItemIndex >= 0 && Combo.ItemIndex < static_cast<int>(Combo.Items.size());
  std::string result = chosen ? beforeColon(Combo.Items[static_cast<std::size_t>(Combo.ItemIndex)].text) : "0";
  Text.swap(result);
}
