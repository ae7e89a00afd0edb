#pragma once
// The user security service of a session: checks logins of staff and web customers,
// turns a user and the user's rights into the two texts of SecRecords.h, writes an edited
// user back, propagates a group's rights to its members, decides whether a user or group
// may be deleted, and clears the user log.
//
// "Transport-coded" texts are percent-encoded and then letter-coded (the form the remote
// clients use); the others are plain. Every value reaches the database as a bound
// parameter. Nothing here throws for a database failure: answers are false, 0 or empty
// and the reason is kept in ErrorMsg.
//
// Passwords are stored as argon2id hashes (PasswordHash.h); a letter-coded password of an
// older database logs in once and is stored hashed by that login.
#include <cstdint>
#include <memory>
#include <string>

#include "frame/security/PasswordHash.h"

class Tx11AdoConnection;

class TOperationSecurity {
 public:
  explicit TOperationSecurity(Tx11AdoConnection& Conn1) : Conn(Conn1) {}
  static std::unique_ptr<TOperationSecurity> CreateOperationSecurity(Tx11AdoConnection& Conn1);

  // pFeatures := Features of the user or group (0 when there is no such row).
  void GetUserMainPerm(int pUser_Id, int& pFeatures);
  // Copies the folder and document rights of one user to another (SecFolderDoc).
  bool CopyUserPermitions(int pSourceUser_ID, int pDestUser_ID);

  Tx11AdoConnection& Conn;
  std::string ErrorMsg;
};

// The outcome of a login check.
enum class TLoginCheck {
  Accepted,
  Refused,       // no such user, a group, or the wrong password
  Expired,       // the right password of an account past its expiry date
  NoPassword,    // the first user of a new database, no password set yet
};

// What a login check read of an account (see TUserSecurity::PrepareAccountCheck).
struct TAccountCheck {
  bool found = false;
  std::string table, keyColumn;
  std::int64_t key = 0;
  std::string stored;  // the stored password (hash, letter code or empty)
  bool expired = false;
  std::string error;   // the database's text when the account could not be read
};

class TUserSecurity {
 public:
  explicit TUserSecurity(Tx11AdoConnection& Conn1);
  static std::unique_ptr<TUserSecurity> CreateUser(Tx11AdoConnection& Conn1);
  ~TUserSecurity();

  // ---- staff ----
  bool Login_User(const std::string& pUserName, const std::string& pPassword);  // transport-coded
  bool IsAccountValid(const std::string& pUserName, const std::string& pPassword);
  // The full answer for a login on the given day (yyyymmdd). Only rows with a group
  // (Parent_id > 0) can log in; the name must match exactly. A right password stored
  // letter-coded or with weaker limits is stored again as a new hash.
  TLoginCheck CheckAccount(const std::string& pUserName, const std::string& pPassword, int today);
  // The same check in three steps, for a caller that must not wait for the slow hash on
  // the session's thread: Prepare reads the account (session thread), Verify compares the
  // password (any thread, no database, and as slow for a name that does not exist as for
  // one that does), Finish decides and stores a new hash when one is due (session thread).
  TAccountCheck PrepareAccountCheck(const std::string& pUserName, int today);
  static PasswordCheck VerifyAccountPassword(const TAccountCheck& account, const std::string& password);
  TLoginCheck FinishAccountCheck(const TAccountCheck& account, PasswordCheck check, const std::string& password);
  // Sets the password of the first user of a new database: only while CheckAccount would
  // answer NoPassword for that name. False for an empty password.
  bool SetFirstPassword(const std::string& pUserName, const std::string& pPassword);
  // Stores a new password (hashed) for a user; an empty password is refused.
  bool SetUserPassword(int pUser_Id, const std::string& pPassword);

  void GetAccountInfo(const std::string& pUserName, std::string& UserGrPerm, std::string& UserScrPerm);
  void GetUserInfo(int pUserID, std::string& UserGrPerm, std::string& UserScrPerm);  // transport-coded
  // Writes name and administration rights of the user and, when UserScrPerm is not blank,
  // replaces the user's screen rights, all or nothing.
  bool UpdateAccountInfo(int pUser_Id, const std::string& pUserPrvillage, const std::string& UserScrPerm);
  // True when no other row has the name, whatever the case of its Latin letters. A name
  // with "|" cannot travel in the user texts and is refused.
  bool IsUserNameValid(int pUser_Id, const std::string& pUserName);
  bool CanDeleteUser(int User_Id, bool IsRoot);
  bool CLearUserLog(int pUser_Id, int pDateStart, int pDateEnd);
  void GetUserMainPerm(int pUser_Id, int& pFeatures);
  // Copies the group's administration rights (its own when pFeatures is 0) to its members.
  // False, with the reason in ErrorMsg, when the statement fails.
  bool OverrideChildrenPremissions(int pParent_Id, int pFeatures);
  bool CopyUserPermitions(int pSourceUser_ID, int pDestUser_ID);
  const std::string& ErrorMessage() const { return ErrorMsg; }

  // ---- web customers (user names stored letter-coded) ----
  bool Login_CustUser(const std::string& pCustUserName, const std::string& pPassword);  // transport-coded
  bool IsCustAccountValid(const std::string& pCustUserName, const std::string& pPassword);
  TLoginCheck CheckCustAccount(const std::string& pCustUserName, const std::string& pPassword, int today);
  bool IsCustUserNameValid(int pCust_Id, const std::string& pCustUserName);
  void GetCustAccountInfo(const std::string& pCustUserName, std::string& UserGrPerm, std::string& UserScrPerm);
  // Stores the customer's login name (letter-coded) and password (hashed).
  bool SetCustLogin(int pCust_Id, const std::string& pCustUserName, const std::string& pPassword);

  std::string ErrorMsg;
  std::unique_ptr<TOperationSecurity> UserSec;
  Tx11AdoConnection& Conn;

 private:
  TAccountCheck prepareRow(const char* table, const char* keyColumn, const std::string& criteria,
                           const std::string& nameValue, int today);
};

// Percent-encodes, then letter-codes (and back).
std::string TransportEncode(const std::string& text);
std::string TransportDecode(const std::string& text);
