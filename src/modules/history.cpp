// own
#include "history.h"
// Qt
#include <QDate>
#include <QDateTime>

TGameHistory::TGameHistory(platform::SqlConnection &APlayers)
    : m_players(APlayers)
{
}

std::string TGameHistory::Moment(int64_t AMs)
{
    return QDateTime::fromMSecsSinceEpoch(AMs).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
}

std::string TGameHistory::PeriodStart(Period APeriod, int64_t ANowMs)
{
    const QDate today = QDateTime::fromMSecsSinceEpoch(ANowMs).date();
    switch (APeriod) {
    case Period::ThisWeek:
        return today.addDays(1 - today.dayOfWeek()).toString(Qt::ISODate).toStdString() + " 00:00:00.000";
    case Period::ThisMonth:
        return QDate(today.year(), today.month(), 1).toString(Qt::ISODate).toStdString() + " 00:00:00.000";
    case Period::All:
        break;
    }
    return {};
}

std::vector<TGameHistory::Game> TGameHistory::OfPlayer(int32_t APlayerId, Period APeriod, int64_t ANowMs)
{
    return Read("h.playerId = :id", APlayerId, APeriod, ANowMs);
}

std::vector<TGameHistory::Game> TGameHistory::OfClass(int32_t AClassId, Period APeriod, int64_t ANowMs)
{
    return Read("p.isDeleted = 0 AND h.playerId IN (SELECT playerId FROM tClassMembers WHERE classId = :id)", AClassId,
                APeriod, ANowMs);
}

std::vector<TGameHistory::Game> TGameHistory::OfTask(int32_t ATaskId, Period APeriod, int64_t ANowMs)
{
    return Read("p.isDeleted = 0 AND h.taskId = :id", ATaskId, APeriod, ANowMs);
}

std::vector<TGameHistory::Game> TGameHistory::Read(const std::string &AWhere, int32_t AId, Period APeriod,
                                                   int64_t ANowMs)
{
    // The texts compare as the moments they write: every one has the same fixed shape.
    const std::string from = PeriodStart(APeriod, ANowMs);
    const platform::SqlRows rows = m_players.query(
        "SELECT h.playerId, CAST( p.name as VARCHAR) as player, h.taskId, h.startedAt, h.secondsPlayed,\n"
        "  h.turns, h.rightAnswers, h.wrongAnswers, h.unanswered\n"
        "FROM tGameHistory h\n"
        "INNER JOIN tPlayers p ON p.id = h.playerId\n"
        "WHERE "
            + AWhere
            + " AND h.startedAt >= :since\n"
              "ORDER BY h.startedAt, h.playerId, h.taskId",
        [&](const std::string &name) { return name == "id" ? platform::SqlValue(AId) : platform::SqlValue(from); });
    std::vector<Game> games;
    games.reserve(rows.rows.size());
    for (const std::vector<platform::SqlValue> &row : rows.rows)
        games.push_back({row[0].asInteger(), row[1].asString(), row[2].asInteger(), row[3].asString(),
                         row[4].asInteger(), row[5].asInteger(), row[6].asInteger(), row[7].asInteger(),
                         row[8].asInteger()});
    return games;
}

std::vector<TGameHistory::Week> TGameHistory::PerWeek(const std::vector<Game> &AGames)
{
    std::vector<Week> weeks;
    QDate first, last;
    const auto mondayOf = [](const std::string &moment) {
        const QDate day = QDate::fromString(QString::fromStdString(moment.substr(0, 10)), Qt::ISODate);
        return day.isValid() ? day.addDays(1 - day.dayOfWeek()) : QDate();
    };
    for (const Game &game : AGames) {
        const QDate monday = mondayOf(game.startedAt);
        if (!monday.isValid())
            continue;
        if (!first.isValid() || monday < first)
            first = monday;
        if (!last.isValid() || monday > last)
            last = monday;
    }
    if (!first.isValid())
        return weeks;
    for (QDate monday = first; monday <= last; monday = monday.addDays(7))
        weeks.push_back({monday.toString(Qt::ISODate).toStdString(), 0, 0, 0, 0, 0});
    for (const Game &game : AGames) {
        const QDate monday = mondayOf(game.startedAt);
        if (!monday.isValid())
            continue;
        Week &week = weeks[static_cast<size_t>(first.daysTo(monday) / 7)];
        ++week.games;
        week.turns += game.turns;
        week.right += game.right;
        week.wrong += game.wrong;
        week.unanswered += game.unanswered;
    }
    return weeks;
}
