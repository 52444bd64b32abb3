// own
#include "teacherlock.h"
#include "platform/passwordhash.h"

namespace {

platform::SqlParams Named(const std::string &AValue)
{
    return [AValue](const std::string &name) {
        return name == "name" ? platform::SqlValue(std::string(TTeacherLock::PasswordSetting))
                              : platform::SqlValue(AValue);
    };
}

} // namespace

TTeacherLock::TTeacherLock(platform::SqlConnection &APlayers)
    : m_players(APlayers)
{
}

std::string TTeacherLock::Stored()
{
    const platform::SqlRows rows =
        m_players.query("SELECT textValue FROM tSettings WHERE name = :name", Named(std::string()));
    if (rows.rows.empty() || rows.rows.front().front().isNull())
        return {};
    return rows.rows.front().front().asString();
}

bool TTeacherLock::IsSet()
{
    return !Stored().empty();
}

bool TTeacherLock::Matches(const std::string &APassword)
{
    const std::string stored = Stored();
    return !stored.empty() && platform::passwordhash::Matches(stored, APassword);
}

void TTeacherLock::Set(const std::string &APassword)
{
    // Hashed before the write: the slow hash never holds the players' database.
    const std::string stored = APassword.empty() ? std::string() : platform::passwordhash::Hash(APassword);
    m_players.writeTransaction([&] {
        const platform::SqlRows rows =
            m_players.query("SELECT count(*) FROM tSettings WHERE name = :name", Named(std::string()));
        if (rows.rows.front().front().asInteger() > 0)
            m_players.write("UPDATE tSettings SET textValue = :value WHERE name = :name", Named(stored));
        else
            m_players.write("INSERT INTO tSettings (name, textValue) VALUES (:name, :value)", Named(stored));
    });
}

bool TTeacherLock::Remove()
{
    const bool wasSet = IsSet();
    m_players.writeTransaction(
        [&] { m_players.write("DELETE FROM tSettings WHERE name = :name", Named(std::string())); });
    return wasSet;
}
