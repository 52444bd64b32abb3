#pragma once

// own
#include "basepaint.h"
// std
#include <string>

// The name plate of a player seat: the player's name on a blue bar.
class TBoxNameSprite : public TBasePaint
{
public:
    TBoxNameSprite(QWidget *AOwner, int32_t AX, int32_t AY, int32_t AW, int32_t AH);

    const std::string &PlayerName() const { return FPlayerName; }
    // Repaints only when the name changes.
    void SetPlayerName(const std::string &AValue);

protected:
    void Paint(QPainter &painter) override;

private:
    std::string FPlayerName;
};
