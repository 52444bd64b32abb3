#pragma once

// own
#include "boardsprite.h"
// std
#include <cstdint>

// What a shot target says about the shot: nothing yet, a hit or a miss.
enum class TShotMark { None, Hit, Miss };

// The mark on the target that was shot: a thick tick for a hit, a thick cross for a miss.
// Each is a shape of its own, not only a colour, and carries a light rim, so that it reads on
// every theme's picture and for children who do not tell red from green. Presses and the
// pointer go through it to the target under it.
class TShotMarkSprite : public TBoardSprite
{
    Q_OBJECT

public:
    // Colours of the two marks and of the rim around them.
    static constexpr unsigned HitRgb = 0x0B7A22;
    static constexpr unsigned MissRgb = 0xC62828;
    static constexpr unsigned RimRgb = 0xFFFFFF;

    // The panel owns the sprite; it starts hidden, with no mark.
    TShotMarkSprite(QWidget *AOwner, int32_t AX, int32_t AY, int32_t AW, int32_t AH);

    TShotMark Mark() const { return FMark; }
    // Shows the mark, or hides the sprite for TShotMark::None.
    void SetMark(TShotMark AMark);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TShotMark FMark = TShotMark::None;
};
