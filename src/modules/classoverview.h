#pragma once

// own
#include "history.h"
#include "results.h"
#include "platform/sqlconnection.h"
// std
#include <cstdint>
#include <string>
#include <vector>

// A class at a glance for the teacher: every pupil of a class (or every listed player) on every
// task any of them has begun, the time each pupil played in a period and the day each last
// played, and per task the class's share right and its items most often wrong. Read in a few
// statements over the whole class, never one per pupil or task, so that a class of thirty on
// a hundred tasks opens at once also from the server.
class TClassOverview
{
public:
    // How many items most often wrong each task keeps.
    static constexpr size_t MostWrongShown = 5;

    // One pupil on one task: the progress row's counts.
    struct Cell {
        int32_t right = 0;
        int32_t wrong = 0;
        int32_t total = 0;
        bool begun = false; // some item answered
        // Whole per cent answered right (rounded down); -1 when not begun or without items.
        int32_t Percent() const;
    };
    struct Pupil {
        int32_t id = 0;
        std::string name;
        int32_t secondsPlayed = 0; // in the period read
        std::string lastPlayed; // 'YYYY-MM-DD' of the last game ever; "" when none
    };
    struct Task {
        TResults::TaskInfo info;
        int32_t right = 0; // over the pupils who began it
        int32_t total = 0;
        int32_t pupils = 0; // who began it
        std::vector<TResults::WrongItem> mostOftenWrong;
        int32_t Percent() const;
    };

    // Reads the overview of the class AClassId (0: every listed player) with the time played in
    // the period around ANowMs. ACatalogue: the open tasks.db (nullptr: one's own tasks only).
    // A database without classes shows every player; one without history shows no time.
    // Throws DbError.
    static TClassOverview Read(platform::SqlConnection &APlayers, platform::SqlConnection *ACatalogue, int32_t AClassId,
                               bool AHasClasses, bool AHasHistory, TGameHistory::Period APeriod, int64_t ANowMs);

    // Pupils by name; tasks grouped by subject, in the order of the task lists.
    std::vector<Pupil> pupils;
    std::vector<Task> tasks;
    const Cell &At(size_t APupil, size_t ATask) const { return cells[APupil * tasks.size() + ATask]; }

private:
    std::vector<Cell> cells; // pupil by pupil, a cell per task
};
