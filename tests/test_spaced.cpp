// When items come back: the boxes an answer moves an item through, what counts as learnt, and
// the order in which a board takes items on a given day.

// own
#include "gameplay/spacedschedule.h"
// third-party
#include <gtest/gtest.h>
// std
#include <string>
#include <vector>

using namespace spaced;

namespace {

struct Answer {
    int64_t day;
    bool right;
};

struct Path {
    const char *name;
    std::vector<Answer> answers;
    int32_t box;
    int64_t dueDay;
    int32_t rightDays;
    bool learnt;
};

class SchedulePathTest : public ::testing::TestWithParam<Path>
{
};

TEST_P(SchedulePathTest, endsInItsBoxDueOnItsDay)
{
    const Path &path = GetParam();
    Schedule schedule;
    for (const Answer &answer : path.answers)
        schedule = Answered(schedule, answer.right, answer.day);
    EXPECT_EQ(schedule.box, path.box);
    EXPECT_EQ(schedule.dueDay, path.dueDay);
    EXPECT_EQ(schedule.rightDays, path.rightDays);
    EXPECT_EQ(IsLearnt(schedule), path.learnt);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, SchedulePathTest,
    ::testing::Values(
        Path{"firstRight", {{100, true}}, 1, 101, 1, false}, Path{"firstWrong", {{100, false}}, 0, 101, 0, false},
        // Each right answer on its day moves one box on: 1, 3, 7, 16, 35 days.
        Path{"rightOnEveryDueDay",
             {{100, true}, {101, true}, {104, true}, {111, true}, {127, true}, {162, true}},
             5,
             197,
             6,
             true},
        Path{"rightLateStillMovesOn", {{100, true}, {130, true}}, 2, 133, 2, false},
        // Cramming: right again and again on one day moves nothing and counts one day.
        Path{"crammingOnOneDay", {{100, true}, {100, true}, {100, true}}, 1, 101, 1, false},
        // Before its day a right answer keeps the box, but it is another day it was known.
        Path{"rightBeforeItsDay", {{100, true}, {101, true}, {102, true}}, 2, 104, 3, false},
        // A wrong answer anywhere goes back to the start.
        Path{"wrongAfterThreeBoxes", {{100, true}, {101, true}, {104, true}, {111, false}}, 0, 112, 3, false},
        // Three separate right days with a week's interval: learnt.
        Path{"learntOnTheThirdBox", {{100, true}, {101, true}, {104, true}}, 3, 111, 3, true},
        Path{"threeDaysButShortIntervals", {{100, true}, {101, false}, {102, true}, {103, true}}, 2, 106, 3, false}),
    [](const auto &info) { return std::string(info.param.name); });

Item Make(const std::string &question, Schedule schedule, bool wrong = false)
{
    return Item{question, schedule, wrong};
}

Schedule DueOn(int64_t day, int32_t box = 1)
{
    Schedule schedule;
    schedule.box = box;
    schedule.dueDay = day;
    schedule.lastDay = day - 1;
    schedule.lastRightDay = day - 1;
    schedule.rightDays = 1;
    return schedule;
}

std::vector<std::string> Questions(const std::vector<Item> &items, const std::vector<size_t> &order)
{
    std::vector<std::string> questions;
    for (size_t index : order)
        questions.push_back(items[index].question);
    return questions;
}

TEST(BoardOrder, dueThenWrongThenAFewNewThenTheRestLongestUnseenFirst)
{
    const int64_t today = 500;
    Schedule wrongYesterday = Answered(Schedule{}, false, today - 1);
    wrongYesterday.dueDay = today + 1; // answered wrong today: due tomorrow, wrong now
    const std::vector<Item> items = {
        Make("new1", {}),
        Make("rest-seen-lately", DueOn(today + 5)),
        Make("due-today", DueOn(today)),
        Make("wrong", wrongYesterday, true),
        Make("new2", {}),
        Make("overdue", DueOn(today - 10)),
        Make("new3", {}),
        Make("rest-seen-long-ago",
             [] {
                 Schedule s = DueOn(today + 2);
                 s.lastDay = today - 30;
                 return s;
             }()),
    };
    EXPECT_EQ(Questions(items, BoardOrder(items, today, 2)),
              (std::vector<std::string>{"overdue", "due-today", "wrong", "new1", "new2", "rest-seen-long-ago",
                                        "rest-seen-lately", "new3"}));
}

TEST(BoardOrder, withNothingDueAndNothingNewItIsTheStoredOrder)
{
    const std::vector<Item> items = {Make("a", DueOn(900)), Make("b", DueOn(900)), Make("c", DueOn(900))};
    EXPECT_EQ(BoardOrder(items, 100, NewItemsPerGame), (std::vector<size_t>{0, 1, 2}));
}

TEST(ScheduleCounts, learntDueAndNewOfATask)
{
    Schedule learnt;
    for (int64_t day : {100, 101, 104})
        learnt = Answered(learnt, true, day);
    const Counts counts = CountsOf({learnt, DueOn(105), Schedule{}, Schedule{}, DueOn(300)}, 105);
    EXPECT_EQ(counts.learnt, 1);
    EXPECT_EQ(counts.due, 1);
    EXPECT_EQ(counts.fresh, 2);
}

// One item's schedule kept by two computers.
struct MergeCase {
    const char *name;
    Schedule ours;
    Schedule theirs;
    bool oursWins;
};

Schedule Kept(int64_t lastDay, int32_t box, int32_t rightDays)
{
    Schedule schedule;
    schedule.lastDay = lastDay;
    schedule.box = box;
    schedule.dueDay = lastDay + (box > 0 ? IntervalDays[static_cast<size_t>(box - 1)] : 1);
    schedule.rightDays = rightDays;
    return schedule;
}

class ScheduleMergeTest : public ::testing::TestWithParam<MergeCase>
{
};

TEST_P(ScheduleMergeTest, theLaterDayWinsThenTheHigherBoxThenMoreRightDays)
{
    const MergeCase &c = GetParam();
    EXPECT_EQ(Merged(c.ours, c.theirs), c.oursWins ? c.ours : c.theirs);
    EXPECT_EQ(Merged(c.theirs, c.ours), c.oursWins ? c.ours : c.theirs) << "whichever computer saves last";
}

INSTANTIATE_TEST_SUITE_P(
    Computers, ScheduleMergeTest,
    ::testing::Values(MergeCase{"wrongOnALaterDayBeatsAHigherBox", Kept(110, 0, 3), Kept(104, 3, 3), true},
                      MergeCase{"theSameDayTheHigherBox", Kept(104, 1, 1), Kept(104, 0, 1), true},
                      MergeCase{"theSameDayAndBoxMoreRightDays", Kept(104, 2, 2), Kept(104, 2, 3), false},
                      MergeCase{"neverAnsweredLosesToAnyAnswer", Schedule{}, Kept(100, 0, 0), false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
