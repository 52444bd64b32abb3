// own
#include "boardsprite.h"
#include "basesprite.h"
#include "boardhost.h"
// Qt
#include <QMouseEvent>

TBoardSprite::TBoardSprite(QWidget *AOwner, int32_t AX, int32_t AY, int32_t AW, int32_t AH, int32_t ACount)
    : QWidget(AOwner)
    , FH(AH)
    , FSpriteCount(ACount)
    , FW(AW)
    , FX(AX)
    , FY(AY)
    , FBoard(AOwner)
{
    Q_ASSERT(AOwner);
    setMouseTracking(true);
}

void TBoardSprite::UpdateScale()
{
    setGeometry(MapDesignBox(FBoard, FX, FY, FW, FH, FSpriteCount, FKX, FKY));
    update();
}

void TBoardSprite::Move(int32_t AX, int32_t AY)
{
    FX = AX;
    FY = AY;
    UpdateScale();
}

void TBoardSprite::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    event->accept();
    // A press on a target aims at it first, as coming over it does: the shot goes where the
    // child clicked, even when the mouse has not moved since the board was dealt.
    if (OnMouseEnter)
        OnMouseEnter();
    if (BoardHost)
        BoardHost->DoNextTask();
}

void TBoardSprite::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    if (OnMouseMove)
        OnMouseMove();
}

void TBoardSprite::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter();
}
