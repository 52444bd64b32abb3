#pragma once

// own
#include "sprites/boardpainter.h"
#include "sprites/shotmark.h"
// Qt
#include <QColor>
#include <QPointer>
#include <QWidget>
// std
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TBoxNameSprite;
class TSpriteImage;
class TTargetTextSprite;

// The board of a game: the sprites on the board panel and the steps that show the game on
// them. The timed sequences (turning the targets, a fall) are built here from the steps; each
// goes on after a dispatch or a wait only while the game is still in action.
class TAbstractFrame
{
public:
    static constexpr int32_t TargetCount = 5;

    explicit TAbstractFrame(QWidget *AOwnerPanel);
    // Ends the frame only: its sprites stay on, and owned by, the board panel.
    virtual ~TAbstractFrame();
    TAbstractFrame(const TAbstractFrame &) = delete;
    TAbstractFrame &operator=(const TAbstractFrame &) = delete;

    QWidget *OwnerPanel() const { return FOwnerPanel; }

    virtual QColor GetTargetColor() const = 0;
    virtual std::string GetThem() const = 0;
    virtual void LoadAllImages(const std::string &AThem) = 0;
    virtual void LoadTimesImages(int32_t ACount) = 0;
    virtual void HideAllCrosses() = 0;
    virtual void ShowTurn1ForAllTargets() = 0;
    virtual void ShowTurn2ForAllTargets() = 0;
    virtual void ShowFrontForAllTargets() = 0;
    virtual void AllTimesToWhite() = 0;
    virtual void TimeToGreen(int32_t ANumber) = 0;
    virtual void TargetToFall1(int32_t ANumber) = 0;
    virtual void TargetToFall2(int32_t ANumber) = 0;
    virtual void TargetToSelect(int32_t ANumber, bool AShowCross) = 0;
    virtual void ShowOneTarget(int32_t ANumber) = 0;
    // Marks the target that was shot: a tick for a hit, a cross for a miss, in place of the
    // aiming cross. The mark goes when the targets turn, fall or show a new board.
    virtual void MarkShotTarget(int32_t ANumber, bool AIsWin) = 0;
    // The mark target ANumber carries now.
    virtual TShotMark ShotMarkAt(int32_t ANumber) const = 0;

    // Half-turned, a dispatch, 150 ms, then the fronts.
    void TurnAllTargetsToFront();
    // Crosses and guns off, half-turned, a dispatch, 150 ms, then the backs.
    void TurnAllTargetsToBack();
    // The first fall picture and sound, 100 ms with dispatches, then fallen and the landing.
    void FallDownTarget(int32_t ANumber);

    // Every sprite this frame made and that still exists, in creation order.
    std::vector<QWidget *> Sprites() const;
    // Deletes every sprite this frame made (a replaced frame's sprites are never shown again).
    void ReleaseSprites();

    TSpriteImage *ImgBox_Left = nullptr;
    TSpriteImage *ImgBox_Right = nullptr;
    TSpriteImage *ImgBox_Center = nullptr;
    TBoxNameSprite *ImgBoxPlayer_Center = nullptr;
    TBoxNameSprite *ImgBoxPlayer_Left = nullptr;
    TBoxNameSprite *ImgBoxPlayer_Right = nullptr;
    TSpriteImage *ImgBoxProgress_Left = nullptr;
    TSpriteImage *ImgBoxProgress_Right = nullptr;
    TSpriteImage *ImgBoxProgress_Center = nullptr;
    TSeatBoxes SeatBoxes() const
    {
        return {{ImgBox_Left, ImgBoxPlayer_Left, ImgBoxProgress_Left},
                {ImgBox_Right, ImgBoxPlayer_Right, ImgBoxProgress_Right},
                {ImgBox_Center, ImgBoxPlayer_Center, ImgBoxProgress_Center}};
    }
    std::array<TSpriteImage *, TargetCount> ImgTarget_Front_Arr{};
    std::array<TTargetTextSprite *, TargetCount> ImgTarget_Text_Arr{};

protected:
    // True while the game is in action (gsGameAction); the sequences stop when it is not.
    static bool InAction();
    // Lets the window dispatch its pending events.
    static void Pump();
    // Blocks for the given time without dispatching events.
    static void Wait(int milliseconds);

    // Keeps a sprite the frame made, for Sprites() and ReleaseSprites().
    template <typename Sprite> Sprite *Keep(Sprite *sprite)
    {
        FSprites.emplace_back(sprite);
        return sprite;
    }

private:
    QWidget *FOwnerPanel;
    std::vector<QPointer<QWidget>> FSprites;
};
