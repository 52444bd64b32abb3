#pragma once

// std
#include <array>
#include <cstdint>
#include <string>
#include <vector>

// When an item of a task comes back: Leitner's boxes. An item answered right when it is due (or
// for the first time) moves up one box and is due again after that box's interval; an item
// answered wrong goes back to the start and is due the next day. A right answer before the item
// is due changes nothing: cramming on one day does not make an item last.
//
// Days are whole days of the game clock's calendar (QDate::toJulianDay), so tests can play
// weeks in virtual time.
namespace spaced {

// The days until an item in box 1, 2, ... is due again.
inline constexpr std::array<int32_t, 5> IntervalDays = {1, 3, 7, 16, 35};
// New items a game brings in at the most, so that a child is never flooded.
inline constexpr int32_t NewItemsPerGame = 5;
// "Learnt": answered right on this many separate days, the last interval at least a week.
inline constexpr int32_t LearntAfterDays = 3;
inline constexpr int32_t LearntIntervalDays = 7;

struct Schedule {
    int32_t box = 0; // 0: never answered right since the start (or since the last wrong answer)
    int64_t dueDay = 0; // the day it is due; meaningful once answered
    int64_t lastDay = 0; // the day it was last answered; 0: never
    int64_t lastRightDay = 0; // the day it was last answered right; 0: never
    int32_t rightDays = 0; // separate days it was answered right

    bool answered() const { return lastDay != 0; }
    bool operator==(const Schedule &other) const;
};

// The schedule after an answer on AToday.
Schedule Answered(Schedule ASchedule, bool ARight, int64_t AToday);

// One item's schedule kept by two computers on which the same child played: the one answered on
// the later day wins; on the same day the higher box (a right answer there counts, as the child
// did know it), then the more days answered right.
Schedule Merged(const Schedule &AOurs, const Schedule &ATheirs);

// Whether the item is due on AToday (answered before, and its day has come).
bool IsDue(const Schedule &ASchedule, int64_t AToday);

// Whether the item counts as learnt.
bool IsLearnt(const Schedule &ASchedule);

// What a board takes first.
enum class Priority : uint8_t { Due, Wrong, New, Rest };

struct Item {
    std::string question;
    Schedule schedule;
    bool wrong = false; // answered wrong last time (the progress row's "wrong")
    // Answered right before its days were kept (the progress row's "right" without a schedule):
    // not new, and not due either.
    bool right = false;
};

// The order in which a board takes AItems on AToday: due items (the longest overdue first), then
// those answered wrong, then at most ANewAllowed new ones, then the rest (the longest unseen first).
// Items of equal standing keep their order in AItems, or in AStanding (the indices of AItems in
// the order the caller drew, say at random) when given. With ALimit only the first ALimit places
// are ordered and returned (a board takes a handful of a long task).
std::vector<size_t> BoardOrder(const std::vector<Item> &AItems, int64_t AToday, int32_t ANewAllowed,
                               size_t ALimit = SIZE_MAX, const std::vector<int32_t> *AStanding = nullptr);
Priority PriorityOf(const Item &AItem, int64_t AToday);

// One task's figures for the records and the summary.
struct Counts {
    int32_t learnt = 0;
    int32_t due = 0;
    int32_t fresh = 0; // never answered
};
Counts CountsOf(const std::vector<Schedule> &ASchedules, int64_t AToday);

} // namespace spaced
