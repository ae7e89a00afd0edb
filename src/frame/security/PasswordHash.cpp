/*
 * Makes and verifies argon2id hashes through libsodium, and still accepts values in the older
 * letter code. CheckStoredPassword picks the path by the stored value's prefix. Both successful
 * paths can answer MatchRehash, which leaves storing a new hash to the caller.
 */
#include "frame/security/PasswordHash.h"

#include <sodium.h>

#include <stdexcept>

#include "foundation/library/LetterCode.h"

namespace {

void EnsureSodium() {
  // The static runs sodium_init once, even with concurrent callers. It returns 1 when already
  // initialised, so just a negative result is a failure.
  static const int ready = sodium_init();
  if (ready < 0) throw std::runtime_error("libsodium could not be initialised");
}

constexpr unsigned long long kOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr std::size_t kMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;

}  // namespace

std::string HashPassword(const std::string& plain) {
  EnsureSodium();
  char out[crypto_pwhash_STRBYTES];
  if (crypto_pwhash_str_alg(out, plain.data(), plain.size(), kOps, kMem, crypto_pwhash_ALG_ARGON2ID13) != 0)
    return {};
  // libsodium ends the text with a zero byte, so the array converts directly to a string.
  return out;
}

bool IsPasswordHash(const std::string& stored) { return stored.rfind("$argon2", 0) == 0; }

const std::string& DummyPasswordHash() {
  static const std::string hash = [] {
    EnsureSodium();
    unsigned char secret[32];
    randombytes_buf(secret, sizeof secret);
    return HashPassword(std::string(reinterpret_cast<const char*>(secret), sizeof secret));
  }();
  return hash;
}

PasswordCheck CheckStoredPassword(const std::string& stored, const std::string& plain) {
  if (stored.empty()) return PasswordCheck::NotSet;
  EnsureSodium();
  if (IsPasswordHash(stored)) {
    if (crypto_pwhash_str_verify(stored.c_str(), plain.data(), plain.size()) != 0) return PasswordCheck::Mismatch;
    // A hash made with other limits than kOps and kMem is right but due for replacement.
    return crypto_pwhash_str_needs_rehash(stored.c_str(), kOps, kMem) != 0 ? PasswordCheck::MatchRehash
                                                                          : PasswordCheck::Match;
  }
  // The old letter code: compared in constant time, after a verification of the usual
  // cost, so that its timing is that of a hash.
  [[maybe_unused]] const int spent = crypto_pwhash_str_verify(DummyPasswordHash().c_str(), plain.data(), plain.size());
  const std::string old = LetterHexToStr(stored);
  // The lengths must agree before sodium_memcmp reads old.size() bytes from both.
  if (old.size() != plain.size() || old.empty()) return PasswordCheck::Mismatch;
  return sodium_memcmp(old.data(), plain.data(), old.size()) == 0 ? PasswordCheck::MatchRehash
                                                                  : PasswordCheck::Mismatch;
}
