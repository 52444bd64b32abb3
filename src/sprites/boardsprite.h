#pragma once

// Qt
#include <QWidget>
// std
#include <cstdint>
#include <functional>

// A sprite of the board: a child of the board panel whose box is kept in design units and
// mapped onto the panel's current size. A mouse press on it is a press on the board
// (BoardHost->DoNextTask()); the pointer hooks let the main window aim at a target.
class TBoardSprite : public QWidget
{
    Q_OBJECT

public:
    // The panel owns the sprite. ACount boxes of AW design units side by side make its width.
    TBoardSprite(QWidget *AOwner, int32_t AX, int32_t AY, int32_t AW, int32_t AH, int32_t ACount = 1);

    // Maps the design box onto the panel's current size and repaints.
    virtual void UpdateScale();
    void Move(int32_t AX, int32_t AY);

    int32_t X() const { return FX; }
    int32_t Y() const { return FY; }
    double KX() const { return FKX; }
    double KY() const { return FKY; }
    // The design box, all ACount boxes wide.
    QSize DesignSize() const { return QSize(FW * FSpriteCount, FH); }

    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseMove;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;

private:
    int32_t FH = 0;
    double FKX = 1.0;
    double FKY = 1.0;
    int32_t FSpriteCount = 1;
    int32_t FW = 0;
    int32_t FX = 0;
    int32_t FY = 0;
    QWidget *FBoard = nullptr;
};
