/*
 * Makes and checks password hashes through the system's crypt library. A new hash is made with a
 * freshly generated salt. A check hashes the password again with the stored hash as the setting,
 * which carries the salt and method, and compares the two results. An empty string means failure
 * throughout the helpers.
 */
#include "app/app_lock.h"

#include <crypt.h>

#include <cstring>

namespace {

unsigned long hashCost = 0;

// yescrypt first; SHA-512 crypt where the library does not offer it.
std::string new_salt() {
  char salt[CRYPT_GENSALT_OUTPUT_SIZE];
  for (const char* prefix : {"$y$", "$6$"})
    if (crypt_gensalt_rn(prefix, hashCost, nullptr, 0, salt, sizeof salt)) return salt;
  return {};
}

std::string hash_with(const char* password, const char* setting) {
  struct crypt_data data;
  std::memset(&data, 0, sizeof data);
  const char* h = crypt_rn(password, setting, &data, sizeof data);
  // crypt_rn signals failure by null or a leading '*'. The hash is copied out before the wipe
  // because h points into data.
  std::string out = h && h[0] != '*' ? h : "";
  lock_wipe(reinterpret_cast<char*>(&data), sizeof data);
  return out;
}

// Compares without stopping at the first difference.
bool same(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  unsigned char d = 0;
  for (size_t i = 0; i < a.size(); ++i) d |= static_cast<unsigned char>(a[i] ^ b[i]);
  return d == 0;
}

}  // namespace

void lock_set_hash_cost(unsigned long cost) { hashCost = cost; }

std::string lock_hash_password(const char* password) {
  std::string salt = new_salt();
  if (salt.empty() || !password) return {};
  return hash_with(password, salt.c_str());
}

// Two salt characters and eleven of hash make 13; the modern forms begin with '$'.
bool lock_hash_is_legacy(const std::string& stored) { return stored.size() == 13 && stored[0] != '$'; }

LockCheck lock_check_password(const char* password, const std::string& stored, std::string* replacement) {
  if (!password || stored.empty()) return LockCheck::kWrong;
  std::string h = hash_with(password, stored.c_str());
  if (h.empty() || !same(h, stored)) return LockCheck::kWrong;
  if (!lock_hash_is_legacy(stored)) return LockCheck::kRight;
  std::string fresh = lock_hash_password(password);
  // The password did match, so failing to make a new hash still unlocks and the stored one stays
  // in use.
  if (fresh.empty()) return LockCheck::kRight;
  if (replacement) *replacement = fresh;
  return LockCheck::kRightRehash;
}

void lock_wipe(char* buffer, size_t size) {
  if (!buffer) return;
  volatile char* p = buffer;
  for (size_t i = 0; i < size; ++i) p[i] = 0;
}

void lock_wipe(std::string* text) {
  if (!text) return;
  lock_wipe(text->data(), text->size());
  text->clear();
}
