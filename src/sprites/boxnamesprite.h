#pragma once

// own
#include "basepaint.h"
// std
#include <string>

// The name plate of a player seat: the player's name on a blue bar.
class TBoxNameSprite : public TBasePaint
{
    Q_OBJECT

public:
    TBoxNameSprite(QWidget *AOwner, int32_t AX, int32_t AY, int32_t AW, int32_t AH);

    // The smallest size a name is drawn at; a longer name is elided at it.
    static constexpr int MinNamePointSize = 11;

    const std::string &PlayerName() const { return FPlayerName; }
    // The name as last drawn, elided when it is too long for the plate.
    const QString &ShownName() const { return FShownName; }
    // Repaints only when the name changes.
    void SetPlayerName(const std::string &AValue);

protected:
    void Paint(QPainter &painter) override;

private:
    std::string FPlayerName;
    QString FShownName;
};
