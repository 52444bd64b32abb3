// own
#include "painthelper.h"
#include "gameplay/taskstate.h"
#include "basepaint.h"
#include "basesprite.h"
// Qt
#include <QPainter>

QImage TPaintHelper::WrongHatchTile(const QColor &color)
{
    QImage tile(WrongHatchPeriod, WrongHatchPeriod, QImage::Format_RGB32);
    const QRgb base = color.rgb();
    const QRgb stripe = QColor(QRgb(WrongHatchRgb)).rgb();
    // Pixels whose x + y falls in the first WrongHatchWidth of each period make the stripes
    // (rising to the right); whole pixels only, so the stripes stay crisp at any size.
    for (int y = 0; y < WrongHatchPeriod; ++y)
        for (int x = 0; x < WrongHatchPeriod; ++x)
            tile.setPixel(x, y, (x + y) % WrongHatchPeriod < WrongHatchWidth ? stripe : base);
    return tile;
}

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
        const QRect wrong = RectLTRB(1, 1, static_cast<int>(cellW * wrongShare) - 1, cellH - 1);
        if (wrongShare > 0 && wrong.isValid())
            painter.fillRect(wrong, QBrush(WrongHatchTile(QColor(QRgb(WrongRgb)))));
    }
    painter.end();
    AImage->PictureChanged();
}
