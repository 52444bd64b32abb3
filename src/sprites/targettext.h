#pragma once

// own
#include "basepaint.h"
// std
#include <string>
#include <utility>

// The text panel on a target's face: the question in the upper half, the answer in the lower
// half, on the current game frame's target colour.
class TTargetTextSprite : public TBasePaint
{
    Q_OBJECT

public:
    TTargetTextSprite(QWidget *AOwner, int32_t AX, int32_t AY, int32_t AW, int32_t AH, const std::string &AThem);

    const std::string &Question() const { return FQuestion; }
    const std::string &Answer() const { return FAnswer; }
    // Stores both texts and repaints, always.
    void SetQuestionAnswer(const std::string &AQuestion, const std::string &AAnswer);
    // The target colour of the frame the main window holds now.
    QColor GetBackColor() const;
    // The colour of the question on a theme's panel: clearly readable on it (4.5:1 at least).
    static QColor QuestionColor(const std::string &AThem);
    // The pixel sizes of the fonts the question and the answer are fitted to at the sprite's
    // size now (the font shrinks until a text fits its box).
    std::pair<int, int> FittedPixelSizes(const std::string &AQuestion, const std::string &AAnswer);

protected:
    void Paint(QPainter &painter) override;
    void PaintQuestion(QPainter &painter);
    void PaintAnswer(QPainter &painter);

private:
    std::string FQuestion;
    std::string FAnswer;
    std::string FThem;
};
