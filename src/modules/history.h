#pragma once

// own
#include "platform/sqlconnection.h"
// std
#include <cstdint>
#include <string>
#include <vector>

// The dated history of the games (tGameHistory): one row per game of a pupil on a task, for a
// pupil or a whole class over a period, and the right answers of each week, for the teacher's
// windows and charts. Weeks begin on Monday; dates are the computer's local time.
class TGameHistory
{
public:
    enum class Period {
        ThisWeek, // from Monday 00:00 of the current week
        ThisMonth, // from the 1st of the current month, 00:00
        All,
    };

    struct Game {
        int32_t playerId = 0;
        std::string player;
        int32_t taskId = 0;
        std::string startedAt; // 'YYYY-MM-DD HH:MM:SS.mmm'
        int32_t secondsPlayed = 0;
        int32_t turns = 0;
        int32_t right = 0;
        int32_t wrong = 0;
        int32_t unanswered = 0;
    };
    struct Week {
        std::string monday; // 'YYYY-MM-DD'
        int32_t games = 0;
        int32_t turns = 0;
        int32_t right = 0;
        int32_t wrong = 0;
        int32_t unanswered = 0;
    };

    // APlayers: the open players database, which must hold the history (HasHistory()).
    explicit TGameHistory(platform::SqlConnection &APlayers);

    // The games of one pupil, or of the pupils of a class now (removed players left out), that
    // began in the period around ANowMs (milliseconds since 1970 UTC, as the game's clock
    // tells it); oldest first.
    std::vector<Game> OfPlayer(int32_t APlayerId, Period APeriod, int64_t ANowMs);
    std::vector<Game> OfClass(int32_t AClassId, Period APeriod, int64_t ANowMs);
    // The games of every listed pupil on the task ATaskId in the period; oldest first.
    std::vector<Game> OfTask(int32_t ATaskId, Period APeriod, int64_t ANowMs);

    // The weeks from the first game's to the last one's, each with its games, turns and
    // answers right, wrong and missing; a week without games is there with zeros, so that a chart shows the gap.
    static std::vector<Week> PerWeek(const std::vector<Game> &AGames);

    // The moment AMs as the history writes it: local time 'YYYY-MM-DD HH:MM:SS.mmm'.
    static std::string Moment(int64_t AMs);
    // Where the period around ANowMs begins, as Moment writes it; "" for all the time.
    static std::string PeriodStart(Period APeriod, int64_t ANowMs);

private:
    std::vector<Game> Read(const std::string &AWhere, int32_t AId, Period APeriod, int64_t ANowMs);

    platform::SqlConnection &m_players;
};
