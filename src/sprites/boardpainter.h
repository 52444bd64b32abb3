#pragma once

// own
#include "gameplay/taskstate.h"
// std
#include <array>
#include <cstdint>
#include <string>

class QColor;
class QLabel;
class TBoxNameSprite;
class TSpriteImage;
class TTargetTextSprite;

// One player box of the board: the box, the name plate on it and the progress bar under it.
struct TSeatBox {
    TSpriteImage *Box = nullptr;
    TBoxNameSprite *Player = nullptr;
    TSpriteImage *Progress = nullptr;
};

// The board's three player boxes, by where they stand.
struct TSeatBoxes {
    TSeatBox Left;
    TSeatBox Right;
    TSeatBox Center;
};

// Paints the game onto the board's sprites: the players' boxes, the targets' texts, and the
// game-time bar beside the board.
class TBoardPainter
{
public:
    // A game of one: the player's name and progress in the centre box, the side boxes hidden.
    static void OutPlayerBoxes(const TSeatBoxes &boxes, const std::string &name, const TTaskState &state);
    // A game of two: the first seat in the left box, the second in the right one, the centre
    // box hidden.
    static void OutPlayerBoxes(const TSeatBoxes &boxes, const std::string &firstName, const TTaskState &first,
                               const std::string &secondName, const TTaskState &second);
    // A turn of a game of two: the turn's player in the centre box, his own side box hidden.
    static void OutTurnBox(const TSeatBoxes &boxes, bool firstSeat, const std::string &name, const TTaskState &state);
    // The turn's questions and answers on the targets' text panels.
    static void OutTasks(const std::array<TTargetTextSprite *, TTaskState::QuestionCount> &texts, TTaskState &state);
    // The game-time bar at the label's size: the share of the game's minutes gone by seconds,
    // in color, on the progress surface's colours.
    static void OutGameTime(QLabel *bar, int32_t seconds, int32_t minutes, const QColor &color);

private:
    static void ShowPlayerBox(const TSeatBox &box, bool visible);
    static void OutPlayerBox(const TSeatBox &box, const std::string &name, const TTaskState &state);
};
