#pragma once
// Users and their rights: the six administration rights of a user (bits of
// secUsers.Features), the rights on one screen (bits of secUsersList.Features), the
// logged-in user of a session, and the two texts a user and a rights list travel in.
//
// UserText: ISCustomer ("-1"/"0") | User_ID | User_name | Parent_ID | six rights as
// "TRUE"/"FALSE" [ | Favourite_Store_id, web customers only ].
// PermText: for each screen, key | Open | Add | Edit | Delete, all joined by "|".
// Neither text escapes "|": user names with "|" are refused where they are typed.
#include <string>

#include "foundation/session/SecUserInfo.h"

void DecodePrivilegeFlags(int Flags, TzSecUserInfo& UserInfo);
void EncodePrivilegeFlags(const TzSecUserInfo& UserInfo, int& Flags);
int EncodePrivilegeFlags(const TzSecUserInfo& UserInfo);
// The four screen rights from the bits of secUsersList.Features, and back.
void DecodeScreenFlags(int Flags, TzSecUsersFormPreviliges& Right);
int EncodeScreenFlags(const TzSecUsersFormPreviliges& Right);

// Builds both texts from UserInfo and Rights[0..HighIndex] (HighIndex -1: no rights).
void EncodeUserInfo(const TzSecUserInfo& UserInfo, const TzSecUsersFormPreviligesList& Rights, int HighIndex,
                    std::string& PermText, std::string& UserText);
// Parses both texts. An empty PermText gives every registered screen with all four
// rights; otherwise the listed screens, titled in the session's language. False, with
// UserInfo cleared and Rights empty, when the first field of UserText is not a flag (an
// empty text, for one).
bool DecodeUserInfo(const std::string& UserText, const std::string& PermText, TzSecUserInfo& UserInfo,
                    TzSecUsersFormPreviligesList& Rights);
// Only the entries of a PermText (key and four rights; no titles).
TzSecUsersFormPreviligesList DecodePermText(const std::string& PermText);

// Whether the current session's user may perform Operation ("Open", "Add", "Edit",
// "Delete", any letter case) on the screen. The first entry of the key decides; a key
// without an entry is allowed; an unknown operation on a listed key is refused. A web
// customer holds no right at all.
bool HasPermission(const std::string& ScreenKey, const std::string& Operation);

// The current session's logged-in user, or null (no session module, or nobody yet).
TzSecUserInfo* SessionUser();
// The current session's user id (0 when nobody is logged in).
int SessionUserId();
