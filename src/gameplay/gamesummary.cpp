// own
#include "gamesummary.h"
#include "taskstate.h"
// std
#include <algorithm>
#include <unordered_set>

int32_t TGameSummary::Seat::Stars() const
{
    if (turns <= 0)
        return 1;
    // Whole percentages, so that 4 right of 5 is exactly 80 %.
    const int32_t percent = 100 * right / turns;
    return percent >= 80 ? 3 : percent >= 50 ? 2 : 1;
}

std::string TGameSummary::Seat::Text() const
{
    auto join = [](const std::vector<std::string> &items) {
        constexpr size_t MaxListed = 10;
        std::string text;
        for (size_t i = 0; i < items.size() && i < MaxListed; ++i)
            text += (i ? ", " : "") + items[i];
        if (items.size() > MaxListed)
            text += " и ещё " + std::to_string(items.size() - MaxListed);
        return text;
    };
    std::string stars;
    for (int32_t i = 0; i < 3; ++i)
        stars += i < Stars() ? "★" : "☆";
    std::string text = player + ": " + stars + "\n";
    text += "Ходов: " + std::to_string(turns) + ", верно: " + std::to_string(right)
        + ", неверно: " + std::to_string(wrong) + ", без ответа: " + std::to_string(unanswered) + ".\n";
    text += "Впервые верно: " + (firstTimeRight.empty() ? std::string("—") : join(firstTimeRight)) + ".\n";
    text += "Пока неверно: " + (stillWrong.empty() ? std::string("—") : join(stillWrong)) + ".";
    return text;
}

void TGameSummary::Start(const TTaskState *ASeat1, const TTaskState *ASeat2)
{
    FStarted = true;
    const TTaskState *tasks[2] = {ASeat1, ASeat2};
    for (int i = 0; i < 2; ++i) {
        FSeats[i] = SeatLog();
        FSeats[i].task = tasks[i];
        if (tasks[i])
            FSeats[i].rightBefore = TTaskState::GetKeysStringArray(tasks[i]->RightTasks);
    }
}

void TGameSummary::Turn(int32_t ASeat, const TTaskState &ATask, bool ARight, bool AUnanswered)
{
    if (ASeat < 1 || ASeat > 2)
        return;
    SeatLog &seat = FSeats[ASeat - 1];
    if (!seat.task)
        seat.task = &ATask;
    const int32_t position = ATask.GetCorrectTaskIndex();
    std::string question;
    if (position >= 0 && static_cast<size_t>(position) < ATask.DeskRandom.size()) {
        const int32_t d = ATask.DeskRandom[static_cast<size_t>(position)];
        if (d >= 0 && d < ATask.DeskTasks.Count())
            question = ATask.DeskTasks.Keys(d);
    }
    seat.answers.push_back({question, ARight});
    seat.unanswered += AUnanswered ? 1 : 0;
}

TGameSummary::Tally TGameSummary::Running(int32_t ASeat) const
{
    Tally tally;
    if (ASeat < 1 || ASeat > 2)
        return tally;
    for (const Answer &answer : FSeats[ASeat - 1].answers)
        ++(answer.right ? tally.right : tally.wrong);
    return tally;
}

std::vector<TGameSummary::Seat> TGameSummary::Finish(const std::string &APlayer1, const std::string &APlayer2) const
{
    std::vector<Seat> seats;
    const std::string names[2] = {APlayer1, APlayer2};
    for (int i = 0; i < 2; ++i) {
        const SeatLog &log = FSeats[i];
        if (!log.task)
            continue;
        Seat seat;
        seat.player = names[i];
        seat.turns = static_cast<int32_t>(log.answers.size());
        seat.unanswered = log.unanswered;
        const std::unordered_set<std::string> rightBefore(log.rightBefore.begin(), log.rightBefore.end());
        std::unordered_set<std::string> listed;
        for (const Answer &answer : log.answers) {
            seat.right += answer.right ? 1 : 0;
            if (answer.question.empty() || !listed.insert(answer.question + (answer.right ? "+" : "-")).second)
                continue;
            if (answer.right && !rightBefore.count(answer.question)
                && log.task->RightTasks.IndexOf(answer.question) >= 0)
                seat.firstTimeRight.push_back(answer.question);
            if (!answer.right && log.task->WrongTasks.IndexOf(answer.question) >= 0)
                seat.stillWrong.push_back(answer.question);
        }
        seat.wrong = seat.turns - seat.right - seat.unanswered;
        seats.push_back(std::move(seat));
    }
    return seats;
}
