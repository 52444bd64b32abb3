// own
#include "painthelper.h"
#include "gameplay/taskstate.h"
#include "basepaint.h"
#include "basesprite.h"
// Qt
#include <QPainter>

void TPaintHelper::OutPlayerProgressAtBox(TSpriteImage *AImage, const TTaskState &ATaskState)
{
    QImage &surface = AImage->Picture();
    if (surface.isNull()) {
        const QSize size(std::max(AImage->width(), 1), std::max(AImage->height(), 1));
        surface = QImage(size, QImage::Format_RGB32);
    }
    const int cellW = surface.width();
    const int cellH = surface.height();

    QPainter painter(&surface);
    DrawRectangle(painter, RectLTRB(0, 0, cellW, cellH), QColor(QRgb(BackgroundRgb)), QColor(QRgb(BorderRgb)));
    const int total = ATaskState.GetTotalItems();
    if (total > 0) {
        const double rightShare = static_cast<double>(ATaskState.GetRightItems()) / total;
        if (rightShare > 0) {
            const QColor right{QRgb(RightRgb)};
            DrawRectangle(painter, RectLTRB(1, 1, static_cast<int>(cellW * rightShare) - 1, cellH - 1), right, right);
        }
        const double wrongShare = static_cast<double>(ATaskState.GetWrongItems()) / total;
        if (wrongShare > 0) {
            const QColor wrong{QRgb(WrongRgb)};
            DrawRectangle(painter, RectLTRB(1, 1, static_cast<int>(cellW * wrongShare) - 1, cellH - 1), wrong, wrong);
        }
    }
    painter.end();
    AImage->PictureChanged();
}
