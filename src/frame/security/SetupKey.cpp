/*
 * Keeps one random key per process in memory, made when first asked for, and compares typed text
 * with it. Both functions that touch currentKey hold keyMutex, and the others go through
 * ServerSetupKey and work on its copy.
 */
#include "frame/security/SetupKey.h"

#include <sodium.h>

#include <mutex>
#include <ostream>

namespace {

std::mutex keyMutex;
std::string currentKey;

std::string MakeKey() {
  unsigned char bytes[16];
  if (sodium_init() < 0) return {};
  randombytes_buf(bytes, sizeof bytes);
  static const char* hex = "0123456789abcdef";
  std::string key;
  for (unsigned char b : bytes) {
    // The high half of the byte comes first: 0xA7 becomes "a7", so 16 bytes give 32 digits.
    key += hex[b >> 4];
    key += hex[b & 15];
  }
  return key;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r' || s.front() == '\n'))
    s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
    s.remove_suffix(1);
  return s;
}

}  // namespace

std::string ServerSetupKey() {
  std::lock_guard lock(keyMutex);
  // An empty key means none was made yet or libsodium failed, so the next call tries again.
  if (currentKey.empty()) currentKey = MakeKey();
  return currentKey;
}

bool CheckSetupKey(std::string_view typed) {
  const std::string key = ServerSetupKey();
  typed = Trimmed(typed);
  // An empty key matches nothing, and equal lengths keep sodium_memcmp inside both buffers.
  if (key.empty() || typed.size() != key.size()) return false;
  return sodium_memcmp(typed.data(), key.data(), key.size()) == 0;
}

void RetireSetupKey() {
  std::lock_guard lock(keyMutex);
  // Calls MakeKey directly, because ServerSetupKey would lock keyMutex a second time.
  currentKey = MakeKey();
}

std::string SetupKeyNotice() {
  std::string line = "Setup key (to configure this server while it has no usable database, or to set the first password, from another computer): ";
  line += ServerSetupKey();
  return line;
}

void PrintSetupKey(std::ostream& out) { out << SetupKeyNotice() << std::endl; }
