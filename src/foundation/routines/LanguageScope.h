#pragma once
// While a TLanguageScope lives, LangText (Messages.h) on this thread speaks the language
// given, whatever the session's: the main stock's answers to a branch are said in both
// languages without a session.
class TLanguageScope {
 public:
  explicit TLanguageScope(bool rtl);
  ~TLanguageScope();
  TLanguageScope(const TLanguageScope&) = delete;
  TLanguageScope& operator=(const TLanguageScope&) = delete;

 private:
  int previous_;
};
