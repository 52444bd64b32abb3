// own
#include "boardpainter.h"
#include "basepaint.h"
#include "basesprite.h"
#include "boxnamesprite.h"
#include "painthelper.h"
#include "targettext.h"
// Qt
#include <QLabel>
#include <QPainter>
// std
#include <algorithm>

void TBoardPainter::ShowPlayerBox(const TSeatBox &box, bool visible)
{
    QWidget *const sprites[] = {box.Box, box.Player, box.Progress};
    for (QWidget *sprite : sprites)
        sprite->setVisible(visible);
}

void TBoardPainter::OutPlayerBox(const TSeatBox &box, const std::string &name, const TTaskState &state)
{
    box.Player->SetPlayerName(name);
    TPaintHelper::OutPlayerProgressAtBox(box.Progress, state);
}

void TBoardPainter::OutPlayerBoxes(const TSeatBoxes &boxes, const std::string &name, const TTaskState &state)
{
    ShowPlayerBox(boxes.Left, false);
    ShowPlayerBox(boxes.Right, false);
    ShowPlayerBox(boxes.Center, true);
    OutPlayerBox(boxes.Center, name, state);
}

void TBoardPainter::OutPlayerBoxes(const TSeatBoxes &boxes, const std::string &firstName, const TTaskState &first,
                                   const std::string &secondName, const TTaskState &second)
{
    ShowPlayerBox(boxes.Left, true);
    ShowPlayerBox(boxes.Right, true);
    ShowPlayerBox(boxes.Center, false);
    OutPlayerBox(boxes.Left, firstName, first);
    OutPlayerBox(boxes.Right, secondName, second);
}

void TBoardPainter::OutTurnBox(const TSeatBoxes &boxes, bool firstSeat, const std::string &name,
                               const TTaskState &state)
{
    ShowPlayerBox(firstSeat ? boxes.Left : boxes.Right, false);
    ShowPlayerBox(boxes.Center, true);
    OutPlayerBox(boxes.Center, name, state);
}

void TBoardPainter::OutTasks(const std::array<TTargetTextSprite *, TTaskState::QuestionCount> &texts, TTaskState &state)
{
    for (int32_t i = 0; i < TTaskState::QuestionCount; ++i) {
        const std::string answer = state.GetDeskTaskAnswer(i);
        const std::string question = state.GetDeskTaskQuestion(i);
        texts[static_cast<size_t>(i)]->SetQuestionAnswer(question, answer);
    }
}

void TBoardPainter::OutGameTime(QLabel *bar, int32_t seconds, int32_t minutes, const QColor &color)
{
    QImage surface(bar->size(), QImage::Format_RGB32);
    QPainter painter(&surface);
    DrawRectangle(painter, RectLTRB(0, 0, surface.width(), surface.height()), QColor(QRgb(TPaintHelper::BackgroundRgb)),
                  QColor(QRgb(TPaintHelper::BorderRgb)));
    if (seconds > 0 && minutes > 0) {
        const double share = static_cast<double>(seconds) / (minutes * 60.0);
        const int right = RoundHalfEven(surface.width() * share);
        DrawRectangle(painter, RectLTRB(1, 1, std::min(right - 1, surface.width()), surface.height() - 1), color,
                      color);
    }
    painter.end();
    bar->setPixmap(QPixmap::fromImage(surface));
}
