// own
#include "modernframe.h"
#include "effects/sounds.h"
#include "sprites/basesprite.h"
#include "sprites/boxnamesprite.h"
#include "sprites/shotmark.h"
#include "sprites/targettext.h"

QColor TModernFrame::GetTargetColor() const
{
    return FThem == "gray" ? QColor(85, 85, 85) : QColor(0, 0, 0);
}

TSpriteImage *TModernFrame::Image(int32_t w, int32_t h, const std::string &file, TDecode when)
{
    return Keep(new TSpriteImage(OwnerPanel(), 0, 0, w, h, 1, file, when));
}

namespace {

// The names of a theme's picture files.
struct ThemePictures {
    explicit ThemePictures(const std::string &them)
        : screen(std::string(TModernFrame::ScreenName) + "-screen-" + them + ".png")
        , target(std::string(TModernFrame::ScreenName) + "-target-" + them)
        , cross(std::string(TModernFrame::ScreenName) + "-cross-" + them + ".png")
        , box("box-" + them)
        , gun("gun-" + them + "-")
    {
    }
    std::string targetFile(const char *kind) const { return target + "-" + kind + ".png"; }
    std::string boxFile(const char *side) const { return box + "-" + side + ".png"; }
    std::string gunFile(int32_t n) const { return gun + std::to_string(n + 1) + ".png"; }

    std::string screen, target, cross, box, gun;
};

const char *const TargetKinds[] = {"front", "fall-1", "fall-2", "turn-1", "turn-2"};
const char *const BoxSides[] = {"left", "right", "center"};

} // namespace

std::vector<std::string> TModernFrame::PictureFiles(const std::string &AThem)
{
    const ThemePictures pictures(AThem);
    std::vector<std::string> files{pictures.screen, pictures.cross};
    for (const char *kind : TargetKinds)
        files.push_back(pictures.targetFile(kind));
    for (const char *side : BoxSides)
        files.push_back(pictures.boxFile(side));
    for (int32_t n = 0; n < TargetCount; ++n)
        files.push_back(pictures.gunFile(n));
    return files;
}

void TModernFrame::FetchRestingBoardAhead(const std::string &AThem)
{
    const ThemePictures pictures(AThem);
    // The largest first, so that it is the first to be ready.
    TSpriteImage::FetchAhead(pictures.screen, QSize(BoardDesignWidth, BoardDesignHeight));
    TSpriteImage::FetchAhead(pictures.targetFile("turn-2"), QSize(TargetWidth, TargetHeight));
    TSpriteImage::FetchAhead(pictures.boxFile("center"), QSize(BoxWidth, BoxHeight));
}

std::string TModernFrame::FirstMissingPicture(const std::string &AThem)
{
    for (const std::string &file : PictureFiles(AThem)) {
        if (!TSpriteImage::CanLoadPicture(file))
            return file;
    }
    return {};
}

void TModernFrame::LoadAllImages(const std::string &AThem)
{
    FThem = AThem;
    // A new theme reads its files afresh; within the build each file is decoded once.
    TSpriteImage::ClearPictureCache();
    const ThemePictures pictures(AThem);

    // The board at rest shows the screen, the targets' backs and the middle box: their pictures
    // are decoded at once (or were fetched ahead); the others once the board has been painted,
    // or when a sprite of theirs is painted first.
    constexpr TDecode later = TDecode::AfterFirstPaint;
    ImgBackgroundDay = Image(BoardDesignWidth, BoardDesignHeight, pictures.screen);
    for (auto &sprite : ImgTarget_Front_Arr)
        sprite = Image(TargetWidth, TargetHeight, pictures.targetFile("front"), later);
    for (auto &sprite : ImgTarget_Fall1_Arr)
        sprite = Image(TargetWidth, TargetHeight, pictures.targetFile("fall-1"), later);
    for (auto &sprite : ImgTarget_Fall2_Arr)
        sprite = Image(TargetWidth, TargetHeight, pictures.targetFile("fall-2"), later);
    for (auto &sprite : ImgTarget_Turn1_Arr)
        sprite = Image(TargetWidth, TargetHeight, pictures.targetFile("turn-1"), later);
    for (auto &sprite : ImgTarget_Turn2_Arr)
        sprite = Image(TargetWidth, TargetHeight, pictures.targetFile("turn-2"));
    // Over the target's pictures and under its aiming cross, which is smaller and hidden
    // while a mark shows.
    for (auto &sprite : ImgTarget_Mark_Arr)
        sprite = Keep(new TShotMarkSprite(OwnerPanel(), 0, 0, MarkSize, MarkSize));
    for (auto &sprite : ImgTarget_Cross_Arr)
        sprite = Image(CrossW, CrossH, pictures.cross, later);
    for (auto &sprite : ImgTarget_Text_Arr)
        sprite = Keep(new TTargetTextSprite(OwnerPanel(), 0, 0, TargetWidth, TargetTextHeight, AThem));

    // The side boxes show only when two play.
    ImgBox_Left = Image(BoxWidth, BoxHeight, pictures.boxFile("left"), later);
    ImgBox_Right = Image(BoxWidth, BoxHeight, pictures.boxFile("right"), later);
    ImgBox_Center = Image(BoxWidth, BoxHeight, pictures.boxFile("center"));
    ImgBoxPlayer_Center = Keep(new TBoxNameSprite(OwnerPanel(), 0, 0, 259, 47));
    ImgBoxPlayer_Left = Keep(new TBoxNameSprite(OwnerPanel(), 0, 0, 239, 47));
    ImgBoxPlayer_Right = Keep(new TBoxNameSprite(OwnerPanel(), 0, 0, 239, 47));
    ImgBoxProgress_Left = Image(223, 25, "");
    ImgBoxProgress_Right = Image(223, 25, "");
    ImgBoxProgress_Center = Image(223, 25, "");
    for (int32_t n = 0; n < TargetCount; ++n)
        ImgGun_Arr[static_cast<size_t>(n)] = Image(263, 64, pictures.gunFile(n), later);
    // Fetched ahead for a theme the board did not take, they would only hold memory.
    TSpriteImage::DropFetchedAhead();

    Target1Left = 48;
    BoxCenterLeft = 509;
    ImgBackgroundDay->Move(0, 0);
    for (int32_t i = 0; i < TargetCount; ++i) {
        const size_t k = static_cast<size_t>(i);
        for (TSpriteImage *sprite : {ImgTarget_Front_Arr[k], ImgTarget_Fall1_Arr[k], ImgTarget_Fall2_Arr[k],
                                     ImgTarget_Turn1_Arr[k], ImgTarget_Turn2_Arr[k]})
            sprite->Move(TargetLeft(i), TargetY);
        ImgTarget_Cross_Arr[k]->Move(TargetLeft(i) + CrossX, TargetY + CrossY);
        ImgTarget_Text_Arr[k]->Move(TargetLeft(i), TargetY + TargetTextY);
        ImgTarget_Mark_Arr[k]->Move(TargetLeft(i) + MarkX, TargetY + MarkY);
        ImgGun_Arr[k]->Move(BoxCenterLeft, 571);
    }
    ImgBox_Left->Move(20, 635);
    ImgBox_Right->Move(997, 635);
    ImgBox_Center->Move(BoxCenterLeft, 635);
    // Each box's picture has its name plate at (2, 24) and the groove of its progress bar at
    // (20, 92); the painted plate and bar lie exactly there.
    ImgBoxPlayer_Center->Move(BoxCenterLeft + 2, 659);
    ImgBoxPlayer_Left->Move(20 + 2, 659);
    ImgBoxPlayer_Right->Move(997 + 2, 659);
    ImgBoxProgress_Center->Move(BoxCenterLeft + 20, 727);
    ImgBoxProgress_Left->Move(20 + 20, 727);
    ImgBoxProgress_Right->Move(997 + 20, 727);
}

void TModernFrame::LoadTimesImages(int32_t ACount)
{
    if (static_cast<int32_t>(ImgTimeWhite_Arr.size()) != ACount) {
        // The old lamps are never used again.
        for (auto *lamps : {&ImgTimeWhite_Arr, &ImgTimeGreen_Arr})
            for (TSpriteImage *lamp : *lamps)
                delete lamp;
        ImgTimeWhite_Arr.clear();
        ImgTimeGreen_Arr.clear();
        TimesCount = std::max(ACount, 0);
        for (int32_t k = 0; k < TimesCount; ++k)
            ImgTimeWhite_Arr.push_back(Image(LampSize, LampSize, TimeWhiteFile));
        // Lit only while a target is searched for.
        for (int32_t k = 0; k < TimesCount; ++k) {
            const char *file = k == TimesCount - 1 ? "time-final.png"
                : k > TimesCount - 5               ? "time-alert.png"
                                                   : "time-green.png";
            ImgTimeGreen_Arr.push_back(Image(LampSize, LampSize, file, TDecode::AfterFirstPaint));
        }
    }
    TimesLeft = (BoardDesignWidth - TimesCount * 40) / 2 + 3;
    for (int32_t k = 0; k < TimesCount; ++k) {
        ImgTimeWhite_Arr[static_cast<size_t>(k)]->Move(TimesLeft + 40 * k, TimesY);
        ImgTimeGreen_Arr[static_cast<size_t>(k)]->Move(TimesLeft + 40 * k, TimesY);
    }
}

void TModernFrame::HideAllCrosses()
{
    for (int32_t i = 0; i < TargetCount; ++i) {
        ImgTarget_Cross_Arr[static_cast<size_t>(i)]->hide();
        ImgGun_Arr[static_cast<size_t>(i)]->hide();
    }
}

void TModernFrame::ShowTurn1ForAllTargets()
{
    ClearShotMarks();
    for (size_t i = 0; i < TargetCount; ++i) {
        ImgTarget_Front_Arr[i]->hide();
        ImgTarget_Text_Arr[i]->hide();
        ImgTarget_Turn1_Arr[i]->show();
        ImgTarget_Turn2_Arr[i]->hide();
        ImgTarget_Fall1_Arr[i]->hide();
        ImgTarget_Fall2_Arr[i]->hide();
    }
}

void TModernFrame::ShowTurn2ForAllTargets()
{
    ClearShotMarks();
    for (size_t i = 0; i < TargetCount; ++i) {
        ImgTarget_Front_Arr[i]->hide();
        ImgTarget_Text_Arr[i]->hide();
        ImgTarget_Turn1_Arr[i]->hide();
        ImgTarget_Turn2_Arr[i]->show();
        ImgTarget_Fall1_Arr[i]->hide();
        ImgTarget_Fall2_Arr[i]->hide();
    }
}

void TModernFrame::ShowFrontForAllTargets()
{
    ClearShotMarks();
    for (size_t i = 0; i < TargetCount; ++i) {
        ImgTarget_Front_Arr[i]->show();
        ImgTarget_Text_Arr[i]->show();
        ImgTarget_Turn1_Arr[i]->hide();
        ImgTarget_Turn2_Arr[i]->hide();
        ImgTarget_Fall1_Arr[i]->hide();
        ImgTarget_Fall2_Arr[i]->hide();
    }
}

void TModernFrame::AllTimesToWhite()
{
    for (int32_t k = 0; k < TimesCount; ++k) {
        ImgTimeWhite_Arr[static_cast<size_t>(k)]->show();
        ImgTimeGreen_Arr[static_cast<size_t>(k)]->hide();
    }
}

void TModernFrame::TimeToGreen(int32_t ANumber)
{
    ImgTimeGreen_Arr.at(static_cast<size_t>(ANumber))->show();
}

void TModernFrame::TargetToFall1(int32_t ANumber)
{
    const size_t i = static_cast<size_t>(ANumber);
    ImgTarget_Front_Arr.at(i)->hide();
    ImgTarget_Text_Arr[i]->hide();
    ImgTarget_Fall1_Arr[i]->show();
    ImgTarget_Fall2_Arr[i]->hide();
    ImgTarget_Cross_Arr[i]->hide();
    ImgTarget_Mark_Arr[i]->SetMark(TShotMark::None);
}

void TModernFrame::TargetToFall2(int32_t ANumber)
{
    const size_t i = static_cast<size_t>(ANumber);
    ImgTarget_Front_Arr.at(i)->hide();
    ImgTarget_Text_Arr[i]->hide();
    ImgTarget_Fall1_Arr[i]->hide();
    ImgTarget_Fall2_Arr[i]->show();
}

void TModernFrame::TargetToSelect(int32_t ANumber, bool AShowCross)
{
    for (int32_t i = 0; i < TargetCount; ++i) {
        ImgTarget_Cross_Arr[static_cast<size_t>(i)]->setVisible(i == ANumber && AShowCross);
        ImgGun_Arr[static_cast<size_t>(i)]->setVisible(i == ANumber);
    }
}

void TModernFrame::ShowOneTarget(int32_t ANumber)
{
    const size_t i = static_cast<size_t>(ANumber);
    ImgTarget_Turn2_Arr.at(i)->hide();
    ImgTarget_Turn1_Arr[i]->show();
    Pump();
    if (!InAction())
        return;
    Wait(150);
    ImgTarget_Turn1_Arr[i]->hide();
    ImgTarget_Front_Arr[i]->show();
    ImgTarget_Text_Arr[i]->show();
    MyDelay(2700);
    if (!InAction())
        return;
    ImgTarget_Front_Arr[i]->hide();
    ImgTarget_Text_Arr[i]->hide();
    ImgTarget_Turn1_Arr[i]->show();
    Pump();
    Wait(150);
    if (!InAction())
        return;
    ImgTarget_Turn2_Arr[i]->show();
    ImgTarget_Turn1_Arr[i]->hide();
}

void TModernFrame::MarkShotTarget(int32_t ANumber, bool AIsWin)
{
    const size_t i = static_cast<size_t>(ANumber);
    ImgTarget_Cross_Arr.at(i)->hide();
    ImgTarget_Mark_Arr[i]->SetMark(AIsWin ? TShotMark::Hit : TShotMark::Miss);
}

TShotMark TModernFrame::ShotMarkAt(int32_t ANumber) const
{
    return ImgTarget_Mark_Arr.at(static_cast<size_t>(ANumber))->Mark();
}

void TModernFrame::ClearShotMarks()
{
    for (TShotMarkSprite *mark : ImgTarget_Mark_Arr)
        mark->SetMark(TShotMark::None);
}
