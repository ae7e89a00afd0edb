/*
 * Declares the account and permission calls as methods that each own one command field. The
 * connection goes to the base class, and the fields stay private so that only these methods use
 * them. A caller needs a connection before it can build the client, and the signatures have to
 * stay in step with the server's.
 */
#pragma once
// The branch's client proxy of the main stock's server class TUserSecurity: one method per server
// method, same name and parameters ("TUserSecurity.<Method>" with ordinal parameters); var and out
// parameters come back changed. Failures arrive as ELinkError.
#include <cstdint>
#include <memory>
#include <string>

#include "mainlink/DSAdminClient.h"
#include "mainlink/LinkValue.h"

class TLinkCommand;
class TLinkConnection;

// Cannot be copied, because it owns its commands through unique_ptr.
class TUserSecurityClient : public TDSAdminClient {
 public:
  explicit TUserSecurityClient(std::shared_ptr<TLinkConnection> ADBXConnection, bool AInstanceOwner = true);
  ~TUserSecurityClient() override;

  void DSServerModuleCreate(const TLinkObject* Sender);
  std::string ErrorMessage();
  bool IsAccountValid(const std::string& pUserName, const std::string& pPassword);
  bool IsUserNameValid(int pUser_Id, const std::string& pUserName);
  // Returns nothing directly; both strings are outputs, in the same order as in GetUserInfo.
  void GetAccountInfo(const std::string& pUserName, std::string& UserGrPerm, std::string& UserScrPerm);
  void GetUserInfo(int pUserID, std::string& UserGrPerm, std::string& UserScrPerm);
  bool UpdateAccountInfo(int pUser_Id, const std::string& pUserPrvillage, const std::string& UserScrPerm);
  bool CanDeleteUser(int User_Id, bool IsRoot);
  bool CLearUserLog(int pUser_Id, int pDateStart, int pDateEnd);
  bool Login_User(const std::string& pUserName, const std::string& pPassword);
  // pFeatures is a single int passed by reference, unlike the text permissions of GetUserInfo.
  void GetUserMainPerm(int pUser_Id, int& pFeatures);
  bool CopyUserPermitions(int pSourceUser_ID, int pDestUser_ID);
  bool OverrideChildrenPremissions(int pParent_Id, int pFeatures);

 private:
  // Null after construction and handed to Call by reference. Each field belongs to the method
  // whose name it carries and is released together with the client.
  std::unique_ptr<TLinkCommand> FDSServerModuleCreateCommand;
  std::unique_ptr<TLinkCommand> FErrorMessageCommand;
  std::unique_ptr<TLinkCommand> FIsAccountValidCommand;
  std::unique_ptr<TLinkCommand> FIsUserNameValidCommand;
  std::unique_ptr<TLinkCommand> FGetAccountInfoCommand;
  std::unique_ptr<TLinkCommand> FGetUserInfoCommand;
  std::unique_ptr<TLinkCommand> FUpdateAccountInfoCommand;
  std::unique_ptr<TLinkCommand> FCanDeleteUserCommand;
  std::unique_ptr<TLinkCommand> FCLearUserLogCommand;
  std::unique_ptr<TLinkCommand> FLogin_UserCommand;
  std::unique_ptr<TLinkCommand> FGetUserMainPermCommand;
  std::unique_ptr<TLinkCommand> FCopyUserPermitionsCommand;
  std::unique_ptr<TLinkCommand> FOverrideChildrenPremissionsCommand;
};
