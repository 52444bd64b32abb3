#pragma once

class TSpriteImage;
class TTaskState;

// Draws a player's progress on the current task into a sprite that has no picture file.
class TPaintHelper
{
public:
    // Colours of the progress surface; the light background and its darker border stand for
    // the classic 3-D light and button-shadow colours.
    static constexpr unsigned BackgroundRgb = 0xE3E3E3;
    static constexpr unsigned BorderRgb = 0xA0A0A0;
    static constexpr unsigned RightRgb = 0x06B025;
    static constexpr unsigned WrongRgb = 0xDB3E42;

    // The share answered right in green, and over it from the same left edge the share
    // answered wrong in red. The surface is made at the sprite's pixel size on the first
    // drawing and keeps that size; the sprite stretches it to its box.
    static void OutPlayerProgressAtBox(TSpriteImage *AImage, const TTaskState &ATaskState);
};
