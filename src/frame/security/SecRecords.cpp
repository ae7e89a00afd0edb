/*
 * Converts users and their rights between bit masks, records and "|"-separated texts, and answers
 * permission questions for the session's user. The encoders and decoders mirror each other, so a
 * change in field order or bit value has to be made on both sides. Decoding fills local objects
 * first and replaces the caller's at the end. HasPermission reads the rights list kept in the
 * session's user record.
 */
#include "frame/security/SecRecords.h"

#include <algorithm>

#include "foundation/library/StringRoutines.h"
#include "foundation/session/UniMainModule.h"
#include "frame/security/Registries.h"

namespace {

constexpr std::string_view kSep = "|";

const char* BoolText(bool b) { return b ? "TRUE" : "FALSE"; }

// The platform's string-to-Boolean: "0" false, any other whole number true, "true" and
// "false" in any case. Anything else is not a flag.
bool ParseFlag(const std::string& text, bool& value) {
  // On a false return value is left untouched, so the caller must test the result first.
  if (text.empty()) return false;
  std::string upper;
  for (char c : text) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  // The comma expression stores the flag and then returns true for "recognised".
  if (upper == "TRUE") return value = true, true;
  if (upper == "FALSE") return value = false, true;
  // Skips one sign; a sign with no digit after it is refused on the next line.
  std::size_t i = (text[0] == '-' || text[0] == '+') ? 1 : 0;
  if (i >= text.size()) return false;
  for (std::size_t k = i; k < text.size(); ++k)
    if (text[k] < '0' || text[k] > '9') return false;
  // "-1", the customer mark EncodeUserInfo writes, contains a 1 and gives true; "0", "-0" and "00"
  // give false.
  value = text.find_first_not_of("+-0") != std::string::npos;  // any digit but 0
  return true;
}

}  // namespace

void DecodePrivilegeFlags(int Flags, TzSecUserInfo& UserInfo) {
  // Each right has its own bit, so 5 (1 + 4) sets CanAddGroup and CanAddUser and clears the other
  // four. Higher bits are ignored.
  auto& p = UserInfo.secUser;
  p.CanAddGroup = Flags & 1;
  p.CanDelGroup = Flags & 2;
  p.CanAddUser = Flags & 4;
  p.CanDelUser = Flags & 8;
  p.CanEditPerm = Flags & 16;
  p.CanViewUserLog = Flags & 32;
}

void EncodePrivilegeFlags(const TzSecUserInfo& UserInfo, int& Flags) { Flags = EncodePrivilegeFlags(UserInfo); }

int EncodePrivilegeFlags(const TzSecUserInfo& UserInfo) {
  const auto& p = UserInfo.secUser;
  // Adding equals combining bits here, because each value is a different power of two. Bits beyond
  // these six are not carried over from an earlier mask.
  return (p.CanAddGroup ? 1 : 0) + (p.CanDelGroup ? 2 : 0) + (p.CanAddUser ? 4 : 0) + (p.CanDelUser ? 8 : 0) +
         (p.CanEditPerm ? 16 : 0) + (p.CanViewUserLog ? 32 : 0);
}

void DecodeScreenFlags(int Flags, TzSecUsersFormPreviliges& Right) {
  // Any non-zero result converts to true, so the constants need not be 1.
  Right.CanOperate = Flags & kRightOpen;
  Right.CanAdd = Flags & kRightAdd;
  Right.CanEdit = Flags & kRightEdit;
  Right.CanDel = Flags & kRightDelete;
}

int EncodeScreenFlags(const TzSecUsersFormPreviliges& Right) {
  return (Right.CanOperate ? kRightOpen : 0) + (Right.CanAdd ? kRightAdd : 0) + (Right.CanEdit ? kRightEdit : 0) +
         (Right.CanDel ? kRightDelete : 0);
}

void EncodeUserInfo(const TzSecUserInfo& UserInfo, const TzSecUsersFormPreviligesList& Rights, int HighIndex,
                    std::string& PermText, std::string& UserText) {
  const auto& p = UserInfo.secUser;
  // The order of these fields is the order DecodeUserInfo takes them out in. User_name goes in as
  // it stands, so a "|" in it would shift the fields that follow.
  UserText = std::string(UserInfo.ISCustomer ? "-1" : "0") + "|" + std::to_string(UserInfo.User_ID) + "|" +
             UserInfo.User_name + "|" + std::to_string(UserInfo.Parent_ID) + "|" + BoolText(p.CanAddGroup) + "|" +
             BoolText(p.CanDelGroup) + "|" + BoolText(p.CanAddUser) + "|" + BoolText(p.CanDelUser) + "|" +
             BoolText(p.CanEditPerm) + "|" + BoolText(p.CanViewUserLog);
  // Just a customer's text has this eleventh field.
  if (UserInfo.ISCustomer) UserText += "|" + std::to_string(UserInfo.Favourite_Store_id);

  PermText.clear();
  // Limits HighIndex to the list: with 3 entries, 10 becomes 2. The size is cast to int first, so
  // an empty list gives -1 and the loop does not run.
  const int last = std::min<int>(HighIndex, static_cast<int>(Rights.size()) - 1);
  for (int i = 0; i <= last; ++i) {
    const auto& r = Rights[static_cast<std::size_t>(i)];
    // The separator goes before each entry but the first, so the text does not end in "|".
    if (i > 0) PermText += "|";
    PermText += r.ScreenKey + "|" + BoolText(r.CanOperate) + "|" + BoolText(r.CanAdd) + "|" +
                BoolText(r.CanEdit) + "|" + BoolText(r.CanDel);
  }
}

TzSecUsersFormPreviligesList DecodePermText(const std::string& PermText) {
  TzSecUsersFormPreviligesList rights;
  std::string rest = PermText;
  // A text ending in "|" leaves a lone "|": that is the end, not one more entry.
  while (!rest.empty() && rest != "|") {
    // One entry takes five tokens, each call removing its token from the front of rest.
    // "K|TRUE|TRUE|FALSE|FALSE" gives one entry for K with open and add.
    TzSecUsersFormPreviliges r;
    r.ScreenKey = ExtractToken(rest, kSep);
    r.CanOperate = ExtractTokenBool(rest, kSep);
    r.CanAdd = ExtractTokenBool(rest, kSep);
    r.CanEdit = ExtractTokenBool(rest, kSep);
    r.CanDel = ExtractTokenBool(rest, kSep);
    rights.push_back(std::move(r));
  }
  return rights;
}

bool DecodeUserInfo(const std::string& UserText, const std::string& PermText, TzSecUserInfo& UserInfo,
                    TzSecUsersFormPreviligesList& Rights) {
  // Rights may be UserInfo's own list: fill a local one and move it in at the end.
  TzSecUserInfo info;
  TzSecUsersFormPreviligesList rights;
  std::string rest = UserText;
  bool customer = false;
  // The first field decides whether the text is a user at all; nothing has been written to the
  // caller's objects before this test.
  if (!ParseFlag(ExtractToken(rest, kSep), customer)) {
    UserInfo.Clear();
    Rights.clear();
    return false;
  }
  info.ISCustomer = customer;
  info.User_ID = static_cast<int>(ExtractTokenInt(rest, kSep));
  info.User_name = ExtractToken(rest, kSep);
  info.Parent_ID = static_cast<int>(ExtractTokenInt(rest, kSep));
  auto& p = info.secUser;
  p.CanAddGroup = ExtractTokenBool(rest, kSep);
  p.CanDelGroup = ExtractTokenBool(rest, kSep);
  p.CanAddUser = ExtractTokenBool(rest, kSep);
  p.CanDelUser = ExtractTokenBool(rest, kSep);
  p.CanEditPerm = ExtractTokenBool(rest, kSep);
  p.CanViewUserLog = ExtractTokenBool(rest, kSep);
  // EncodeUserInfo writes this field for customers only; in a staff text rest is already used up
  // here.
  info.Favourite_Store_id = static_cast<int>(ExtractTokenInt(rest, kSep));

  if (!PermText.empty()) {
    rights = DecodePermText(PermText);
    for (auto& r : rights) {
      // The text carries no titles. Both fields receive the title in the language of the session
      // that decodes, so they do not hold an Arabic and an English one.
      r.ScreenNameA = GetScreenName(r.ScreenKey);
      r.ScreenNameE = r.ScreenNameA;
    }
  } else {
    // No list was given, so each registered screen is entered with all four rights.
    for (const auto& s : ScreenList())
      rights.push_back({s.Key, s.ScreenNameA, s.ScreenNameE, true, true, true, true});
  }
  // The order of these two moves matters: when Rights is UserInfo's own list, this assignment
  // overwrites it, and the next line puts the decoded entries in.
  UserInfo = std::move(info);
  Rights = std::move(rights);
  return true;
}

TzSecUserInfo* SessionUser() {
  TUniMainModule* m = UniMainModule();
  // The module keeps ownership, so the pointer is for immediate use and not for storing.
  return m ? m->UserInfo.get() : nullptr;
}

int SessionUserId() {
  const TzSecUserInfo* u = SessionUser();
  return u ? u->User_ID : 0;
}

bool HasPermission(const std::string& ScreenKey, const std::string& Operation) {
  const TzSecUserInfo* u = SessionUser();
  if (!u) return true;
  // A web customer holds no staff right, whatever the screen.
  if (u->ISCustomer) return false;
  for (const auto& r : u->UserRights) {
    // The first entry with this key settles the answer, since each path after this line returns;
    // later duplicates have no effect.
    if (r.ScreenKey != ScreenKey) continue;
    std::string op;
    for (char c : Operation) op += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    if (op == "OPEN") return r.CanOperate;
    if (op == "ADD") return r.CanAdd;
    if (op == "EDIT") return r.CanEdit;
    if (op == "DELETE") return r.CanDel;
    return false;
  }
  return true;
}
