#pragma once

// std
#include <string>
#include <vector>

// Ed25519 signatures of whole files (libsodium): the publisher of a catalogue signs it with a
// secret key it keeps to itself, and the program checks the signature with the public key it
// carries. Keys and signatures travel as one line of base64 text, so that a key can be pasted
// into a setting and a signature served as a small text file.
namespace platform::signature {

struct KeyPair {
    std::string publicKey; // base64 of the 32-byte public key
    std::string secretKey; // base64 of the 64-byte secret key
};

// A fresh key pair from the system's random source.
KeyPair NewKeyPair();

// Whether AText (spaces around it ignored) is a public key in the form above.
bool IsPublicKey(const std::string &AText);

// The keys of a setting: separated by spaces, commas, semicolons or line ends. Words that are
// no public key go to AInvalid when it is given.
std::vector<std::string> ParseKeyList(const std::string &AText, std::vector<std::string> *AInvalid = nullptr);

// The signature of AMessage as one line of base64; throws std::invalid_argument when
// ASecretKey is no secret key in the form above.
std::string Sign(const std::string &AMessage, const std::string &ASecretKey);

// Whether ASignature (base64, spaces around it ignored) is AMessage signed by the secret half
// of APublicKey. A malformed signature or key never verifies.
bool Verify(const std::string &AMessage, const std::string &ASignature, const std::string &APublicKey);

} // namespace platform::signature
