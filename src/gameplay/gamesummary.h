#pragma once

// std
#include <cstdint>
#include <string>
#include <vector>

class TTaskState;

// What each seat did in one game, for the summary at its end: turns, right, wrong and
// unanswered answers, the items answered right for the first time, the items still wrong, and
// one to three stars by the share of right answers.
class TGameSummary
{
public:
    struct Seat {
        std::string player;
        int32_t turns = 0;
        int32_t right = 0;
        int32_t wrong = 0;
        int32_t unanswered = 0;
        // Right in this game and not right before it, in the order answered.
        std::vector<std::string> firstTimeRight;
        // Answered wrong (or not at all) in this game and wrong at its end, in the order answered.
        std::vector<std::string> stillWrong;
        // 3 from 80 % right, 2 from 50 %, else 1.
        int32_t Stars() const;
        // The summary in Russian, a few lines.
        std::string Text() const;
    };

    // A game begins: remembers which items each seat had right (ASeat2 nullptr: one player).
    void Start(const TTaskState *ASeat1, const TTaskState *ASeat2);
    // The seat ASeat (1 or 2) answers the item its board tests now, before the answer is
    // applied to ATask.
    void Turn(int32_t ASeat, const TTaskState &ATask, bool ARight, bool AUnanswered);
    // The summaries at the end of the game, read against the seats' task states now.
    std::vector<Seat> Finish(const std::string &APlayer1, const std::string &APlayer2) const;
    bool Started() const { return FStarted; }
    // The seat's answers so far in this game, for the running score on the board.
    struct Tally {
        int32_t right = 0;
        int32_t wrong = 0; // the unanswered ones included
    };
    Tally Running(int32_t ASeat) const;

private:
    struct Answer {
        std::string question;
        bool right;
    };
    struct SeatLog {
        const TTaskState *task = nullptr;
        std::vector<std::string> rightBefore;
        std::vector<Answer> answers;
        int32_t unanswered = 0;
    };
    SeatLog FSeats[2];
    bool FStarted = false;
};
