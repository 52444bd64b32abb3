#pragma once

// The states of a game. gsGameAction means a sequence or an animation is running; the board's
// animations go on only while the game stays in it.
enum TGameStateEnum {
    gsReadyToStart = 0,
    gsWaitingAnswer = 1,
    gsGameAction = 2,
    gsGamePaused = 3,
    gsGameFinished = 4,
};
