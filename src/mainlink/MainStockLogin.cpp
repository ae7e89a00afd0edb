/*
 * Builds the link login from two main settings: the user name as stored, the password decoded from
 * letter-hex.
 */
#include "mainlink/MainStockLogin.h"

#include "foundation/library/IniFile.h"
#include "foundation/library/LetterCode.h"

TLinkLogin ReadMainStockLogin() {
  TLinkLogin login;
  login.UserName = ReadIniSetting("Login", "User name", std::string());
  login.Password = LetterHexToStr(ReadIniSetting("MainstockConnection", "Password", std::string()));
  return login;
}
