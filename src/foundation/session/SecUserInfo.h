#pragma once
// The logged-in user of a session and its rights as plain records: the six administration
// rights of a user (bits of secUsers.Features), the rights on one screen (bits of
// secUsersList.Features) and the user the session module holds. The texts they travel in
// and the rights checks live with the security routines (frame/security/SecRecords.h).
#include <string>
#include <vector>

struct TzSecUsersPreviliges {
  bool CanAddGroup = false;     // bit 1
  bool CanDelGroup = false;     // bit 2
  bool CanAddUser = false;      // bit 4
  bool CanDelUser = false;      // bit 8
  bool CanEditPerm = false;     // bit 16
  bool CanViewUserLog = false;  // bit 32
  bool operator==(const TzSecUsersPreviliges&) const = default;
};

struct TzSecUsersFormPreviliges {
  std::string ScreenKey;
  std::string ScreenNameA;
  std::string ScreenNameE;
  bool CanOperate = false;  // may open the screen
  bool CanAdd = false;
  bool CanEdit = false;
  bool CanDel = false;
  bool operator==(const TzSecUsersFormPreviliges&) const = default;
};

using TzSecUsersFormPreviligesList = std::vector<TzSecUsersFormPreviliges>;

// The logged-in user of a session (User_ID 0: nobody). The session module holds one; the
// user's rights on screens are kept with it, so clearing the user clears the rights too.
class TzSecUserInfo {
 public:
  bool ISCustomer = false;  // a web customer, not staff
  int User_ID = 0;
  std::string User_name;
  int Parent_ID = 0;        // the user's group; 0 for groups and web customers
  int Favourite_Store_id = 0;
  TzSecUsersPreviliges secUser;
  // The session's rights on screens (UserRights), filled at login.
  TzSecUsersFormPreviligesList UserRights;

  void Clear() { *this = TzSecUserInfo{}; }
};

// Bits of secUsersList.Features.
inline constexpr int kRightOpen = 1, kRightAdd = 2, kRightEdit = 4, kRightDelete = 8;
