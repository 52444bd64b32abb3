#pragma once

// own
#include "platform/sqlconnection.h"
// std
#include <string>

// The teacher's password of a players database (tSettings, "teacherPassword"): kept only as a
// salted, slow hash and checked in constant time. With it set, the game asks for it before a
// change a child should not make (the game's time, removing or renaming a player, the teacher's
// windows, the network and the update).
class TTeacherLock
{
public:
    static constexpr const char *PasswordSetting = "teacherPassword";

    // APlayers: the open players database, with its settings table.
    explicit TTeacherLock(platform::SqlConnection &APlayers);

    // True when a password is set.
    bool IsSet();
    // True when APassword is the password set (never when none is set).
    bool Matches(const std::string &APassword);
    // Sets the password APassword; an empty one removes it. Throws DbError when it cannot be
    // stored.
    void Set(const std::string &APassword);
    // Removes the password, as the teacher's tool does for a forgotten one; true when one was set.
    // Throws DbError when the row cannot be removed.
    bool Remove();

    // The text kept for the password ("" when none is set).
    std::string Stored();

private:
    platform::SqlConnection &m_players;
};
