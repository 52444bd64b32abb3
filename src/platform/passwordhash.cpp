// own
#include "passwordhash.h"
// third-party
#include <crypt.h>
#include <sodium.h>
// std
#include <cstring>
#include <memory>
#include <regex>
#include <stdexcept>

namespace platform::passwordhash {

namespace {

// The Argon2id costs earlier versions wrote: about a tenth of a second and 64 MiB.
constexpr unsigned long long ArgonOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t ArgonMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

void Initialise()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

bool IsBcrypt(const std::string &AStored)
{
    static const std::regex own(BcryptPattern(), std::regex::extended);
    return std::regex_match(AStored, own);
}

bool IsArgon(const std::string &AStored)
{
    if (AStored.rfind("$argon2id$", 0) != 0 || AStored.size() >= crypto_pwhash_STRBYTES)
        return false;
    Initialise();
    // 0: a valid hash of exactly these costs; 1: other costs; -1: not a hash at all.
    return crypto_pwhash_str_needs_rehash(AStored.c_str(), ArgonOpsLimit, ArgonMemLimit) == 0;
}

bool SameBytes(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && sodium_memcmp(a.data(), b.data(), a.size()) == 0;
}

} // namespace

const char *BcryptPattern()
{
    return "^\\$2a\\$11\\$[./A-Za-z0-9]{53}$";
}

std::string Hash(const std::string &APassword)
{
    if (APassword.size() > MaxPasswordBytes)
        throw std::runtime_error("пароль длиннее " + std::to_string(MaxPasswordBytes) + " байт");
    char salt[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn("$2a$", BcryptCost, nullptr, 0, salt, sizeof salt))
        throw std::runtime_error("не удалось получить случайную соль для пароля");
    auto data = std::make_unique<crypt_data>();
    const char *hash = crypt_rn(APassword.c_str(), salt, data.get(), sizeof *data);
    if (!hash || hash[0] == '*')
        throw std::runtime_error("не удалось вычислить хеш пароля");
    std::string stored = hash;
    sodium_memzero(data.get(), sizeof *data);
    if (!IsBcrypt(stored))
        throw std::runtime_error("хеш пароля получился не того вида");
    return stored;
}

bool IsOwnForm(const std::string &AStored)
{
    return IsBcrypt(AStored) || IsArgon(AStored);
}

bool Matches(const std::string &AStored, const std::string &APassword)
{
    // A password with a NUL byte would be cut there by crypt(): it is not the one stored.
    if (APassword.find('\0') != std::string::npos)
        return false;
    if (IsBcrypt(AStored)) {
        if (APassword.size() > MaxPasswordBytes)
            return false;
        auto data = std::make_unique<crypt_data>();
        const char *hash = crypt_rn(APassword.c_str(), AStored.c_str(), data.get(), sizeof *data);
        const bool same = hash && SameBytes(hash, AStored);
        sodium_memzero(data.get(), sizeof *data);
        return same;
    }
    if (!IsArgon(AStored))
        return false;
    char stored[crypto_pwhash_STRBYTES] = {};
    AStored.copy(stored, AStored.size());
    return crypto_pwhash_str_verify(stored, APassword.data(), APassword.size()) == 0;
}

} // namespace platform::passwordhash
