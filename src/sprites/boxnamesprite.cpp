// own
#include "boxnamesprite.h"
// Qt
#include <QFontMetrics>
#include <QPainter>
#include <QTextDocument>

TBoxNameSprite::TBoxNameSprite(QWidget *AOwner, int32_t AX, int32_t AY, int32_t AW, int32_t AH)
    : TBasePaint(AOwner, AX, AY, AW, AH)
{
}

void TBoxNameSprite::SetPlayerName(const std::string &AValue)
{
    if (AValue == FPlayerName)
        return;
    FPlayerName = AValue;
    UpdateScale();
}

void TBoxNameSprite::Paint(QPainter &painter)
{
    const int w = width();
    const int h = height();
    const QColor plate(85, 85, 255);
    DrawRectangle(painter, RectLTRB(0, 0, w, h), plate, plate);
    CanvasFont = QFont(QStringLiteral("Courier New CYR"));
    CanvasFont.setPointSize(20);
    FontColor = QColor(255, 255, 85);
    const int boxW = RoundHalfEven(w * 0.8);
    JustifyText(boxW, RoundHalfEven(h * 0.8), FPlayerName);
    QString name = QString::fromStdString(FPlayerName);
    // A long name is not shrunk past reading: from the readable size on, its end is elided.
    if (CanvasFont.pointSize() < MinNamePointSize) {
        CanvasFont.setPointSize(MinNamePointSize);
        name = QFontMetrics(CanvasFont).elidedText(name, Qt::ElideRight, boxW);
    }
    if (name != FShownName) {
        // A shortened name shows in full as a tooltip: escaped into a paragraph of our own,
        // so that markup in a name is shown, never rendered.
        setToolTip(name == QString::fromStdString(FPlayerName)
                       ? QString()
                       : Qt::convertFromPlainText(QString::fromStdString(FPlayerName), Qt::WhiteSpaceNormal));
    }
    FShownName = name;
    painter.setFont(CanvasFont);
    painter.setPen(FontColor);
    painter.drawText(RectLTRB(0, 0, w, h), CenteredTextStyle, name);
}
