#pragma once

// std
#include <string>

// Passwords kept only as a salted, deliberately slow hash: the stored text holds the salt and
// the cost, never the password, and a check compares in constant time.
//
// New hashes are bcrypt ("$2a$", through libxcrypt), the one slow hash a PostgreSQL server can
// check itself (pgcrypto's crypt()), so that one stored text serves players.db and the server
// alike. Argon2id hashes (libsodium) written by earlier versions are still checked.
namespace platform::passwordhash {

// The bcrypt cost the program writes: 2^11 rounds, about a tenth of a second.
constexpr int BcryptCost = 11;
// Bytes of a password bcrypt reads; the rest would be ignored, so longer ones are refused.
constexpr size_t MaxPasswordBytes = 72;
// A POSIX regular expression for exactly the bcrypt texts Hash writes: the server checks a
// stored text with it before it lets crypt() near it.
const char *BcryptPattern();

// The text to store for APassword; throws std::runtime_error when the system cannot make one
// (no random salt) or the password is longer than MaxPasswordBytes.
std::string Hash(const std::string &APassword);

// Whether AStored is a hash of the program's own making: bcrypt of BcryptCost, or Argon2id of
// the costs earlier versions wrote. Any other cost is refused unread, so that a crafted text
// cannot make one check take minutes or gigabytes.
bool IsOwnForm(const std::string &AStored);

// Whether APassword is the one AStored was made from. A stored text that is not of the
// program's own form matches no password.
bool Matches(const std::string &AStored, const std::string &APassword);

} // namespace platform::passwordhash
