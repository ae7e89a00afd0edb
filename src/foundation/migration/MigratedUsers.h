#pragma once
// The users of a migrated database. A source of the current kind brings its own secUsers
// (copied with every other table): its users keep their ids, rights and passwords. A
// source of the old kind keeps its users in sec_Users with plain passwords: they are
// rebuilt into secUsers under a new "Administrator" group, each with its own rights (the
// old administrator, User_id -1, with every right), its password stored the way logins
// check it, and an id that is free (ids that are not positive or occur twice are
// renumbered and logged). No user is ever given a fixed password: when the source has no
// users at all, or none with every right, the first group and user are made as a new
// database gets them, without a password (the first login sets it).
#include <string>

#include "foundation/migration/TableCopy.h"
#include "foundation/schema/Outcome.h"

namespace db {
class Connection;
}

namespace migration {

// Names of the first group and user, when they must be made ("" = the usual defaults).
struct FirstUsers {
  std::string groupName;
  std::string userName;
};

schema::Outcome FixMigratedDB(db::Connection& AccessConn, db::Connection& SQLConn, const FirstUsers& first,
                              const LogFn& log);

}  // namespace migration
