#pragma once

// Qt
#include <QColor>
#include <QImage>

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
    // The stripes over every part that counts wrong answers: dark enough against the red to
    // show without colour, so that wrong and right differ in pattern and lightness too.
    static constexpr unsigned WrongHatchRgb = 0x5A0C10;
    static constexpr int WrongHatchPeriod = 8;
    static constexpr int WrongHatchWidth = 3;

    // One tile of the wrong answers' fill: the colour with diagonal stripes across it. Tiled
    // by a brush, the stripes run on without a seam.
    static QImage WrongHatchTile(const QColor &color);

    // The share answered right in green, and over it from the same left edge the share
    // answered wrong in red with dark stripes. The surface is made at the sprite's pixel size
    // on the first drawing and keeps that size; the sprite stretches it to its box.
    static void OutPlayerProgressAtBox(TSpriteImage *AImage, const TTaskState &ATaskState);
};
