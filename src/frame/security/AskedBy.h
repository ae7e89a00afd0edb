#pragma once
// The user a question, prompt, picker or calendar was shown to. Its answer arrives later, in
// an event of its own; by then another user may have logged in on the same browser session
// (the questions outlive a change of user, the screens do not). An answer acts only while
// the user who was asked is still the session's user.
class TAskedBy {
 public:
  // Remembers the session's current user (0 when nobody is logged in).
  TAskedBy();
  int User() const { return user_; }
  // True when somebody was asked and that user is still the one logged in.
  bool StillAsked() const;

 private:
  int user_;
};
