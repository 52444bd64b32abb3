// own
#include "shotmark.h"
// Qt
#include <QPainter>
#include <QPainterPath>
// std
#include <algorithm>

TShotMarkSprite::TShotMarkSprite(QWidget *AOwner, int32_t AX, int32_t AY, int32_t AW, int32_t AH)
    : TBoardSprite(AOwner, AX, AY, AW, AH)
{
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    UpdateScale();
    hide();
}

void TShotMarkSprite::SetMark(TShotMark AMark)
{
    FMark = AMark;
    setVisible(AMark != TShotMark::None);
    update();
}

void TShotMarkSprite::paintEvent(QPaintEvent *)
{
    if (FMark == TShotMark::None)
        return;
    // Drawn in a square of 100 units centred in the box, whatever the board's proportions.
    const qreal side = std::min(width(), height());
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate((width() - side) / 2.0, (height() - side) / 2.0);
    painter.scale(side / 100.0, side / 100.0);

    QPainterPath path;
    if (FMark == TShotMark::Hit) {
        path.moveTo(18, 52);
        path.lineTo(42, 76);
        path.lineTo(84, 24);
    } else {
        path.moveTo(22, 22);
        path.lineTo(78, 78);
        path.moveTo(78, 22);
        path.lineTo(22, 78);
    }
    const qreal stroke = 17;
    const qreal rim = 7;
    // The light rim first, the mark over it: the rim shows as an outline all round.
    painter.strokePath(path, QPen(QColor(QRgb(RimRgb)), stroke + 2 * rim, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.strokePath(path,
                       QPen(QColor(QRgb(FMark == TShotMark::Hit ? HitRgb : MissRgb)), stroke, Qt::SolidLine,
                            Qt::RoundCap, Qt::RoundJoin));
}
