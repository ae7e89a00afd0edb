/*
 * Leaves the target's secUsers with users who can log in and administer after the tables were
 * copied. A source with a sec_Users table has its users rebuilt row by row; otherwise the copied
 * rows stay, and first users are made only if there are none. Both ways share MakeFirstUsers.
 * Nothing is undone here on failure: MigrateDatabase runs this inside its unit on the target and
 * rolls back when the outcome is a failure.
 */
#include "foundation/migration/MigratedUsers.h"

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

#include "foundation/schema/DatabaseCreation.h"
#include "platform/db/AsciiCase.h"
#include "platform/db/Connection.h"

namespace migration {
namespace {

// Compared for equality further down, so a user lacking even one of these bits does not count as
// an administrator.
constexpr int kAllRights = 4095;
constexpr int kOldAdministratorId = -1;

bool HasTable(db::Connection& c, const std::string& name) {
  for (const auto& t : c.tables())
    if (db::SameName(t, name)) return true;
  return false;
}

schema::Outcome UsersFailed(const std::string& detail) {
  return schema::Outcome::Failure("تعذر نقل المستخدمين.", "The users could not be migrated.").Append(detail);
}

std::string OrDefault(const std::string& v, const char* fallback) { return v.empty() ? fallback : v; }

// The first group (1) and first user (2) of a new database, the user without a password.
schema::Outcome MakeFirstUsers(db::Connection& target, const FirstUsers& first, int groupId, const LogFn& say) {
  const std::string group = OrDefault(first.groupName, schema::kDefaultAdminGroup);
  const std::string user = OrDefault(first.userName, schema::kDefaultAdminUser);
  // Zero means that no group exists yet, and the fixed id 1 relies on an empty table. After a
  // rebuild the caller passes the group it has already made.
  if (groupId == 0) {
    groupId = 1;
    auto r = target.exec("INSERT INTO secUsers (User_id, Parent_id, User_name, Features) VALUES (?, 0, ?, ?)",
                         {groupId, group, kAllRights});
    if (!r.ok) return UsersFailed(r.error);
  }
  // Gives 2 right after the new group 1, and after a rebuild an id above every row inserted so
  // far.
  const auto next = target.query("SELECT COALESCE(MAX(User_id), 0) + 1 FROM secUsers");
  if (!next.ok) return UsersFailed(next.error);
  const long long userId = next.scalar().AsInteger();
  auto r = target.exec("INSERT INTO secUsers (User_id, Parent_id, User_name, Features) VALUES (?, ?, ?, ?)",
                       {userId, groupId, user, kAllRights});
  if (!r.ok) return UsersFailed(r.error);
  say("User " + user + " (id " + std::to_string(userId) +
      ") created with every right and no password: the first login sets it");
  return schema::Outcome::Success();
}

schema::Outcome RebuildFromOldTable(db::Connection& source, db::Connection& target, const FirstUsers& first,
                                    const LogFn& say) {
  const auto old = source.query("SELECT * FROM sec_Users");
  if (!old.ok) return UsersFailed(old.error);
  // Column positions are looked up because old tables differ: a missing User_pass or Features is
  // tolerated below, a missing id or name is not.
  const int cId = old.column("User_id"), cName = old.column("User_name"), cPass = old.column("User_pass"),
            cFeatures = old.column("Features");
  if (cId < 0 || cName < 0) return UsersFailed("sec_Users has no User_id or User_name column");

  struct OldUser {
    long long id;
    std::string name, pass;
    long long features;
    bool ownRights;
  };
  std::vector<OldUser> users;
  // Starting at 0 keeps the group's id positive even when every old id is negative.
  long long maxId = 0;
  for (const auto& row : old.rows) {
    OldUser u{row[cId].AsInteger(), row[cName].AsString(), cPass >= 0 ? row[cPass].AsString() : std::string(),
              cFeatures >= 0 ? row[cFeatures].AsInteger() : 0, cFeatures >= 0};
    maxId = std::max(maxId, u.id);
    users.push_back(std::move(u));
  }
  // Among users with the same id, the first in the source's order keeps it.
  std::stable_sort(users.begin(), users.end(), [](const OldUser& a, const OldUser& b) { return a.id < b.id; });

  // Rows already in the target would otherwise collide with the ids inserted below.
  auto cleared = target.exec("DELETE FROM secUsers");
  if (!cleared.ok) return UsersFailed(cleared.error);
  // The group takes the first id after every old one, so no old user has to move for it.
  const long long groupId = maxId + 1;
  auto g = target.exec("INSERT INTO secUsers (User_id, Parent_id, User_name, Features) VALUES (?, 0, ?, ?)",
                       {groupId, "Administrator", kAllRights});
  if (!g.ok) return UsersFailed(g.error);

  std::set<long long> used{groupId};
  // New ids start above all the old ones, so renumbering never takes the id of a user still to
  // come. Old ids -1, 3 and 3 give group 4, then 5 for the first user, 3 for the second and 6 for
  // the third.
  long long nextFree = groupId + 1;
  bool administrator = false;
  for (const OldUser& u : users) {
    if (u.name.find_first_not_of(' ') == std::string::npos) {
      say("User id " + std::to_string(u.id) + " skipped: it has no name");
      continue;
    }
    long long id = u.id;
    if (id <= 0 || used.count(id)) {
      while (used.count(nextFree)) ++nextFree;
      id = nextFree++;
      say("User " + u.name + ": id " + std::to_string(u.id) + " is taken or not valid, renumbered " +
          std::to_string(id));
    }
    long long features = u.features;
    // Tests the old id, because the administrator's -1 has already been renumbered by now.
    if (u.id == kOldAdministratorId) {
      features = kAllRights;  // the old administrator stays the administrator
    } else if (!u.ownRights) {
      features = 0;
      say("User " + u.name + " has no rights in the source: an administrator grants them");
    }
    const std::string stored = schema::StoredUserPassword(u.pass);
    // Stops the whole move, since storing nothing would turn a user with a password into one
    // without. A password that was empty in the source is stored as null.
    if (!u.pass.empty() && stored.empty()) return UsersFailed("the password of " + u.name + " cannot be stored");
    const auto r = target.exec(
        "INSERT INTO secUsers (User_id, Parent_id, User_name, User_pass, Features) VALUES (?, ?, ?, ?, ?)",
        {id, groupId, u.name, stored.empty() ? db::Value() : db::Value(stored), features});
    // A refused row loses only this user; the rest go on, and one who was not inserted does not
    // count as the administrator.
    if (!r.ok) {
      say("User " + u.name + " skipped: " + r.error);
      continue;
    }
    used.insert(id);
    if (features == kAllRights) administrator = true;
  }
  if (!administrator) return MakeFirstUsers(target, first, static_cast<int>(groupId), say);
  return schema::Outcome::Success();
}

}  // namespace

schema::Outcome FixMigratedDB(db::Connection& AccessConn, db::Connection& SQLConn, const FirstUsers& first,
                              const LogFn& log) {
  auto say = [&](const std::string& line) {
    if (log) log(line);
  };
  // The old table decides even when the source also has a secUsers table: the rows copied from
  // that are deleted in the rebuild.
  if (HasTable(AccessConn, "sec_Users")) return RebuildFromOldTable(AccessConn, SQLConn, first, say);

  const auto count = SQLConn.query("SELECT COUNT(*) FROM secUsers");
  if (!count.ok) return UsersFailed(count.error);
  if (count.scalar().AsInteger() == 0) {
    say("The source database has no users");
    return MakeFirstUsers(SQLConn, first, 0, say);
  }
  say("Users kept as they are in the source database: " + std::to_string(count.scalar().AsInteger()));
  return schema::Outcome::Success();
}

}  // namespace migration
