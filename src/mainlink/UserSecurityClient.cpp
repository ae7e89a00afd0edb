/*
 * Forwards account and permission requests to the server's TUserSecurity class. As in the stock
 * client, each method gives Call its own command field, the server method's name and the arguments
 * in order. The decisions are made on the server: nothing here compares a password or a
 * permission.
 */
#include "mainlink/UserSecurityClient.h"

#include "mainlink/ProxyCall.h"

using linkproxy::Call;
using linkproxy::Out;
using linkproxy::Var;

TUserSecurityClient::TUserSecurityClient(std::shared_ptr<TLinkConnection> ADBXConnection, bool AInstanceOwner)
    : TDSAdminClient(std::move(ADBXConnection), AInstanceOwner) {}

// Placed here because destroying the command fields needs the complete TLinkCommand type.
TUserSecurityClient::~TUserSecurityClient() = default;

void TUserSecurityClient::DSServerModuleCreate(const TLinkObject* Sender) {
  Call<void>(*this, FDSServerModuleCreateCommand, "TUserSecurity.DSServerModuleCreate", Sender);
}

std::string TUserSecurityClient::ErrorMessage() {
  return Call<std::string>(*this, FErrorMessageCommand, "TUserSecurity.ErrorMessage");
}

// Takes the same two texts as Login_User but calls a different server method, so the two are not
// interchangeable.
bool TUserSecurityClient::IsAccountValid(const std::string& pUserName, const std::string& pPassword) {
  return Call<bool>(*this, FIsAccountValidCommand, "TUserSecurity.IsAccountValid", pUserName, pPassword);
}

bool TUserSecurityClient::IsUserNameValid(int pUser_Id, const std::string& pUserName) {
  return Call<bool>(*this, FIsUserNameValidCommand, "TUserSecurity.IsUserNameValid", pUser_Id, pUserName);
}

// Out marks values that only come back, so what the two strings hold beforehand does not matter.
// GetUserInfo returns the same pair, looked up by id and not by name.
void TUserSecurityClient::GetAccountInfo(const std::string& pUserName, std::string& UserGrPerm, std::string& UserScrPerm) {
  Call<void>(*this, FGetAccountInfoCommand, "TUserSecurity.GetAccountInfo", pUserName, Out(UserGrPerm), Out(UserScrPerm));
}

void TUserSecurityClient::GetUserInfo(int pUserID, std::string& UserGrPerm, std::string& UserScrPerm) {
  Call<void>(*this, FGetUserInfoCommand, "TUserSecurity.GetUserInfo", pUserID, Out(UserGrPerm), Out(UserScrPerm));
}

bool TUserSecurityClient::UpdateAccountInfo(int pUser_Id, const std::string& pUserPrvillage, const std::string& UserScrPerm) {
  return Call<bool>(*this, FUpdateAccountInfoCommand, "TUserSecurity.UpdateAccountInfo", pUser_Id, pUserPrvillage, UserScrPerm);
}

bool TUserSecurityClient::CanDeleteUser(int User_Id, bool IsRoot) {
  return Call<bool>(*this, FCanDeleteUserCommand, "TUserSecurity.CanDeleteUser", User_Id, IsRoot);
}

// The dates travel as ints, start before end.
bool TUserSecurityClient::CLearUserLog(int pUser_Id, int pDateStart, int pDateEnd) {
  return Call<bool>(*this, FCLearUserLogCommand, "TUserSecurity.CLearUserLog", pUser_Id, pDateStart, pDateEnd);
}

bool TUserSecurityClient::Login_User(const std::string& pUserName, const std::string& pPassword) {
  return Call<bool>(*this, FLogin_UserCommand, "TUserSecurity.Login_User", pUserName, pPassword);
}

// Var is used here and not Out, so set pFeatures before the call.
void TUserSecurityClient::GetUserMainPerm(int pUser_Id, int& pFeatures) {
  Call<void>(*this, FGetUserMainPermCommand, "TUserSecurity.GetUserMainPerm", pUser_Id, Var(pFeatures));
}

// The source comes first: (3, 7) names user 3 as the source and 7 as the destination. The spelling
// of the server name must stay as the server has it.
bool TUserSecurityClient::CopyUserPermitions(int pSourceUser_ID, int pDestUser_ID) {
  return Call<bool>(*this, FCopyUserPermitionsCommand, "TUserSecurity.CopyUserPermitions", pSourceUser_ID, pDestUser_ID);
}

bool TUserSecurityClient::OverrideChildrenPremissions(int pParent_Id, int pFeatures) {
  return Call<bool>(*this, FOverrideChildrenPremissionsCommand, "TUserSecurity.OverrideChildrenPremissions", pParent_Id, pFeatures);
}
