// own
#include "seatstates.h"

TSeatStates::TSeatStates()
    : FTaskState1(std::make_unique<TTaskState>())
    , FTaskState2(std::make_unique<TTaskState>())
{
}

TTaskState *TSeatStates::SecondSeatState(int32_t ASecondPlayerId)
{
    if (ASecondPlayerId > 0 && ASecondPlayerId == FTaskState1->PlayerId())
        return FTaskState1.get();
    return FTaskState2.get();
}

TTaskState *TSeatStates::SeatState(int32_t ASeat, int32_t ASecondPlayerId)
{
    return ASeat == 1 ? FTaskState1.get() : SecondSeatState(ASecondPlayerId);
}
