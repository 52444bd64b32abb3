// own
#include "spacedschedule.h"
// std
#include <algorithm>

namespace spaced {

bool Schedule::operator==(const Schedule &other) const
{
    return box == other.box && dueDay == other.dueDay && lastDay == other.lastDay && lastRightDay == other.lastRightDay
        && rightDays == other.rightDays;
}

Schedule Answered(Schedule ASchedule, bool ARight, int64_t AToday)
{
    Schedule next = ASchedule;
    next.lastDay = AToday;
    if (!ARight) {
        next.box = 0;
        next.dueDay = AToday + 1;
        return next;
    }
    if (next.lastRightDay != AToday) {
        ++next.rightDays;
        next.lastRightDay = AToday;
    }
    // Before its day a right answer is no news about remembering: the box stays.
    const bool due = !ASchedule.answered() || ASchedule.box == 0 || ASchedule.dueDay <= AToday;
    if (due) {
        next.box = std::min<int32_t>(ASchedule.box + 1, static_cast<int32_t>(IntervalDays.size()));
        next.dueDay = AToday + IntervalDays[static_cast<size_t>(next.box - 1)];
    }
    return next;
}

Schedule Merged(const Schedule &AOurs, const Schedule &ATheirs)
{
    if (AOurs.lastDay != ATheirs.lastDay)
        return AOurs.lastDay > ATheirs.lastDay ? AOurs : ATheirs;
    if (AOurs.box != ATheirs.box)
        return AOurs.box > ATheirs.box ? AOurs : ATheirs;
    return AOurs.rightDays >= ATheirs.rightDays ? AOurs : ATheirs;
}

bool IsDue(const Schedule &ASchedule, int64_t AToday)
{
    return ASchedule.answered() && ASchedule.dueDay <= AToday;
}

bool IsLearnt(const Schedule &ASchedule)
{
    return ASchedule.box > 0 && ASchedule.rightDays >= LearntAfterDays
        && IntervalDays[static_cast<size_t>(ASchedule.box - 1)] >= LearntIntervalDays;
}

Priority PriorityOf(const Item &AItem, int64_t AToday)
{
    if (!AItem.schedule.answered())
        return AItem.wrong ? Priority::Wrong : AItem.right ? Priority::Rest : Priority::New;
    if (IsDue(AItem.schedule, AToday))
        return Priority::Due;
    return AItem.wrong ? Priority::Wrong : Priority::Rest;
}

std::vector<size_t> BoardOrder(const std::vector<Item> &AItems, int64_t AToday, int32_t ANewAllowed, size_t ALimit,
                               const std::vector<int32_t> *AStanding)
{
    std::vector<size_t> order(AItems.size());
    // Where each item stands among its equals.
    std::vector<int32_t> standing(AItems.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = AStanding ? static_cast<size_t>((*AStanding)[i]) : i;
        standing[order[i]] = static_cast<int32_t>(i);
    }
    // New items past the allowance wait behind the rest: the allowance goes to the new items
    // that stand first.
    std::vector<int> rank(AItems.size());
    int32_t newTaken = 0;
    for (const size_t i : order) {
        const Priority priority = PriorityOf(AItems[i], AToday);
        if (priority == Priority::New)
            rank[i] = newTaken++ < ANewAllowed ? 2 : 4;
        else
            rank[i] = priority == Priority::Due ? 0 : priority == Priority::Wrong ? 1 : 3;
    }
    // Ties go by the place in AItems, so that the partial sort keeps equals in order as a stable
    // sort would.
    const auto before = [&](size_t a, size_t b) {
        if (rank[a] != rank[b])
            return rank[a] < rank[b];
        // The longest overdue, or the longest unseen, first.
        if (rank[a] == 0 && AItems[a].schedule.dueDay != AItems[b].schedule.dueDay)
            return AItems[a].schedule.dueDay < AItems[b].schedule.dueDay;
        if (rank[a] == 3 && AItems[a].schedule.lastDay != AItems[b].schedule.lastDay)
            return AItems[a].schedule.lastDay < AItems[b].schedule.lastDay;
        return standing[a] < standing[b];
    };
    const size_t taken = std::min(ALimit, order.size());
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(taken), order.end(), before);
    order.resize(taken);
    return order;
}

Counts CountsOf(const std::vector<Schedule> &ASchedules, int64_t AToday)
{
    Counts counts;
    for (const Schedule &schedule : ASchedules) {
        counts.learnt += IsLearnt(schedule) ? 1 : 0;
        counts.due += IsDue(schedule, AToday) ? 1 : 0;
        counts.fresh += schedule.answered() ? 0 : 1;
    }
    return counts;
}

} // namespace spaced
