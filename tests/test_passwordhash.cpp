// The teacher's password is kept as a salted slow hash: what is stored reveals nothing, the
// right password matches, and nothing else does.

// own
#include "platform/passwordhash.h"
// third-party
#include <gtest/gtest.h>
// std
#include <string>

using namespace platform::passwordhash;

namespace {

TEST(PasswordHash, storesNoPasswordAndMatchesOnlyTheRightOne)
{
    const std::string password = "Учитель 2026!";
    const std::string stored = Hash(password);
    EXPECT_EQ(stored.find(password), std::string::npos);
    EXPECT_EQ(stored.rfind("$argon2id$", 0), 0u) << stored;
    EXPECT_NE(Hash(password), stored) << "each hash has a salt of its own";
    EXPECT_TRUE(Matches(stored, password));
    for (const std::string &other : {std::string(), std::string("учитель 2026!"), password + " ", password.substr(1)})
        EXPECT_FALSE(Matches(stored, other)) << other;
}

TEST(PasswordHash, aStoredTextThatIsNoHashMatchesNothing)
{
    for (const std::string &stored : {std::string(), std::string("secret"), std::string(200, '$')}) {
        EXPECT_FALSE(Matches(stored, stored)) << stored;
        EXPECT_FALSE(Matches(stored, ""));
    }
}

} // namespace
