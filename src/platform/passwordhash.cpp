// own
#include "passwordhash.h"
// third-party
#include <sodium.h>
// std
#include <stdexcept>

namespace platform::passwordhash {

namespace {

// The interactive costs: about a tenth of a second and 64 MiB on a school computer, so that
// trying passwords one after another on a copied file is slow.
constexpr unsigned long long OpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t MemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void Initialise()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

std::string Hash(const std::string &APassword)
{
    Initialise();
    char stored[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(stored, APassword.data(), APassword.size(), OpsLimit, MemLimit) != 0)
        throw std::runtime_error("not enough memory to hash the password");
    return stored;
}

bool Matches(const std::string &AStored, const std::string &APassword)
{
    Initialise();
    if (AStored.empty() || AStored.size() >= crypto_pwhash_STRBYTES)
        return false;
    char stored[crypto_pwhash_STRBYTES] = {};
    AStored.copy(stored, AStored.size());
    return crypto_pwhash_str_verify(stored, APassword.data(), APassword.size()) == 0;
}

} // namespace platform::passwordhash
