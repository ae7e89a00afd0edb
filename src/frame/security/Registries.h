#pragma once
// The two process-wide lists that connect screens without naming each other's classes:
// action names with the procedure that opens a screen (the main form's buttons call them
// by name), and the screen keys rights are kept under, with their titles.
//
// Both are filled while the program starts, before the first session; afterwards they are
// only read. A name or key registered twice is tolerated: the first procedure of a name is
// the one called, and a key registered twice keeps two entries.
#include <functional>
#include <string>
#include <vector>

using TProcPtr = std::function<void()>;

struct ProcListItemRec {
  std::string Proc_Name;
  TProcPtr Proc_Ptr;
  bool ForCustomers = false;
};

struct TScreen_List {
  std::string Key;
  std::string ScreenNameE;
  std::string ScreenNameA;
};

void RegisterProc(const std::string& Name, TProcPtr Proc);
// The same for a procedure a logged-in web customer may also call (the shop's pages). Every
// other procedure refuses a customer's session and opens nothing.
void RegisterCustomerProc(const std::string& Name, TProcPtr Proc);
// Runs the procedure of the first entry whose name equals Name without regard to ASCII
// letter case. An unknown name shows NotRegisteredText and returns normally. The
// procedure's own aborts pass through.
void CallProc(const std::string& Name);
// What a button whose procedure or print nobody registered answers, in the session's
// language: "The specified procedure [Name] not registered."
std::string NotRegisteredText(const std::string& Name);
// True when a procedure of that name (ASCII case ignored) is registered.
bool ProcRegistered(const std::string& Name);

void RegisterScreen(const std::string& Key, const std::string& EnglishTitle, const std::string& ArabicTitle);
// The title of the first entry whose key equals Key exactly, in the session's language;
// "" for an unknown key.
void GetScreenName(const std::string& Key, std::string& Name);
std::string GetScreenName(const std::string& Key);

// The registered entries in registration order (copies: safe to keep).
std::vector<TScreen_List> ScreenList();
std::vector<std::string> ProcNames();
