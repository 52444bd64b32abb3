// own
#include "abstractframe.h"
#include "effects/sounds.h"
#include "platform/gameclock.h"
#include "sprites/boardhost.h"

TAbstractFrame::TAbstractFrame(QWidget *AOwnerPanel)
    : FOwnerPanel(AOwnerPanel)
{
}

TAbstractFrame::~TAbstractFrame() = default;

bool TAbstractFrame::InAction()
{
    return BoardHost && BoardHost->CurrentGameState() == gsGameAction;
}

void TAbstractFrame::Pump()
{
    platform::GameClock::current().processEvents();
}

void TAbstractFrame::Wait(int milliseconds)
{
    platform::GameClock::current().sleep(milliseconds);
}

void TAbstractFrame::TurnAllTargetsToFront()
{
    ShowTurn1ForAllTargets();
    Pump();
    Wait(150);
    if (InAction())
        ShowFrontForAllTargets();
}

void TAbstractFrame::TurnAllTargetsToBack()
{
    HideAllCrosses();
    ShowTurn1ForAllTargets();
    Pump();
    Wait(150);
    if (InAction())
        ShowTurn2ForAllTargets();
}

void TAbstractFrame::FallDownTarget(int32_t ANumber)
{
    TargetToFall1(ANumber);
    Pump();
    PlayFall1();
    MyDelay(100);
    if (!InAction())
        return;
    TargetToFall2(ANumber);
    Pump();
    PlayFall2();
}

std::vector<QWidget *> TAbstractFrame::Sprites() const
{
    std::vector<QWidget *> sprites;
    for (const QPointer<QWidget> &sprite : FSprites) {
        if (sprite)
            sprites.push_back(sprite.data());
    }
    return sprites;
}

void TAbstractFrame::ReleaseSprites()
{
    for (QWidget *sprite : Sprites())
        delete sprite;
    FSprites.clear();
}
