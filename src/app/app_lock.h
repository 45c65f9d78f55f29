// The application lock's password: only a salted one-way hash is ever stored (yescrypt, or
// SHA-512 crypt where the system library lacks it). Hashes in the old two-character-salt form
// still unlock, and the caller then stores the modern hash it is handed in their place.
#pragma once
#include <string>

// A new hash of the password; empty when the library could make none.
std::string lock_hash_password(const char* password);

enum class LockCheck { kWrong, kRight, kRightRehash };
// Checks the password against a stored hash. kRightRehash: it matched an old-form hash, and
// *replacement holds the modern hash to store instead.
LockCheck lock_check_password(const char* password, const std::string& stored, std::string* replacement);

// Whether the stored hash is in the old two-character-salt form.
bool lock_hash_is_legacy(const std::string& stored);

// Overwrites a password buffer in a way the compiler may not drop.
void lock_wipe(char* buffer, size_t size);
void lock_wipe(std::string* text);

// The cost given to new hashes: 0 is the library's default; the tests ask for the cheapest.
void lock_set_hash_cost(unsigned long cost);
