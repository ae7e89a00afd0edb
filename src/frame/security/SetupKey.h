#pragma once
// The one-time setup key. While the server has no usable database, a browser on another
// computer may configure it only after typing this key, which the server prints on its
// own console at start (browsers on the server computer itself need no key); the first
// password of a new database is likewise chosen from another computer only with it. The
// key is random for each start of the process, and once a database has been configured
// through the wizard it is replaced by a new one that is shown nowhere.
#include <iosfwd>
#include <string>
#include <string_view>

// The key of this process (made on first use): 32 hexadecimal digits.
std::string ServerSetupKey();

// True when typed is the current key (blanks around it ignored). Compared in constant time.
bool CheckSetupKey(std::string_view typed);

// After a database has been configured the printed key opens nothing any more.
void RetireSetupKey();

// The line the program prints at start (always: the key opens nothing once a usable
// database exists):
//   Setup key (to configure this server while it has no usable database, or to set the
//   first password, from another computer): <key>
std::string SetupKeyNotice();
void PrintSetupKey(std::ostream& out);
