/*
 * Checks logins, converts user rows to and from their text form, and writes passwords, names and
 * rights. Staff and customer logins share one path: prepareRow reads the account,
 * VerifyAccountPassword compares the password, and FinishAccountCheck weighs both and may store a
 * fresh hash. The Login_ methods merely decode their arguments before taking that path. Single
 * writes go through ExecInUnit, while UpdateAccountInfo groups several statements in an Atomic.
 * TOperationSecurity keeps its own ErrorMsg, which TUserSecurity copies into the one its callers
 * read.
 */
#include "frame/security/UserSecurity.h"

#include "foundation/ado/Tx11AdoConnection.h"
#include "foundation/library/LetterCode.h"
#include "foundation/library/StringRoutines.h"
#include "foundation/routines/Converters.h"
#include "foundation/routines/Dates.h"
#include "frame/security/PasswordHash.h"
#include "frame/security/SecRecords.h"
#include "frame/security/UnitExec.h"
#include "platform/db/Connection.h"

namespace {

// A statement group that is all or nothing: a savepoint inside the caller's unit of work,
// or a unit of its own (committed here) when none is open.
class Atomic {
 public:
  // Whether a unit is already open must be asked before BeginTrans, because the answer decides who
  // commits at the end. If BeginTrans fails, ok_ stays false and both finish and the destructor
  // leave the connection alone.
  explicit Atomic(db::Connection& c) : c_(c), own_(!c.inUnitOfWork()) { ok_ = c_.BeginTrans(); }
  bool begun() const { return ok_; }
  bool finish(bool success) {
    if (!ok_) return false;
    // Cleared before the work, so the destructor does not end the same savepoint a second time.
    ok_ = false;
    // The comma expression runs the rollback and yields false, so finish(false) reports false even
    // when the rollback itself went well.
    bool done = success ? c_.CommitTrans() : (c_.RollbackTrans(), false);
    // Ending the savepoint is not enough when the unit was opened here: it must also be committed,
    // or rolled back if the savepoint failed. In a caller's unit this step is skipped and the
    // caller's commit decides.
    if (own_) done = done ? c_.commit() : (c_.rollback(), false);
    return done;
  }
  // Leaving the scope without finish, by an early return or an exception, undoes the group.
  ~Atomic() {
    if (ok_) finish(false);
  }

 private:
  db::Connection& c_;
  bool own_;
  bool ok_ = false;
};

// Folds "no connection object" and "connection closed" into one null answer, so callers need a
// single test before they query.
db::Connection* OpenDb(Tx11AdoConnection& conn) {
  db::Connection* c = conn.Db();
  return c && c->isOpen() ? c : nullptr;
}

// Sorting by Sec_ID returns the rights in the order in which UpdateAccountInfo numbered them.
TzSecUsersFormPreviligesList ReadScreenRights(db::Connection& c, int userId) {
  TzSecUsersFormPreviligesList rights;
  auto r = c.query("Select Sec_name, Features From secUsersList Where User_id = ? Order By Sec_ID", {userId});
  for (const auto& row : r.rows) {
    TzSecUsersFormPreviliges e;
    e.ScreenKey = row[0].AsString();
    DecodeScreenFlags(static_cast<int>(row[1].AsInteger()), e);
    rights.push_back(std::move(e));
  }
  return rights;
}

}  // namespace

std::string TransportEncode(const std::string& text) {
  // Percent-encoded text is plain ASCII, so the letter code always has a value.
  return StrToLetterHex(URLEncode(text)).value_or(std::string());
}

// Undoes TransportEncode from the outside in: the letter code was applied last, so it comes off
// first.
std::string TransportDecode(const std::string& text) { return URLDecode(LetterHexToStr(text)); }

// ---------------------------------------------------------------------------------------

std::unique_ptr<TOperationSecurity> TOperationSecurity::CreateOperationSecurity(Tx11AdoConnection& Conn1) {
  return std::make_unique<TOperationSecurity>(Conn1);
}

void TOperationSecurity::GetUserMainPerm(int pUser_Id, int& pFeatures) {
  // Set before anything can fail, so the caller's variable is defined on every path. A 0 can
  // therefore mean no rights, no such row or a failed read.
  pFeatures = 0;
  db::Connection* c = OpenDb(Conn);
  if (!c) {
    ErrorMsg = "The database is not connected.";
    return;
  }
  auto r = c->query("Select Features From secUsers Where User_id = ?", {pUser_Id});
  if (!r.ok) {
    ErrorMsg = r.error;
    return;
  }
  if (!r.rows.empty()) pFeatures = static_cast<int>(r.rows[0][0].AsInteger());
}

// Overwrites an existing row of the target user and does not create one. If the source user has no
// row, the subselects yield Null and the target's rights become Null. The source id is bound twice
// because each subselect has its own placeholder.
bool TOperationSecurity::CopyUserPermitions(int pSourceUser_ID, int pDestUser_ID) {
  return ExecInUnit(Conn,
                 "Update SecFolderDoc Set Folder_perm = (Select S.Folder_perm From SecFolderDoc S Where S.User_id = ?), "
                 "Doc_Perm = (Select S.Doc_Perm From SecFolderDoc S Where S.User_id = ?) Where User_id = ?",
                 {pSourceUser_ID, pSourceUser_ID, pDestUser_ID}, ErrorMsg);
}

// ---------------------------------------------------------------------------------------

TUserSecurity::TUserSecurity(Tx11AdoConnection& Conn1)
    : UserSec(TOperationSecurity::CreateOperationSecurity(Conn1)), Conn(Conn1) {}
TUserSecurity::~TUserSecurity() = default;

std::unique_ptr<TUserSecurity> TUserSecurity::CreateUser(Tx11AdoConnection& Conn1) {
  return std::make_unique<TUserSecurity>(Conn1);
}

bool TUserSecurity::Login_User(const std::string& pUserName, const std::string& pPassword) {
  return IsAccountValid(TransportDecode(pUserName), TransportDecode(pPassword));
}

bool TUserSecurity::IsAccountValid(const std::string& pUserName, const std::string& pPassword) {
  return CheckAccount(pUserName, pPassword, TodayIntDate()) == TLoginCheck::Accepted;
}

// Table, key column and criteria become part of the SQL text, so they must be constants of the
// code; user input belongs in nameValue alone, which is bound to the single "?" that criteria must
// contain. When found is false, an empty error means no such row, and a filled one means the read
// failed.
TAccountCheck TUserSecurity::prepareRow(const char* table, const char* keyColumn, const std::string& criteria,
                                        const std::string& nameValue, int today) {
  TAccountCheck a;
  a.table = table;
  a.keyColumn = keyColumn;
  db::Connection* c = OpenDb(Conn);
  if (!c) {
    a.error = "The database is not connected.";
    return a;
  }
  const std::string sql = std::string("Select ") + keyColumn + ", User_pass, Expires, Expire_date From " + table +
                          " Where " + criteria;
  auto r = c->query(sql, {nameValue});
  if (!r.ok) {
    a.error = r.error;
    return a;
  }
  if (r.rows.empty()) return a;
  const auto& row = r.rows[0];
  a.found = true;
  a.key = row[0].AsInteger();
  a.stored = row[1].AsString();
  // An account expires only if its Expires flag is set and it has a positive Expire_date. The
  // comparison is strict, so the expiry day itself is still valid. Dates are yyyymmdd integers,
  // which compare in calendar order.
  a.expired = row[2].AsInteger() != 0 && row[3].AsInteger() > 0 && today > row[3].AsInteger();
  return a;
}

PasswordCheck TUserSecurity::VerifyAccountPassword(const TAccountCheck& account, const std::string& password) {
  // One slow verification whatever was found, so that the time taken does not tell a
  // name that exists (or has no password yet) from one that does not.
  if (!account.found || account.stored.empty()) {
    CheckStoredPassword(DummyPasswordHash(), password);
    // NotSet is kept apart from Mismatch because FinishAccountCheck may still turn it into
    // NoPassword for the first staff user.
    return account.found ? PasswordCheck::NotSet : PasswordCheck::Mismatch;
  }
  return CheckStoredPassword(account.stored, password);
}

// The order of the tests matters: a wrong password is refused before expiry is looked at, so
// Expired is not given away to someone who guessed. Expiry in turn comes before the rehash, so an
// expired account's stored value is left as it is. The plain password is needed here only to
// compute that new hash.
TLoginCheck TUserSecurity::FinishAccountCheck(const TAccountCheck& account, PasswordCheck check,
                                              const std::string& password) {
  if (!account.error.empty()) ErrorMsg = account.error;
  if (!account.found) return TLoginCheck::Refused;
  // Looked up again because the slow verification may have run in between, and the connection can
  // have closed since the account was read.
  db::Connection* c = OpenDb(Conn);
  if (!c) {
    ErrorMsg = "The database is not connected.";
    return TLoginCheck::Refused;
  }
  if (check == PasswordCheck::NotSet) {
    // Only the first user of a new database may still be without a password; any other
    // empty password matches nothing.
    if (account.table != "secUsers") return TLoginCheck::Refused;
    // One group member with a password is enough to end the first-user exception for everyone.
    // Rows without a group are not counted, since they cannot log in.
    if (c->query("Select Count(*) From secUsers Where Parent_id > 0 And User_pass Is Not Null And User_pass <> ''")
            .scalar()
            .AsInteger() != 0)
      return TLoginCheck::Refused;
    return account.expired ? TLoginCheck::Expired : TLoginCheck::NoPassword;
  }
  if (check == PasswordCheck::Mismatch) return TLoginCheck::Refused;
  if (account.expired) return TLoginCheck::Expired;
  // Table and key column come from the account record, so the same statement serves secUsers and
  // Customers. If the update fails, ErrorMsg is filled although the answer is still Accepted, so
  // callers must judge a login by the result and not by ErrorMsg.
  if (check == PasswordCheck::MatchRehash) {
    const std::string hash = HashPassword(password);
    // A failed re-store does not refuse the login: the old value still works next time.
    if (!hash.empty())
      ExecInUnit(Conn, "Update " + account.table + " Set User_pass = ? Where " + account.keyColumn + " = ?",
                 {hash, account.key}, ErrorMsg);
  }
  return TLoginCheck::Accepted;
}

TAccountCheck TUserSecurity::PrepareAccountCheck(const std::string& pUserName, int today) {
  // The Parent_id condition keeps groups, which share this table with users, from being found as
  // accounts.
  return prepareRow("secUsers", "User_id", "User_name = ? And Parent_id > 0", pUserName, today);
}

TLoginCheck TUserSecurity::CheckAccount(const std::string& pUserName, const std::string& pPassword, int today) {
  const TAccountCheck account = PrepareAccountCheck(pUserName, today);
  return FinishAccountCheck(account, VerifyAccountPassword(account, pPassword), pPassword);
}

bool TUserSecurity::SetFirstPassword(const std::string& pUserName, const std::string& pPassword) {
  if (pPassword.empty()) {
    ErrorMsg = "The password must not be empty.";
    return false;
  }
  // Runs the complete login check again instead of relying on an earlier answer, since another
  // user may have received a password meanwhile. An expired account does not get past this point
  // either.
  if (CheckAccount(pUserName, pPassword, TodayIntDate()) != TLoginCheck::NoPassword) {
    ErrorMsg = "This user already has a password.";
    return false;
  }
  db::Connection* c = OpenDb(Conn);
  const std::string hash = HashPassword(pPassword);
  if (!c || hash.empty()) return false;
  // Repeats the condition of PrepareAccountCheck, so the row written is one that the check could
  // have read.
  return ExecInUnit(Conn, "Update secUsers Set User_pass = ? Where User_name = ? And Parent_id > 0", {hash, pUserName},
                 ErrorMsg);
}

bool TUserSecurity::SetUserPassword(int pUser_Id, const std::string& pPassword) {
  if (pPassword.empty()) {
    ErrorMsg = "The password must not be empty.";
    return false;
  }
  db::Connection* c = OpenDb(Conn);
  const std::string hash = HashPassword(pPassword);
  // An empty hash means that hashing failed. Storing it would make the account look as if no
  // password had ever been set, because VerifyAccountPassword answers NotSet for an empty stored
  // value.
  if (!c || hash.empty()) return false;
  return ExecInUnit(Conn, "Update secUsers Set User_pass = ? Where User_id = ?", {hash, pUser_Id}, ErrorMsg);
}

// Both texts are emptied first, so an unknown name or a failed lookup leaves them empty, not
// holding the caller's old content. UserGrPerm receives the user part and UserScrPerm the screen
// rights.
void TUserSecurity::GetAccountInfo(const std::string& pUserName, std::string& UserGrPerm, std::string& UserScrPerm) {
  UserGrPerm.clear();
  UserScrPerm.clear();
  db::Connection* c = OpenDb(Conn);
  if (!c) return;
  auto r = c->query("Select User_id, User_name, Parent_id, Features From secUsers Where User_name = ?", {pUserName});
  if (!r.ok || r.rows.empty()) return;
  TzSecUserInfo u;
  u.User_ID = static_cast<int>(r.rows[0][0].AsInteger());
  u.User_name = r.rows[0][1].AsString();
  u.Parent_ID = static_cast<int>(r.rows[0][2].AsInteger());
  DecodePrivilegeFlags(static_cast<int>(r.rows[0][3].AsInteger()), u);
  const auto rights = ReadScreenRights(*c, u.User_ID);
  // The third argument is the index of the last right, not the count: three rights give 2, and an
  // empty list gives -1.
  EncodeUserInfo(u, rights, static_cast<int>(rights.size()) - 1, UserScrPerm, UserGrPerm);
}

void TUserSecurity::GetUserInfo(int pUserID, std::string& UserGrPerm, std::string& UserScrPerm) {
  UserGrPerm.clear();
  UserScrPerm.clear();
  db::Connection* c = OpenDb(Conn);
  if (!c) return;
  auto r = c->query("Select User_id, User_name, Features From secUsers Where User_id = ?", {pUserID});
  if (!r.ok || r.rows.empty()) return;
  TzSecUserInfo u;
  u.User_ID = static_cast<int>(r.rows[0][0].AsInteger());
  u.User_name = r.rows[0][1].AsString();
  DecodePrivilegeFlags(static_cast<int>(r.rows[0][2].AsInteger()), u);
  const auto rights = ReadScreenRights(*c, u.User_ID);
  // Note the argument order of EncodeUserInfo: the rights text comes before the user text.
  std::string user, perm;
  EncodeUserInfo(u, rights, static_cast<int>(rights.size()) - 1, perm, user);
  UserGrPerm = TransportEncode(user);
  UserScrPerm = TransportEncode(perm);
}

// Both texts are decoded before the group of statements begins, so unreadable user data changes
// nothing in the database.
bool TUserSecurity::UpdateAccountInfo(int pUser_Id, const std::string& pUserPrvillage,
                                      const std::string& UserScrPerm) {
  db::Connection* c = OpenDb(Conn);
  if (!c) {
    ErrorMsg = "The database is not connected.";
    return false;
  }
  TzSecUserInfo u;
  TzSecUsersFormPreviligesList ignored;
  // "|" stands for "no rights listed": only the user part is read here.
  if (!DecodeUserInfo(TransportDecode(pUserPrvillage), "|", u, ignored)) {
    ErrorMsg = "The user's data could not be read.";
    return false;
  }
  const int features = EncodePrivilegeFlags(u);
  // A blank text leaves the stored rights untouched. A text that is not blank but decodes to an
  // empty list removes them all, since the delete runs and no insert follows.
  const bool withRights = !IsEmptyStr(UserScrPerm);
  const auto rights = withRights ? DecodePermText(TransportDecode(UserScrPerm)) : TzSecUsersFormPreviligesList{};

  Atomic unit(*c);
  if (!unit.begun()) {
    ErrorMsg = c->lastError();
    return false;
  }
  // Each failed statement leaves through here: the reason is kept, the group is undone, and the
  // false can be returned directly.
  auto fail = [&](const std::string& e) {
    ErrorMsg = e;
    unit.finish(false);
    return false;
  };
  auto exists = c->query("Select Count(*) From secUsers Where User_id = ?", {pUser_Id});
  if (!exists.ok) return fail(exists.error);
  // Updates when the id already has a row and inserts otherwise. The inserted row names no
  // Parent_id, so this method does not place a new user in a group.
  auto w = exists.scalar().AsInteger() > 0
               ? c->exec("Update secUsers Set User_id = ?, User_name = ?, Features = ? Where User_id = ?",
                         {u.User_ID, u.User_name, features, pUser_Id})
               : c->exec("Insert Into secUsers (User_id, User_name, Features) Values (?, ?, ?)",
                         {u.User_ID, u.User_name, features});
  if (!w.ok) return fail(w.error);
  if (withRights) {
    auto d = c->exec("Delete From secUsersList Where User_id = ?", {pUser_Id});
    if (!d.ok) return fail(d.error);
    auto m = c->query("Select Max(Sec_ID) From secUsersList Where User_id = ?", {u.User_ID});
    if (!m.ok) return fail(m.error);
    int next = static_cast<int>(m.scalar().AsInteger());
    // Numbers rise in list order, and ReadScreenRights sorts by them, so the order of the text
    // survives saving and reading back.
    for (const auto& r : rights) {
      auto i = c->exec("Insert Into secUsersList (User_id, Sec_ID, Sec_name, Features) Values (?, ?, ?, ?)",
                       {pUser_Id, ++next, r.ScreenKey, EncodeScreenFlags(r)});
      if (!i.ok) return fail(i.error);
    }
  }
  // The commit can fail even after every statement succeeded, so success is reported only once it
  // is through.
  if (!unit.finish(true)) {
    ErrorMsg = c->lastError();
    return false;
  }
  return true;
}

bool TUserSecurity::IsUserNameValid(int pUser_Id, const std::string& pUserName) {
  if (pUserName.find('|') != std::string::npos) return false;
  // "Admin" and "admin" would be two accounts that people take for one: names differ only
  // by more than the case of their Latin letters (Lower folds those alike on both engines).
  return Conn.DCount("secUsers", "(User_id <> ?) And (Lower(User_name) = Lower(?))", {pUser_Id, pUserName}) < 1;
}

// A group may go only when it has no members left. For a user the count covers the members of all
// groups together: with two left either may be deleted, with one left the answer is false whatever
// id is passed.
bool TUserSecurity::CanDeleteUser(int User_Id, bool IsRoot) {
  if (IsRoot) return Conn.DCount("secUsers", "(Parent_id = ?)", {User_Id}) <= 0;
  if (Conn.DCount("secUsers", "(Parent_id > 0)") == 1) return false;
  // Documents are not tied to users by any table: only the last user is kept.
  return true;
}

// Both end dates are included, and a start later than the end matches no rows.
bool TUserSecurity::CLearUserLog(int pUser_Id, int pDateStart, int pDateEnd) {
  return ExecInUnit(Conn, "Delete From secLog Where (Log_date Between ? And ?) And (User_id = ?)",
                    {pDateStart, pDateEnd, pUser_Id}, ErrorMsg);
}

void TUserSecurity::GetUserMainPerm(int pUser_Id, int& pFeatures) {
  UserSec->GetUserMainPerm(pUser_Id, pFeatures);
  ErrorMsg = UserSec->ErrorMsg;
}

bool TUserSecurity::OverrideChildrenPremissions(int pParent_Id, int pFeatures) {
  int value = pFeatures;
  // A pFeatures of 0 means "use what the group has stored": 5 gives each member 5, while 0 with a
  // stored value of 12 gives 12. Only rows directly under pParent_Id are changed.
  if (value == 0) GetUserMainPerm(pParent_Id, value);
  return ExecInUnit(Conn, "Update secUsers Set Features = ? Where Parent_id = ?", {value, pParent_Id}, ErrorMsg);
}

bool TUserSecurity::CopyUserPermitions(int pSourceUser_ID, int pDestUser_ID) {
  const bool ok = UserSec->CopyUserPermitions(pSourceUser_ID, pDestUser_ID);
  if (!ok) ErrorMsg = UserSec->ErrorMsg;
  return ok;
}

// ---- web customers ---------------------------------------------------------------------

bool TUserSecurity::Login_CustUser(const std::string& pCustUserName, const std::string& pPassword) {
  return IsCustAccountValid(TransportDecode(pCustUserName), TransportDecode(pPassword));
}

bool TUserSecurity::IsCustAccountValid(const std::string& pCustUserName, const std::string& pPassword) {
  return CheckCustAccount(pCustUserName, pPassword, TodayIntDate()) == TLoginCheck::Accepted;
}

TLoginCheck TUserSecurity::CheckCustAccount(const std::string& pCustUserName, const std::string& pPassword,
                                            int today) {
  // Customers holds names letter-coded, so the typed name must be coded the same way before it can
  // match. A name that has no code, or an empty one, is refused without a query.
  const auto coded = StrToLetterHex(pCustUserName);
  if (!coded || coded->empty()) return TLoginCheck::Refused;
  const TAccountCheck account = prepareRow("Customers", "Cust_id", "User_name = ?", *coded, today);
  // A customer without a password ends as Refused, because FinishAccountCheck grants NoPassword to
  // secUsers rows alone.
  return FinishAccountCheck(account, VerifyAccountPassword(account, pPassword), pPassword);
}

bool TUserSecurity::IsCustUserNameValid(int pCust_Id, const std::string& pCustUserName) {
  const auto coded = StrToLetterHex(pCustUserName);
  if (!coded) return false;
  // Compares the coded names as they are, without the case folding that IsUserNameValid applies to
  // staff.
  return Conn.DCount("Customers", "(Cust_id <> ?) And (User_name = ?)", {pCust_Id, *coded}) < 1;
}

void TUserSecurity::GetCustAccountInfo(const std::string& pCustUserName, std::string& UserGrPerm,
                                       std::string& UserScrPerm) {
  UserGrPerm.clear();
  UserScrPerm.clear();
  db::Connection* c = OpenDb(Conn);
  const auto coded = StrToLetterHex(pCustUserName);
  if (!c || !coded) return;
  auto r = c->query("Select Cust_id, User_name, Favourite_Store_id From Customers Where User_name = ?", {*coded});
  if (!r.ok || r.rows.empty()) return;
  TzSecUserInfo u;
  u.ISCustomer = true;
  u.User_ID = static_cast<int>(r.rows[0][0].AsInteger());
  // The name is copied as stored, so it goes into the user text still letter-coded.
  u.User_name = r.rows[0][1].AsString();
  u.Favourite_Store_id = static_cast<int>(r.rows[0][2].AsInteger());
  // Customers have no screen rights here: an empty list with -1 as its last index.
  EncodeUserInfo(u, {}, -1, UserScrPerm, UserGrPerm);
}

// Does not look for other customers with the same name; IsCustUserNameValid answers that and has
// to be asked beforehand. Name and password are written by one statement, so neither is changed
// without the other.
bool TUserSecurity::SetCustLogin(int pCust_Id, const std::string& pCustUserName, const std::string& pPassword) {
  const auto coded = StrToLetterHex(pCustUserName);
  if (!coded || coded->empty() || pPassword.empty()) {
    ErrorMsg = "The user name and password must not be empty.";
    return false;
  }
  db::Connection* c = OpenDb(Conn);
  const std::string hash = HashPassword(pPassword);
  if (!c || hash.empty()) return false;
  return ExecInUnit(Conn, "Update Customers Set User_name = ?, User_pass = ? Where Cust_id = ?", {*coded, hash, pCust_Id},
                 ErrorMsg);
}
