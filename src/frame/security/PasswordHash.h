#pragma once
// Passwords of users and web customers as salted slow hashes (argon2id, interactive
// limits). Databases of older versions kept them in the reversible letter code: such a
// value is still accepted, and the caller stores the hash in its place at that login.
#include <string>

// The hash to store ("$argon2id$..."); "" when it cannot be made (out of memory).
std::string HashPassword(const std::string& plain);

enum class PasswordCheck {
  NotSet,          // nothing stored: no password can match
  Mismatch,
  Match,
  MatchRehash,     // right, but stored letter-coded or with weaker limits: store a new hash
};
PasswordCheck CheckStoredPassword(const std::string& stored, const std::string& plain);

// True when the stored value is a hash of this kind (not the old letter code).
bool IsPasswordHash(const std::string& stored);

// A hash of a secret nobody knows, made once: verifying a password against it takes the
// time of a real verification (for names that do not exist).
const std::string& DummyPasswordHash();
