// own
#include "basepaint.h"
// Qt
#include <QFontMetrics>
#include <QPainter>
#include <QString>
// std
#include <algorithm>
#include <mutex>

void RegisterFontSubstitutions()
{
    static std::once_flag once;
    std::call_once(once, [] {
        QFont::insertSubstitutions(
            QStringLiteral("Courier New CYR"),
            {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Monospace")});
    });
}

std::string TrimText(const std::string &text)
{
    const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    const auto first = std::find_if_not(text.begin(), text.end(), blank);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), blank).base();
    return first < last ? std::string(first, last) : std::string();
}

TBrokenText BreakText(const std::string &Answer)
{
    const char separator = Answer.find(';') != std::string::npos ? ';'
        : Answer.find(',') != std::string::npos                  ? ','
                                                                 : ' ';
    const auto parts = std::count(Answer.begin(), Answer.end(), separator) + 1;
    TBrokenText result;
    if (Answer.size() <= 15 || parts <= 1)
        return result;
    result.Broken = true;
    // Positions count from 1; the separator is looked for at positions 1 to searchEnd.
    const size_t searchEnd = parts == 2 ? Answer.size() - 1 : Answer.size() / 2;
    size_t breakPos = 0;
    for (size_t position = searchEnd; position >= 1; --position) {
        if (Answer[position - 1] == separator) {
            breakPos = position;
            break;
        }
    }
    result.Line1 = TrimText(breakPos > 0 ? Answer.substr(0, breakPos - 1) : std::string());
    result.Line2 = TrimText(Answer.substr(breakPos));
    return result;
}

void DrawRectangle(QPainter &painter, const QRect &rect, const QColor &brush, const QColor &pen)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    painter.fillRect(rect, brush);
    if (pen != brush) {
        painter.setPen(QPen(pen, 0));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect.adjusted(0, 0, -1, -1));
    }
}

TBasePaint::TBasePaint(QWidget *AOwner, int32_t AX, int32_t AY, int32_t AW, int32_t AH)
    : TBoardSprite(AOwner, AX, AY, AW, AH)
{
    RegisterFontSubstitutions();
    UpdateScale();
    show();
}

void TBasePaint::JustifyText(int32_t AW, int32_t AH, const std::string &AText)
{
    const QString text = QString::fromStdString(AText);
    for (;;) {
        const QFontMetrics metrics(CanvasFont);
        const bool tooHigh = metrics.height() > AH;
        if (!tooHigh && metrics.horizontalAdvance(text) <= AW)
            return;
        // Without a floor a text that can never fit would shrink the font for ever.
        if (CanvasFont.pointSize() <= MinFontPointSize)
            return;
        CanvasFont.setPointSize(CanvasFont.pointSize() - 1);
    }
}

void TBasePaint::OutBreakedText(QPainter &painter, const std::string &Answer, int Style, const QRect &CellRect,
                                const QRect &CellRect1, const QRect &CellRect2, double CellW, double CellH)
{
    const TBrokenText text = BreakText(Answer);
    painter.setPen(FontColor);
    if (text.Broken) {
        const int32_t boxW = RoundHalfEven(CellW * 0.8);
        const int32_t boxH = RoundHalfEven(CellH * 0.8 * 0.5);
        JustifyText(boxW, boxH, text.Line1);
        JustifyText(boxW, boxH, text.Line2);
        painter.setFont(CanvasFont);
        painter.drawText(CellRect1, Style, QString::fromStdString(text.Line1));
        painter.drawText(CellRect2, Style, QString::fromStdString(text.Line2));
    } else {
        JustifyText(RoundHalfEven(CellW * 0.8), RoundHalfEven(CellH * 0.8), Answer);
        painter.setFont(CanvasFont);
        painter.drawText(CellRect, Style, QString::fromStdString(Answer));
    }
}

void TBasePaint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    Paint(painter);
}
