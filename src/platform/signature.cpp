// own
#include "signature.h"
// third-party
#include <sodium.h>
// std
#include <stdexcept>

namespace platform::signature {

namespace {

void Initialise()
{
    // Safe to call from many threads and many times; fails only without a random source.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium could not be initialised");
}

std::string Trimmed(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

std::string ToBase64(const unsigned char *data, size_t size)
{
    std::string text(sodium_base64_encoded_len(size, sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(text.data(), text.size(), data, size, sodium_base64_VARIANT_ORIGINAL);
    text.resize(text.size() - 1); // the terminating zero
    return text;
}

// Exactly ASize bytes decoded from AText, or false.
bool FromBase64(const std::string &AText, unsigned char *AOut, size_t ASize)
{
    const std::string text = Trimmed(AText);
    size_t length = 0;
    const char *end = nullptr;
    if (sodium_base642bin(AOut, ASize, text.data(), text.size(), nullptr, &length, &end, sodium_base64_VARIANT_ORIGINAL)
        != 0)
        return false;
    return length == ASize && end == text.data() + text.size();
}

} // namespace

KeyPair NewKeyPair()
{
    Initialise();
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(publicKey, secretKey);
    KeyPair pair{ToBase64(publicKey, sizeof publicKey), ToBase64(secretKey, sizeof secretKey)};
    sodium_memzero(secretKey, sizeof secretKey);
    return pair;
}

bool IsPublicKey(const std::string &AText)
{
    Initialise();
    unsigned char key[crypto_sign_PUBLICKEYBYTES];
    return FromBase64(AText, key, sizeof key);
}

std::vector<std::string> ParseKeyList(const std::string &AText, std::vector<std::string> *AInvalid)
{
    std::vector<std::string> keys;
    std::string word;
    const auto take = [&] {
        if (word.empty())
            return;
        if (IsPublicKey(word))
            keys.push_back(word);
        else if (AInvalid)
            AInvalid->push_back(word);
        word.clear();
    };
    for (const char c : AText) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',' || c == ';')
            take();
        else
            word += c;
    }
    take();
    return keys;
}

std::string Sign(const std::string &AMessage, const std::string &ASecretKey)
{
    Initialise();
    unsigned char secretKey[crypto_sign_SECRETKEYBYTES];
    if (!FromBase64(ASecretKey, secretKey, sizeof secretKey))
        throw std::invalid_argument("not a secret key");
    unsigned char signature[crypto_sign_BYTES];
    crypto_sign_detached(signature, nullptr, reinterpret_cast<const unsigned char *>(AMessage.data()), AMessage.size(),
                         secretKey);
    sodium_memzero(secretKey, sizeof secretKey);
    return ToBase64(signature, sizeof signature);
}

bool Verify(const std::string &AMessage, const std::string &ASignature, const std::string &APublicKey)
{
    Initialise();
    unsigned char signature[crypto_sign_BYTES];
    unsigned char publicKey[crypto_sign_PUBLICKEYBYTES];
    if (!FromBase64(ASignature, signature, sizeof signature) || !FromBase64(APublicKey, publicKey, sizeof publicKey))
        return false;
    return crypto_sign_verify_detached(signature, reinterpret_cast<const unsigned char *>(AMessage.data()),
                                       AMessage.size(), publicKey)
        == 0;
}

} // namespace platform::signature
