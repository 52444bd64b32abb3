// The game frame built from the delivered pictures: its sprites, target states, lamp strip,
// aiming, and the timed sequences in virtual time.

// own
#include "frames/modernframe.h"
#include "platform/appdir.h"
#include "platform/text.h"
#include "gamedoubles.h"
#include "sprites/basesprite.h"
#include "sprites/boxnamesprite.h"
#include "sprites/targettext.h"
#include "testdata.h"
// Qt
#include <QDir>
#include <QTemporaryDir>
#include <QImageReader>
// third-party
#include <gtest/gtest.h>
// std
#include <filesystem>
#include <memory>
#include <set>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> deliveredThemes()
{
    testdata::Folder folder(testdata::Folder::Catalogue::Delivered);
    return platform::SplitPieces(testdata::queryText(folder.tasksDb(), "SELECT group_concat(key, '|') FROM tThems"));
}

class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        panel.resize(BoardDesignWidth, BoardDesignHeight);
        frame = std::make_unique<TModernFrame>(&panel);
        host.frame = frame.get();
        frame->LoadAllImages("blue");
    }

    // The seven pictures at target i, in the order of the state table.
    std::vector<bool> shown(int i) const
    {
        const size_t k = static_cast<size_t>(i);
        std::vector<bool> result;
        for (QWidget *sprite : std::initializer_list<QWidget *>{
                 frame->ImgTarget_Front_Arr[k], frame->ImgTarget_Text_Arr[k], frame->ImgTarget_Turn1_Arr[k],
                 frame->ImgTarget_Turn2_Arr[k], frame->ImgTarget_Fall1_Arr[k], frame->ImgTarget_Fall2_Arr[k],
                 frame->ImgTarget_Cross_Arr[k]})
            result.push_back(!sprite->isHidden());
        return result;
    }

    testdata::WorkingDirectory programDir;
    QWidget panel;
    testdata::TestBoardHost host;
    std::unique_ptr<TModernFrame> frame;
};

TEST(FramePicturesTest, everyThemeHasAllItsPicturesWithAlpha)
{
    const fs::path images = testdata::appPath("images");
    std::vector<std::string> files = {"time-white.png", "time-green.png", "time-alert.png", "time-final.png"};
    const auto themes = deliveredThemes();
    ASSERT_GE(themes.size(), 4u);
    for (const std::string &t : themes) {
        for (const char *part : {"-front", "-fall-1", "-fall-2", "-turn-1", "-turn-2"})
            files.push_back("modern-target-" + t + part + ".png");
        files.push_back("modern-screen-" + t + ".png");
        files.push_back("modern-cross-" + t + ".png");
        for (const char *side : {"left", "right", "center"})
            files.push_back("box-" + t + "-" + side + ".png");
        for (int n = 1; n <= 5; ++n)
            files.push_back("gun-" + t + "-" + std::to_string(n) + ".png");
    }
    for (const std::string &file : files) {
        SCOPED_TRACE(file);
        QImageReader reader(QString::fromStdString((images / file).string()));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        EXPECT_TRUE(image.hasAlphaChannel());
    }
}

TEST(FramePicturesTest, everyDeliveredThemeBuildsAFrame)
{
    const testdata::WorkingDirectory programDir;
    for (const std::string &theme : deliveredThemes()) {
        QWidget panel;
        panel.resize(BoardDesignWidth, BoardDesignHeight);
        TModernFrame frame(&panel);
        EXPECT_NO_THROW(frame.LoadAllImages(theme)) << theme;
        EXPECT_NO_THROW(frame.LoadTimesImages(20)) << theme;
        EXPECT_EQ(frame.GetThem(), theme);
    }
}

TEST(FramePicturesTest, aMissingPictureStopsTheBuildNamingTheFile)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("images");
    fs::copy_file(testdata::appPath("images/modern-screen-blue.png"),
                  dir.path().toStdString() + "/images/modern-screen-blue.png");
    platform::SetPicturesDir(dir.path().toStdString() + "/images/");
    QWidget panel;
    TModernFrame frame(&panel);
    try {
        frame.LoadAllImages("blue");
        ADD_FAILURE() << "the build must fail";
    } catch (const TPictureError &error) {
        EXPECT_NE(std::string(error.what()).find("modern-target-blue-front.png"), std::string::npos) << error.what();
    }
    EXPECT_EQ(frame.Sprites().size(), 1u) << "the sprites made before the missing file stay";
    platform::SetPicturesDir(testdata::appPath("images/"));
}

TEST_F(FrameTest, spritesStandInTheirPlacesInStackingOrder)
{
    EXPECT_EQ(frame->ImgBackgroundDay->geometry(), QRect(0, 0, 1280, 794));
    for (int i = 0; i < 5; ++i) {
        const size_t k = static_cast<size_t>(i);
        const int x = 48 + 240 * i;
        EXPECT_EQ(frame->ImgTarget_Front_Arr[k]->geometry(), QRect(x, 96, 224, 363));
        EXPECT_EQ(frame->ImgTarget_Turn2_Arr[k]->geometry(), QRect(x, 96, 224, 363));
        EXPECT_EQ(frame->ImgTarget_Cross_Arr[k]->geometry(), QRect(x + 78, 148, 67, 59));
        EXPECT_EQ(frame->ImgTarget_Text_Arr[k]->geometry(), QRect(x, 213, 224, 145));
        EXPECT_EQ(frame->ImgGun_Arr[k]->geometry(), QRect(509, 571, 263, 64));
        EXPECT_EQ(frame->ImgGun_Arr[k]->FileName(), "gun-blue-" + std::to_string(i + 1) + ".png");
    }
    EXPECT_EQ(frame->ImgBox_Left->geometry(), QRect(20, 635, 263, 144));
    EXPECT_EQ(frame->ImgBox_Right->geometry(), QRect(997, 635, 263, 144));
    EXPECT_EQ(frame->ImgBox_Center->geometry(), QRect(509, 635, 263, 144));
    EXPECT_EQ(frame->ImgBoxPlayer_Center->geometry(), QRect(511, 659, 259, 47));
    EXPECT_EQ(frame->ImgBoxPlayer_Left->geometry(), QRect(22, 659, 239, 47));
    EXPECT_EQ(frame->ImgBoxPlayer_Right->geometry(), QRect(999, 659, 239, 47));
    EXPECT_EQ(frame->ImgBoxProgress_Center->geometry(), QRect(529, 727, 223, 25));
    EXPECT_EQ(frame->ImgBoxProgress_Left->geometry(), QRect(40, 727, 223, 25));
    EXPECT_EQ(frame->ImgBoxProgress_Right->geometry(), QRect(1017, 727, 223, 25));

    // Creation order is the stacking order: the panel's children come in that order.
    const auto sprites = frame->Sprites();
    ASSERT_EQ(sprites.size(), 1u + 25 + 5 + 5 + 3 + 3 + 3 + 5);
    EXPECT_EQ(sprites.front(), frame->ImgBackgroundDay);
    EXPECT_EQ(sprites[1], frame->ImgTarget_Front_Arr[0]);
    EXPECT_EQ(sprites[26], frame->ImgTarget_Cross_Arr[0]);
    EXPECT_EQ(sprites[31], frame->ImgTarget_Text_Arr[0]);
    EXPECT_EQ(sprites.back(), frame->ImgGun_Arr[4]);
    QList<QWidget *> children = panel.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    EXPECT_EQ(std::vector<QWidget *>(children.begin(), children.end()), sprites);
}

TEST_F(FrameTest, everyPictureOfAFileIsDecodedOnce)
{
    std::set<qint64> fronts;
    for (TSpriteImage *front : frame->ImgTarget_Front_Arr)
        fronts.insert(front->Picture().cacheKey());
    EXPECT_EQ(fronts.size(), 1u);
}

TEST_F(FrameTest, afterBuildingEveryPictureIsShown)
{
    for (QWidget *sprite : frame->Sprites())
        EXPECT_FALSE(sprite->isHidden());
}

using Shown = std::vector<bool>;

TEST_F(FrameTest, targetOperationsFollowTheStateTable)
{
    // front, text, half-turned, back, first fall, fallen, cross
    frame->TargetToSelect(1, true);
    frame->ShowTurn1ForAllTargets();
    EXPECT_EQ(shown(1), (Shown{false, false, true, false, false, false, true}));
    EXPECT_EQ(shown(0), (Shown{false, false, true, false, false, false, false}));
    frame->ShowTurn2ForAllTargets();
    EXPECT_EQ(shown(1), (Shown{false, false, false, true, false, false, true}));
    frame->ShowFrontForAllTargets();
    EXPECT_EQ(shown(1), (Shown{true, true, false, false, false, false, true}));
    frame->TargetToFall1(1);
    EXPECT_EQ(shown(1), (Shown{false, false, false, false, true, false, false}));
    EXPECT_EQ(shown(2), (Shown{true, true, false, false, false, false, false}));
    frame->TargetToFall2(1);
    EXPECT_EQ(shown(1), (Shown{false, false, false, false, false, true, false}));
    frame->ShowTurn2ForAllTargets();
    frame->TargetToFall1(3);
    EXPECT_EQ(shown(3), (Shown{false, false, false, true, true, false, false})) << "half-turned and back are kept";
}

struct SelectCase {
    int number;
    bool cross;
    int crossShown; // -1: none
    int gunShown;
};

class TargetSelectTest : public FrameTest, public ::testing::WithParamInterface<SelectCase>
{
};

TEST_P(TargetSelectTest, showsOneGunAndAtMostOneCross)
{
    frame->TargetToSelect(GetParam().number, GetParam().cross);
    for (int i = 0; i < 5; ++i) {
        const size_t k = static_cast<size_t>(i);
        EXPECT_EQ(!frame->ImgTarget_Cross_Arr[k]->isHidden(), i == GetParam().crossShown) << i;
        EXPECT_EQ(!frame->ImgGun_Arr[k]->isHidden(), i == GetParam().gunShown) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TargetSelectTest,
                         ::testing::Values(SelectCase{2, true, 2, 2}, SelectCase{2, false, -1, 2},
                                           SelectCase{0, true, 0, 0}, SelectCase{4, true, 4, 4},
                                           SelectCase{-1, true, -1, -1}, SelectCase{5, true, -1, -1}));

struct LampCase {
    int count;
    int timesLeft;
    std::string lit; // g(reen), a(lert), f(inal) for each lamp
};

class LampStripTest : public FrameTest, public ::testing::WithParamInterface<LampCase>
{
};

TEST_P(LampStripTest, stripIsCentredWithItsLastLampsMarked)
{
    frame->LoadTimesImages(GetParam().count);
    EXPECT_EQ(frame->TimesLeft, GetParam().timesLeft);
    ASSERT_EQ(frame->ImgTimeGreen_Arr.size(), GetParam().lit.size());
    for (size_t k = 0; k < GetParam().lit.size(); ++k) {
        const std::string file = frame->ImgTimeGreen_Arr[k]->FileName();
        const char kind = file == "time-green.png" ? 'g'
            : file == "time-alert.png"             ? 'a'
            : file == "time-final.png"             ? 'f'
                                                   : '?';
        EXPECT_EQ(kind, GetParam().lit[k]) << "lamp " << k;
        EXPECT_EQ(frame->ImgTimeWhite_Arr[k]->FileName(), "time-white.png");
        EXPECT_EQ(frame->ImgTimeGreen_Arr[k]->X(), GetParam().timesLeft + 40 * static_cast<int>(k));
        EXPECT_EQ(frame->ImgTimeWhite_Arr[k]->Y(), 5);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LampStripTest,
                         ::testing::Values(LampCase{20, 243, "ggggggggggggggggaaaf"}, LampCase{4, 563, "aaaf"},
                                           LampCase{1, 623, "f"}, LampCase{5, 543, "gaaaf"},
                                           LampCase{32, 3, std::string(28, 'g') + "aaaf"},
                                           LampCase{33, -17, std::string(29, 'g') + "aaaf"}, LampCase{0, 643, ""}));

TEST_F(FrameTest, sameLampCountKeepsTheLampsAndOnlyPlacesThem)
{
    frame->LoadTimesImages(20);
    frame->AllTimesToWhite();
    frame->TimeToGreen(3);
    const auto before = frame->ImgTimeGreen_Arr;
    frame->LoadTimesImages(20);
    EXPECT_EQ(frame->ImgTimeGreen_Arr, before);
    EXPECT_FALSE(frame->ImgTimeGreen_Arr[3]->isHidden());
    EXPECT_TRUE(frame->ImgTimeGreen_Arr[4]->isHidden());
}

TEST_F(FrameTest, aNewStripShowsLitUntilPutOutAndDropsTheOldLamps)
{
    frame->LoadTimesImages(20);
    const size_t withStrip = frame->Sprites().size();
    for (TSpriteImage *lamp : frame->ImgTimeGreen_Arr)
        EXPECT_FALSE(lamp->isHidden());
    frame->AllTimesToWhite();
    for (size_t k = 0; k < 20; ++k) {
        EXPECT_TRUE(frame->ImgTimeGreen_Arr[k]->isHidden());
        EXPECT_FALSE(frame->ImgTimeWhite_Arr[k]->isHidden());
    }
    frame->LoadTimesImages(0);
    EXPECT_EQ(frame->Sprites().size(), withStrip - 40);
    EXPECT_EQ(frame->TimesLeft, 643);
}

TEST_F(FrameTest, turningToTheBackHidesCrossesAndGunsButTurningToTheFrontDoesNot)
{
    testdata::VirtualTime time;
    frame->TargetToSelect(2, true);
    frame->TurnAllTargetsToFront();
    EXPECT_FALSE(frame->ImgTarget_Cross_Arr[2]->isHidden());
    EXPECT_FALSE(frame->ImgGun_Arr[2]->isHidden());
    EXPECT_EQ(shown(0), (Shown{true, true, false, false, false, false, false}));
    EXPECT_EQ(time.clock.now(), 150u);
    frame->TurnAllTargetsToBack();
    EXPECT_TRUE(frame->ImgTarget_Cross_Arr[2]->isHidden());
    EXPECT_TRUE(frame->ImgGun_Arr[2]->isHidden());
    EXPECT_EQ(shown(0), (Shown{false, false, false, true, false, false, false}));
}

// ---- timed sequences abandoned when the game leaves action ----

class SequenceTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        modules = std::make_unique<testdata::Modules>(folder.path());
        modules->connect();
        TTasksDataModule::SelectById(modules->tasks.qrySound, 1);
        frame->ShowTurn2ForAllTargets();
        frame->HideAllCrosses();
    }
    void pauseAt(uint32_t moment)
    {
        time.clock.at(moment, [this] { host.state = gsGamePaused; });
    }

    testdata::Folder folder;
    std::unique_ptr<testdata::Modules> modules;
    testdata::VirtualTime time;
    testdata::RecordingToneDevice device;
};

TEST_F(SequenceTest, aFallRunsToTheEndWhileInAction)
{
    frame->ShowFrontForAllTargets();
    frame->FallDownTarget(3);
    EXPECT_EQ(shown(3), (Shown{false, false, false, false, false, true, false}));
    ASSERT_FALSE(device.tones.empty());
    EXPECT_EQ(device.tones.back().frequency, 100) << "the landing sounds";
}

TEST_F(SequenceTest, aFallLeftDuringItsWaitStaysOnTheFirstPictureWithoutTheLanding)
{
    frame->ShowFrontForAllTargets();
    pauseAt(300); // the first sound takes 250 ms, then 100 ms of dispatching waits
    frame->FallDownTarget(3);
    EXPECT_EQ(shown(3), (Shown{false, false, false, false, true, false, false}));
    EXPECT_EQ(device.tones.size(), 5u) << "only the five tones of the first fall sound";
}

TEST_F(SequenceTest, turningToTheFrontLeftDuringItsDispatchStaysHalfTurned)
{
    pauseAt(0);
    frame->TurnAllTargetsToFront();
    EXPECT_EQ(shown(2), (Shown{false, false, true, false, false, false, false}));
}

TEST_F(SequenceTest, showingOneTargetTurnsItForAMomentAndBack)
{
    std::vector<Shown> seen;
    time.clock.at(1000, [&] { seen.push_back(shown(4)); });
    frame->ShowOneTarget(4);
    EXPECT_EQ(seen, (std::vector<Shown>{{true, true, false, false, false, false, false}}));
    EXPECT_EQ(shown(4), (Shown{false, false, false, true, false, false, false}));
    EXPECT_EQ(shown(3), (Shown{false, false, false, true, false, false, false}));
    EXPECT_EQ(time.clock.now(), 150u + 2700u + 150u);
}

TEST_F(SequenceTest, showingOneTargetLeftWhileShownStaysOnItsFront)
{
    pauseAt(1000);
    frame->ShowOneTarget(4);
    EXPECT_EQ(shown(4), (Shown{true, true, false, false, false, false, false}));
    EXPECT_EQ(time.clock.now(), 150u + 2700u) << "the wait itself runs to its end";
}

TEST_F(SequenceTest, aSequenceInsideAnotherSequencesDispatchEndsTheOuterOne)
{
    // A pause during the fall: the pause turns the targets back, as the game does.
    frame->ShowFrontForAllTargets();
    time.clock.at(260, [this] {
        host.state = gsGamePaused;
        frame->ShowTurn2ForAllTargets();
    });
    frame->FallDownTarget(0);
    EXPECT_EQ(shown(0), (Shown{false, false, false, true, false, false, false}));
}

} // namespace
