#pragma once

// own
#include "abstractframe.h"
#include "sprites/basesprite.h"
// std
#include <array>
#include <string>
#include <vector>

// The "modern" board: a themed set of pictures, five targets in a row, a gun that turns to
// the aimed target, three player boxes and a strip of lamps for the search time.
class TModernFrame : public TAbstractFrame
{
public:
    static constexpr int32_t TargetWidth_WithSpace = 240;
    static constexpr int32_t TargetWidth = 224;
    static constexpr int32_t TargetHeight = 363;
    static constexpr int32_t TargetY = 96;
    static constexpr int32_t TargetTextHeight = 145;
    static constexpr int32_t TargetTextY = 117;
    static constexpr int32_t CrossW = 67;
    static constexpr int32_t CrossH = 59;
    static constexpr int32_t CrossX = 78;
    static constexpr int32_t CrossY = 52;
    static constexpr int32_t TimesY = 5;
    static constexpr int32_t LampSize = 34;
    static constexpr int32_t BoxWidth = 263;
    static constexpr int32_t BoxHeight = 144;
    static constexpr const char *TimeWhiteFile = "time-white.png";
    // The shot mark's box on a target: a square over the crest's round badge, clear of the
    // text panel.
    static constexpr int32_t MarkSize = 76;
    static constexpr int32_t MarkX = 74;
    static constexpr int32_t MarkY = 40;
    static constexpr const char *ScreenName = "modern";

    using TAbstractFrame::TAbstractFrame;

    // (85, 85, 85) for the theme "gray", black for every other.
    QColor GetTargetColor() const override;
    std::string GetThem() const override { return FThem; }
    // Builds every sprite of the board from the theme's pictures; every sprite but the shot
    // marks starts visible.
    // A missing picture stops the build with TPictureError naming the file.
    void LoadAllImages(const std::string &AThem) override;
    // Starts decoding the theme's pictures of the board at rest (screen, backs, middle box)
    // before the board is built, so that LoadAllImages finds them under way.
    static void FetchRestingBoardAhead(const std::string &AThem);
    // Every picture file a theme's board shows.
    static std::vector<std::string> PictureFiles(const std::string &AThem);
    // The first of the theme's pictures that cannot be loaded; empty when all of them can.
    static std::string FirstMissingPicture(const std::string &AThem);
    // Builds the lamp strip anew when the count changes, and centres it on the board.
    void LoadTimesImages(int32_t ACount) override;
    void HideAllCrosses() override;
    void ShowTurn1ForAllTargets() override;
    void ShowTurn2ForAllTargets() override;
    void ShowFrontForAllTargets() override;
    void AllTimesToWhite() override;
    void TimeToGreen(int32_t ANumber) override;
    void TargetToFall1(int32_t ANumber) override;
    void TargetToFall2(int32_t ANumber) override;
    void TargetToSelect(int32_t ANumber, bool AShowCross) override;
    // Turns one target to its front for a moment (2.7 s) and back, while in action.
    void ShowOneTarget(int32_t ANumber) override;
    void MarkShotTarget(int32_t ANumber, bool AIsWin) override;
    TShotMark ShotMarkAt(int32_t ANumber) const override;

    // Left of target i, design units.
    int32_t TargetLeft(int32_t i) const { return Target1Left + TargetWidth_WithSpace * i; }

    std::string FThem;
    int32_t Target1Left = 0;
    int32_t BoxCenterLeft = 0;
    int32_t TimesCount = 0;
    int32_t TimesLeft = 0;
    TSpriteImage *ImgBackgroundDay = nullptr;
    std::array<TSpriteImage *, TargetCount> ImgTarget_Fall1_Arr{};
    std::array<TSpriteImage *, TargetCount> ImgTarget_Fall2_Arr{};
    std::array<TSpriteImage *, TargetCount> ImgTarget_Turn1_Arr{};
    std::array<TSpriteImage *, TargetCount> ImgTarget_Turn2_Arr{};
    std::array<TSpriteImage *, TargetCount> ImgTarget_Cross_Arr{};
    std::array<TSpriteImage *, TargetCount> ImgGun_Arr{};
    std::array<TShotMarkSprite *, TargetCount> ImgTarget_Mark_Arr{};
    std::vector<TSpriteImage *> ImgTimeWhite_Arr;
    std::vector<TSpriteImage *> ImgTimeGreen_Arr;

private:
    void ClearShotMarks();
    TSpriteImage *Image(int32_t w, int32_t h, const std::string &file, TDecode when = TDecode::Now);
};
