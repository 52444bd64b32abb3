// The teacher's password is kept as a salted slow hash: what is stored reveals nothing, the
// right password matches, and nothing else does; a stored text of other costs than the
// program's own is refused before any work is spent on it.

// own
#include "platform/passwordhash.h"
// third-party
#include <gtest/gtest.h>
#include <sodium.h>
// std
#include <string>

using namespace platform::passwordhash;

namespace {

TEST(PasswordHash, storesNoPasswordAndMatchesOnlyTheRightOne)
{
    const std::string password = "Учитель 2026!";
    const std::string stored = Hash(password);
    EXPECT_EQ(stored.find(password), std::string::npos);
    EXPECT_EQ(stored.rfind("$2a$11$", 0), 0u) << stored;
    EXPECT_TRUE(IsOwnForm(stored));
    EXPECT_NE(Hash(password), stored) << "each hash has a salt of its own";
    EXPECT_TRUE(Matches(stored, password));
    for (const std::string &other : {std::string(), std::string("учитель 2026!"), password + " ", password.substr(1),
                                     password + std::string(1, '\0') + "x"})
        EXPECT_FALSE(Matches(stored, other)) << other;
}

TEST(PasswordHash, aPasswordLongerThanBcryptReadsIsRefusedNotCut)
{
    const std::string longest(MaxPasswordBytes, 'a');
    EXPECT_TRUE(Matches(Hash(longest), longest));
    EXPECT_THROW(Hash(longest + "b"), std::runtime_error);
    EXPECT_FALSE(Matches(Hash(longest), longest + "b")) << "bcrypt alone would ignore the 73rd byte";
}

TEST(PasswordHash, anEarlierVersionsArgonHashStillMatches)
{
    ASSERT_GE(sodium_init(), 0);
    char stored[crypto_pwhash_STRBYTES];
    const std::string password = "Сова-2024";
    ASSERT_EQ(crypto_pwhash_str(stored, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                                crypto_pwhash_MEMLIMIT_INTERACTIVE),
              0);
    EXPECT_TRUE(IsOwnForm(stored));
    EXPECT_TRUE(Matches(stored, password));
    EXPECT_FALSE(Matches(stored, "сова-2024"));
}

TEST(PasswordHash, aStoredTextThatIsNoHashMatchesNothing)
{
    for (const std::string &stored : {std::string(), std::string("secret"), std::string(200, '$')}) {
        EXPECT_FALSE(IsOwnForm(stored)) << stored;
        EXPECT_FALSE(Matches(stored, stored)) << stored;
        EXPECT_FALSE(Matches(stored, ""));
    }
}

// Texts that would make one check cost minutes or gigabytes, or that the program never writes:
// refused unread. A check of any of them returning at all is part of the test.
TEST(PasswordHash, costsOtherThanTheProgramsOwnAreRefusedWithoutBeingRun)
{
    const std::string salt = "abcdefghijklmnopqrstuu";
    const std::string digest = "0123456789012345678901234567890";
    const std::string argon = "$argon2id$v=19$m=%M,t=%T,p=1$c2FsdHNhbHRzYWx0c2FsdA$"
                              "9S7Al5G3aBbUHqAdXtVZ9a4i5HNkzK0fe0v8MCbCqUk";
    const auto argonWith = [&](const std::string &m, const std::string &t) {
        std::string text = argon;
        text.replace(text.find("%M"), 2, m);
        text.replace(text.find("%T"), 2, t);
        return text;
    };
    for (const std::string &stored : {
             "$2a$31$" + salt + digest, // 2^31 rounds: days
             "$2a$12$" + salt + digest, // another cost
             "$2b$11$" + salt + digest, // another variant
             "$2a$11$" + salt + digest.substr(1), // cut short
             argonWith("2097152", "2"), // 2 GiB
             argonWith("65536", "1000"), // a thousand passes
             std::string("$argon2i$v=19$m=65536,t=2,p=1$c2FsdA$c2FsdA"),
         }) {
        EXPECT_FALSE(IsOwnForm(stored)) << stored;
        EXPECT_FALSE(Matches(stored, "Сова-2024")) << stored;
    }
}

} // namespace
