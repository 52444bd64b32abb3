#pragma once

// own
#include "taskstate.h"
// std
#include <cstdint>
#include <memory>

// The task states of a game's two seats. When both seats name one player, the first seat's
// state takes the second seat's answers too, so that one copy of the progress takes them all.
class TSeatStates
{
public:
    TSeatStates();

    TTaskState &TaskState1() { return *FTaskState1; }
    TTaskState &TaskState2() { return *FTaskState2; }
    // The second seat's task state; the first seat's when the second seat's player
    // (ASecondPlayerId) is the first seat's.
    TTaskState *SecondSeatState(int32_t ASecondPlayerId);
    // The task state of seat ASeat, 1 or 2.
    TTaskState *SeatState(int32_t ASeat, int32_t ASecondPlayerId);

private:
    std::unique_ptr<TTaskState> FTaskState1;
    std::unique_ptr<TTaskState> FTaskState2;
};
