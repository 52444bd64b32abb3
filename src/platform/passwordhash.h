#pragma once

// std
#include <string>

// Passwords kept only as a salted, deliberately slow hash (Argon2id through libsodium's
// crypto_pwhash_str): the stored text holds the salt and the cost, never the password, and a
// check compares in constant time.
namespace platform::passwordhash {

// The text to store for APassword; throws std::runtime_error when the system cannot give the
// memory the hash needs.
std::string Hash(const std::string &APassword);

// Whether APassword is the one AStored was made from. A stored text that is no such hash
// matches no password.
bool Matches(const std::string &AStored, const std::string &APassword);

} // namespace platform::passwordhash
