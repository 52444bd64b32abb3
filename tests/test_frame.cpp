// The game frame built from the delivered pictures: its sprites, target states, lamp strip,
// aiming, and the timed sequences in virtual time.

// own
#include "frames/gameframes.h"
#include "frames/modernframe.h"
#include "platform/appdir.h"
#include "platform/text.h"
#include "colourmath.h"
#include "gamedoubles.h"
#include "sprites/basesprite.h"
#include "sprites/boxnamesprite.h"
#include "sprites/shotmark.h"
#include "sprites/targettext.h"
#include "testdata.h"
// Qt
#include <QCoreApplication>
#include <QDir>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QThreadPool>
// third-party
#include <gtest/gtest.h>
// std
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>

namespace fs = std::filesystem;

// A board size as the test names it.
static void PrintTo(const QSize &size, std::ostream *out)
{
    *out << size.width() << "x" << size.height();
}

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

// ---- the layout, for every theme and board size ----

// inner lies inside outer, give or take slack pixels (sizes and places are rounded apart when
// the board is scaled).
bool inside(const QRect &inner, const QRect &outer, int slack = 0)
{
    return outer.adjusted(-slack, -slack, slack, slack).contains(inner);
}

int area(const QRect &r)
{
    return r.width() * r.height();
}

class FrameLayoutTest : public ::testing::TestWithParam<QSize>
{
protected:
    testdata::WorkingDirectory programDir;
    testdata::TestBoardHost host;
};

TEST_P(FrameLayoutTest, everyThemeLaysItsSpritesOutAlikeOnTheBoard)
{
    std::vector<QRect> firstLayout;
    for (const std::string &theme : deliveredThemes()) {
        SCOPED_TRACE(theme);
        QWidget panel;
        panel.resize(GetParam());
        TModernFrame frame(&panel);
        frame.LoadAllImages(theme);
        frame.LoadTimesImages(20);
        const QRect board = panel.rect();
        const std::vector<QWidget *> sprites = frame.Sprites();

        // A theme changes the pictures, not the places.
        std::vector<QRect> layout;
        for (const QWidget *sprite : sprites)
            layout.push_back(sprite->geometry());
        if (firstLayout.empty())
            firstLayout = layout;
        EXPECT_EQ(layout, firstLayout);

        // The background covers the board, and everything else lies on it.
        EXPECT_EQ(frame.ImgBackgroundDay->geometry(), board);
        for (const QWidget *sprite : sprites)
            EXPECT_TRUE(inside(sprite->geometry(), board)) << sprite->metaObject()->className();

        // The panel stacks the sprites in the order the frame keeps them. Of two sprites that
        // overlap the smaller lies on top; two of one size are two pictures of one thing, shown
        // in turn, and lie exactly on each other.
        const QList<QWidget *> children = panel.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        EXPECT_EQ(std::vector<QWidget *>(children.begin(), children.end()), sprites);
        for (size_t below = 0; below < sprites.size(); ++below) {
            for (size_t above = below + 1; above < sprites.size(); ++above) {
                const QRect a = sprites[below]->geometry();
                const QRect b = sprites[above]->geometry();
                if (!a.intersects(b))
                    continue;
                if (a.size() == b.size())
                    EXPECT_EQ(a, b) << "sprites " << below << " and " << above;
                else
                    EXPECT_LT(area(b), area(a)) << "sprite " << above << " lies over the larger " << below;
            }
        }

        // The five targets stand in a row centred on the board, evenly spaced; each target's
        // pictures are in one place, with its cross and its text panel on it.
        const QRect first = frame.ImgTarget_Front_Arr[0]->geometry();
        const QRect last = frame.ImgTarget_Front_Arr[TAbstractFrame::TargetCount - 1]->geometry();
        EXPECT_NEAR(first.left() - board.left(), board.right() - last.right(), 1);
        const int step = frame.ImgTarget_Front_Arr[1]->x() - first.x();
        EXPECT_GT(step, first.width()) << "a gap between neighbours";
        for (size_t k = 0; k < TAbstractFrame::TargetCount; ++k) {
            SCOPED_TRACE(::testing::Message() << "target " << k);
            const QRect target = frame.ImgTarget_Front_Arr[k]->geometry();
            EXPECT_EQ(target.y(), first.y());
            EXPECT_EQ(target.size(), first.size());
            if (k > 0) {
                EXPECT_NEAR(target.x() - frame.ImgTarget_Front_Arr[k - 1]->x(), step, 1);
            }
            for (QWidget *picture : {frame.ImgTarget_Turn1_Arr[k], frame.ImgTarget_Turn2_Arr[k],
                                     frame.ImgTarget_Fall1_Arr[k], frame.ImgTarget_Fall2_Arr[k]})
                EXPECT_EQ(picture->geometry(), target);
            EXPECT_TRUE(inside(frame.ImgTarget_Cross_Arr[k]->geometry(), target));
            EXPECT_TRUE(inside(frame.ImgTarget_Text_Arr[k]->geometry(), target));
            EXPECT_FALSE(frame.ImgTarget_Cross_Arr[k]->geometry().intersects(frame.ImgTarget_Text_Arr[k]->geometry()))
                << "the cross leaves the text readable";
            EXPECT_TRUE(inside(frame.ImgTarget_Mark_Arr[k]->geometry(), target));
            EXPECT_FALSE(frame.ImgTarget_Mark_Arr[k]->geometry().intersects(frame.ImgTarget_Text_Arr[k]->geometry()))
                << "the shot mark leaves the text readable";
            // All guns in one place, standing on the centre box below the targets.
            const QRect gun = frame.ImgGun_Arr[k]->geometry();
            EXPECT_EQ(gun, frame.ImgGun_Arr[0]->geometry());
            EXPECT_GT(gun.top(), target.bottom());
        }

        // The lamps: a row above the targets, centred and evenly spaced.
        const auto &lamps = frame.ImgTimeGreen_Arr;
        ASSERT_EQ(lamps.size(), 20u);
        EXPECT_NEAR(lamps.front()->x() - board.left(), board.right() - lamps.back()->geometry().right(), 1);
        const int lampStep = lamps[1]->x() - lamps[0]->x();
        for (size_t k = 0; k < lamps.size(); ++k) {
            EXPECT_EQ(lamps[k]->geometry(), frame.ImgTimeWhite_Arr[k]->geometry()) << "lamp " << k;
            if (k > 0) {
                EXPECT_NEAR(lamps[k]->x() - lamps[k - 1]->x(), lampStep, 1) << "lamp " << k;
            }
            EXPECT_LT(lamps[k]->geometry().bottom(), first.top()) << "lamp " << k;
        }

        // The boxes: along the bottom below the targets, the side ones mirrored and the centre
        // one centred; the gun stands on the centre one. Each box's name plate and progress bar
        // lie on it, the plate above the bar.
        const QRect left = frame.ImgBox_Left->geometry();
        const QRect centre = frame.ImgBox_Center->geometry();
        const QRect right = frame.ImgBox_Right->geometry();
        EXPECT_NEAR(left.left() - board.left(), board.right() - right.right(), 1);
        EXPECT_NEAR(centre.left() - board.left(), board.right() - centre.right(), 2) << "its picture is a pixel off";
        EXPECT_LT(left.right(), centre.left());
        EXPECT_LT(centre.right(), right.left());
        const QRect gun = frame.ImgGun_Arr[0]->geometry();
        EXPECT_EQ(gun.left(), centre.left());
        EXPECT_NEAR(gun.bottom() + 1, centre.top(), 1);
        const struct {
            QRect box;
            QWidget *plate;
            QWidget *progress;
        } boxes[] = {{left, frame.ImgBoxPlayer_Left, frame.ImgBoxProgress_Left},
                     {centre, frame.ImgBoxPlayer_Center, frame.ImgBoxProgress_Center},
                     {right, frame.ImgBoxPlayer_Right, frame.ImgBoxProgress_Right}};
        for (const auto &b : boxes) {
            SCOPED_TRACE(::testing::Message() << "box at " << b.box.x());
            EXPECT_EQ(b.box.size(), centre.size());
            EXPECT_GT(b.box.top(), last.bottom());
            EXPECT_TRUE(inside(b.plate->geometry(), b.box, 1));
            EXPECT_TRUE(inside(b.progress->geometry(), b.box, 1));
            EXPECT_LT(b.plate->geometry().bottom(), b.progress->geometry().top());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(BoardSizes, FrameLayoutTest,
                         ::testing::Values(QSize(BoardDesignWidth, BoardDesignHeight), QSize(640, 397),
                                           QSize(1001, 623), QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize> &info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

TEST_F(FrameTest, everyPictureOfAFileIsDecodedOnce)
{
    std::set<qint64> fronts;
    for (TSpriteImage *front : frame->ImgTarget_Front_Arr)
        fronts.insert(front->Picture().cacheKey());
    EXPECT_EQ(fronts.size(), 1u);
}

TEST_F(FrameTest, afterBuildingEveryPictureIsShownAndNoTargetIsMarked)
{
    const std::set<QWidget *> marks(frame->ImgTarget_Mark_Arr.begin(), frame->ImgTarget_Mark_Arr.end());
    for (QWidget *sprite : frame->Sprites())
        EXPECT_EQ(sprite->isHidden(), marks.count(sprite) == 1);
    for (int i = 0; i < TAbstractFrame::TargetCount; ++i)
        EXPECT_EQ(frame->ShotMarkAt(i), TShotMark::None);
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

// ---- the mark on the shot target ----

TEST_F(FrameTest, markingTheShotTargetPutsItsMarkInPlaceOfTheAimingCross)
{
    frame->ShowFrontForAllTargets();
    frame->TargetToSelect(3, true);
    frame->MarkShotTarget(3, false);
    EXPECT_EQ(frame->ShotMarkAt(3), TShotMark::Miss);
    EXPECT_FALSE(frame->ImgTarget_Mark_Arr[3]->isHidden());
    EXPECT_TRUE(frame->ImgTarget_Cross_Arr[3]->isHidden());
    EXPECT_FALSE(frame->ImgGun_Arr[3]->isHidden()) << "the gun still points at the shot target";
    for (int i : {0, 1, 2, 4})
        EXPECT_EQ(frame->ShotMarkAt(i), TShotMark::None);
    frame->MarkShotTarget(3, true);
    EXPECT_EQ(frame->ShotMarkAt(3), TShotMark::Hit);
}

struct MarkClearCase {
    const char *step;
    std::function<void(TModernFrame &)> run;
};

class ShotMarkClearTest : public FrameTest, public ::testing::WithParamInterface<MarkClearCase>
{
};

TEST_P(ShotMarkClearTest, theMarkGoesWhenTheTargetsTurnOrTheShotTargetFalls)
{
    frame->ShowFrontForAllTargets();
    frame->MarkShotTarget(2, true);
    GetParam().run(*frame);
    EXPECT_EQ(frame->ShotMarkAt(2), TShotMark::None);
    EXPECT_TRUE(frame->ImgTarget_Mark_Arr[2]->isHidden());
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ShotMarkClearTest,
    ::testing::Values(MarkClearCase{"halfTurned", [](TModernFrame &f) { f.ShowTurn1ForAllTargets(); }},
                      MarkClearCase{"back", [](TModernFrame &f) { f.ShowTurn2ForAllTargets(); }},
                      MarkClearCase{"nextBoard", [](TModernFrame &f) { f.ShowFrontForAllTargets(); }},
                      MarkClearCase{"fall", [](TModernFrame &f) { f.TargetToFall1(2); }}),
    [](const ::testing::TestParamInfo<MarkClearCase> &info) { return std::string(info.param.step); });

class ShotMarkPaintTest : public FrameTest, public ::testing::WithParamInterface<bool>
{
};

// The pixels of an image inside a box that have exactly one colour.
int countColour(const QImage &image, const QRect &box, QRgb colour)
{
    int count = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            count += image.pixel(x, y) == (colour | 0xFF000000u) ? 1 : 0;
    return count;
}

TEST_P(ShotMarkPaintTest, theMarkIsPaintedOnTheBoardAsItsOwnShapeInsideALightRim)
{
    const bool hit = GetParam();
    frame->ShowFrontForAllTargets();
    frame->TargetToSelect(1, true);
    for (TTargetTextSprite *text : frame->ImgTarget_Text_Arr)
        text->SetQuestionAnswer("7 + 8", "15");
    const QImage before = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    frame->MarkShotTarget(1, hit);
    const QImage after = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(before.size(), after.size());

    const QRect box = frame->ImgTarget_Mark_Arr[1]->geometry();
    QRect changed;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            if (before.pixel(x, y) != after.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    ASSERT_TRUE(changed.isValid()) << "the mark is painted";
    EXPECT_TRUE(box.contains(changed)) << "nothing but the shot target's badge changes";

    const QRgb ink = hit ? TShotMarkSprite::HitRgb : TShotMarkSprite::MissRgb;
    const int area = box.width() * box.height();
    EXPECT_GT(countColour(after, box, ink), area / 10) << "a thick stroke";
    EXPECT_GT(countColour(after, box, TShotMarkSprite::RimRgb), area / 10) << "a light rim round it";
    // The shapes themselves tell a hit from a miss: only the cross reaches into the top left
    // corner, and both reach into the top right one.
    const int corner = box.width() * 3 / 10;
    const QRect topLeft(box.topLeft(), QSize(corner, corner));
    const QRect topRight(box.right() - corner + 1, box.top(), corner, corner);
    EXPECT_EQ(countColour(after, topLeft, ink) > 0, !hit);
    EXPECT_GT(countColour(after, topRight, ink), 0);
}

INSTANTIATE_TEST_SUITE_P(Shots, ShotMarkPaintTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool> &info) {
                             return std::string(info.param ? "tickForAHit" : "crossForAMiss");
                         });

// ---- the lamps without colour ----

TEST_F(FrameTest, neighbouringLitLampsDifferInLightnessForADeuteranope)
{
    // Six lamps: two green, three amber for the last seconds, the red last one.
    frame->LoadTimesImages(6);
    for (int k = 0; k < 6; ++k)
        frame->TimeToGreen(k);
    const QImage board = panel.grab().toImage();
    const auto glass = [&](int k) {
        const QRect lamp = frame->ImgTimeGreen_Arr[static_cast<size_t>(k)]->geometry();
        // The glass bulb: a disc of radius 10.5 in the lamp's 34 units.
        const QPointF centre = QRectF(lamp).center();
        const double radius = 10.5 / 34.0 * lamp.width();
        return colourmath::meanOver(board, lamp, colourmath::deuteranopeLuminance, [&](const QPoint &p) {
            return std::hypot(p.x() + 0.5 - centre.x(), p.y() + 0.5 - centre.y()) <= radius;
        });
    };
    const double green = glass(1), amber = glass(2), last = glass(5);
    EXPECT_GE(colourmath::contrast(green, amber), colourmath::DistinctFills) << green << " " << amber;
    EXPECT_GE(colourmath::contrast(amber, last), colourmath::DistinctFills) << amber << " " << last;
    EXPECT_NEAR(glass(0), green, 1e-9);
    EXPECT_NEAR(glass(4), amber, 1e-9);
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

// ---- when the pictures are decoded ----

// The board as the panel paints it now.
QImage paintedBoard(QWidget &panel)
{
    QImage image(panel.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::magenta);
    QPainter painter(&image);
    panel.render(&painter);
    return image;
}

// Every kind of picture on the board at once: fronts, a fall, a cross and a gun, both side boxes.
void showEveryKindOfPicture(TModernFrame &frame)
{
    frame.ShowFrontForAllTargets();
    frame.TargetToFall1(0);
    frame.TargetToFall2(1);
    frame.ImgTarget_Turn1_Arr[3]->show();
    frame.TargetToSelect(2, true);
    frame.LoadTimesImages(10);
    frame.AllTimesToWhite();
    frame.TimeToGreen(0);
    frame.TimeToGreen(9);
}

class FrameDecodeTimeTest : public ::testing::TestWithParam<QSize>
{
protected:
    // The board at rest and with every kind of picture shown, built by build().
    std::vector<QImage> boards(const std::function<void()> &before, const std::function<void()> &after)
    {
        TSpriteImage::ClearPictureCache();
        QWidget panel;
        panel.resize(GetParam());
        TModernFrame frame(&panel);
        before();
        frame.LoadAllImages("blue");
        after();
        frame.ShowTurn2ForAllTargets();
        frame.HideAllCrosses();
        frame.ImgBox_Left->hide();
        frame.ImgBox_Right->hide();
        std::vector<QImage> result{paintedBoard(panel)};
        showEveryKindOfPicture(frame);
        frame.ImgBox_Left->show();
        frame.ImgBox_Right->show();
        result.push_back(paintedBoard(panel));
        return result;
    }

    testdata::WorkingDirectory programDir;
    testdata::TestBoardHost host;
};

TEST_P(FrameDecodeTimeTest, theBoardLooksTheSameWhenItsPicturesWereFetchedAheadOrLeftForLater)
{
    // Every picture decoded at once, as soon as its sprite is made.
    const std::vector<QImage> eager = boards([] {}, [] { TSpriteImage::DecodeWaitingPictures(); });
    // The resting board's pictures decoded before the build, the others only when painted.
    const std::vector<QImage> lazy = boards([] { TModernFrame::FetchRestingBoardAhead("blue"); },
                                            [] {
                                                EXPECT_GT(TSpriteImage::WaitingPictureCount(), 0);
                                                EXPECT_EQ(TSpriteImage::FetchedAheadCount(), 0);
                                            });
    ASSERT_EQ(eager.size(), lazy.size());
    for (size_t i = 0; i < eager.size(); ++i)
        EXPECT_TRUE(eager[i] == lazy[i]) << (i == 0 ? "the board at rest" : "every kind of picture shown");
}

INSTANTIATE_TEST_SUITE_P(BoardSizes, FrameDecodeTimeTest,
                         ::testing::Values(QSize(BoardDesignWidth, BoardDesignHeight), QSize(1001, 623),
                                           QSize(1920, 1080)),
                         [](const ::testing::TestParamInfo<QSize> &info) {
                             return std::to_string(info.param.width()) + "x" + std::to_string(info.param.height());
                         });

TEST_F(FrameTest, picturesTheRestingBoardDoesNotShowStartOnceTheBoardIsPainted)
{
    frame->ShowTurn2ForAllTargets();
    frame->HideAllCrosses();
    ASSERT_GT(TSpriteImage::WaitingPictureCount(), 0);
    paintedBoard(panel);
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(TSpriteImage::WaitingPictureCount(), 0);
}

TEST_F(FrameTest, aPictureLeftForLaterIsDecodedWhenItsSpriteIsReadFirst)
{
    ASSERT_GT(TSpriteImage::WaitingPictureCount(), 0);
    const QImage &fallen = frame->ImgTarget_Fall2_Arr[0]->Picture();
    EXPECT_FALSE(fallen.isNull());
    EXPECT_EQ(fallen.pixel(fallen.width() / 2, fallen.height() / 2),
              QImage(QString::fromStdString(testdata::appPath("images/modern-target-blue-fall-2.png")))
                  .scaled(fallen.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                  .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                  .pixel(fallen.width() / 2, fallen.height() / 2));
}

class FetchAheadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TSpriteImage::DropFetchedAhead();
        TSpriteImage::ClearPictureCache();
        panel.resize(BoardDesignWidth, BoardDesignHeight);
    }
    void TearDown() override
    {
        TSpriteImage::DropFetchedAhead();
        TSpriteImage::ClearPictureCache();
        platform::SetPicturesDir(testdata::appPath("images/"));
    }

    testdata::WorkingDirectory programDir;
    testdata::TestBoardHost host;
    QWidget panel;
};

TEST_F(FetchAheadTest, theScreenFetchedAheadIsTheOneTheBoardShows)
{
    QTemporaryDir dir;
    const std::string images = dir.path().toStdString() + "/";
    for (const std::string &file : TModernFrame::PictureFiles("blue"))
        fs::copy_file(testdata::appPath("images/" + file), images + file);
    fs::copy_file(testdata::appPath("images/time-white.png"), images + "time-white.png");
    platform::SetPicturesDir(images);
    TModernFrame::FetchRestingBoardAhead("blue");
    QThreadPool::globalInstance()->waitForDone();
    // The file changes after it was read: the board shows what was read.
    const QString screen = QString::fromStdString(images + "modern-screen-blue.png");
    QImage red(QImage(screen).size(), QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(screen));
    auto middle = [](TSpriteImage *sprite) {
        const QImage &picture = sprite->Picture();
        return QColor(picture.pixel(picture.width() / 2, picture.height() / 2));
    };

    TModernFrame ahead(&panel);
    ahead.LoadAllImages("blue");
    EXPECT_NE(middle(ahead.ImgBackgroundDay), QColor(Qt::red));

    // Without a fetch the build reads the file as it is now.
    TSpriteImage::ClearPictureCache();
    TModernFrame fresh(&panel);
    fresh.LoadAllImages("blue");
    EXPECT_EQ(middle(fresh.ImgBackgroundDay), QColor(Qt::red));
}

TEST_F(FetchAheadTest, picturesFetchedForAnotherThemeGoWhenTheBoardIsBuilt)
{
    TModernFrame::FetchRestingBoardAhead("red");
    EXPECT_GT(TSpriteImage::FetchedAheadCount(), 0);
    TModernFrame frame(&panel);
    frame.LoadAllImages("blue");
    EXPECT_EQ(TSpriteImage::FetchedAheadCount(), 0);
}

TEST_F(FetchAheadTest, onlyAThemeKeyFetchesAnything)
{
    for (const char *key : {"", "../images/modern", "blue/..", "blue red", "синий", "nosuchtheme"}) {
        TGameFrames::FetchAhead(key);
        EXPECT_EQ(TSpriteImage::FetchedAheadCount(), 0) << key;
    }
    TGameFrames::FetchAhead("blue");
    EXPECT_EQ(TSpriteImage::FetchedAheadCount(), 3);
}

// ---- decoded pictures kept between starts ----

class KeptPicturesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<std::string> files = TModernFrame::PictureFiles("blue");
        for (const char *lamp : {"time-white.png", "time-green.png", "time-alert.png", "time-final.png"})
            files.push_back(lamp);
        for (const std::string &file : files)
            fs::copy_file(testdata::appPath("images/" + file), images() + file);
        platform::SetPicturesDir(images());
        TSpriteImage::KeepDecodedPictures(kept.path().toStdString());
        TSpriteImage::ClearPictureCache();
        panel.resize(BoardDesignWidth, BoardDesignHeight);
    }
    void TearDown() override
    {
        TSpriteImage::KeepDecodedPictures("");
        TSpriteImage::ClearPictureCache();
        platform::SetPicturesDir(testdata::appPath("images/"));
    }
    std::string images() const { return pictures.path().toStdString() + "/"; }
    // The board with every kind of picture shown, from a new build as at a new start.
    QImage newStartsBoard()
    {
        TSpriteImage::ClearPictureCache();
        TModernFrame frame(&panel);
        frame.LoadAllImages("blue");
        showEveryKindOfPicture(frame);
        const QImage board = paintedBoard(panel);
        frame.ReleaseSprites();
        return board;
    }
    QStringList keptFiles() const { return QDir(kept.path()).entryList(QDir::Files); }

    QTemporaryDir pictures;
    QTemporaryDir kept;
    testdata::WorkingDirectory programDir;
    testdata::TestBoardHost host;
    QWidget panel;
};

TEST_F(KeptPicturesTest, aBoardFromKeptPicturesLooksAsTheDecodedOne)
{
    TSpriteImage::KeepDecodedPictures("");
    const QImage decoded = newStartsBoard();
    TSpriteImage::KeepDecodedPictures(kept.path().toStdString());
    const QImage keeping = newStartsBoard();
    EXPECT_FALSE(keptFiles().isEmpty());
    const QImage fromKept = newStartsBoard();
    EXPECT_TRUE(decoded == keeping);
    EXPECT_TRUE(decoded == fromKept);
}

TEST_F(KeptPicturesTest, aChangedPictureFileIsDecodedAgain)
{
    const QImage before = newStartsBoard();
    const QString screen = QString::fromStdString(images() + "modern-screen-blue.png");
    QImage red(QImage(screen).size(), QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(screen));
    const QImage after = newStartsBoard();
    EXPECT_EQ(QColor(after.pixel(3, 3)), QColor(Qt::red));
    EXPECT_NE(QColor(before.pixel(3, 3)), QColor(Qt::red));
}

TEST_F(KeptPicturesTest, aDamagedKeptPictureIsDecodedAgain)
{
    const QImage whole = newStartsBoard();
    for (const QString &file : keptFiles()) {
        QFile kept(QDir(this->kept.path()).filePath(file));
        ASSERT_TRUE(kept.open(QIODevice::ReadWrite));
        kept.resize(kept.size() / 2);
    }
    EXPECT_TRUE(newStartsBoard() == whole);
}

// A disk that fills up part way through keeping a picture keeps no piece of it: every kept file
// is whole, and the pictures that did not fit are kept by a later start.
TEST_F(KeptPicturesTest, aDiskThatFillsUpKeepsNoPictureCutShort)
{
    const QImage whole = newStartsBoard();
    const int keptWithRoom = static_cast<int>(keptFiles().size());
    for (const QString &file : keptFiles())
        QFile::remove(QDir(kept.path()).filePath(file));
    {
        const testdata::FileSizeLimit fullDisk(64 * 1024);
        EXPECT_TRUE(newStartsBoard() == whole);
        QThreadPool::globalInstance()->waitForDone();
    }
    const QStringList keptOnAFullDisk = keptFiles();
    EXPECT_LT(keptOnAFullDisk.size(), keptWithRoom) << "no picture larger than the room left";
    for (const QString &file : keptOnAFullDisk) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_TRUE(file.endsWith(QStringLiteral(".pic")));
        // The magic, then width, height and bytes per line (32 bits each), then the rows.
        QFile picture(QDir(kept.path()).filePath(file));
        ASSERT_TRUE(picture.open(QIODevice::ReadOnly));
        const QByteArray header = picture.read(20);
        ASSERT_EQ(header.size(), 20);
        qint32 height = 0;
        qint32 bytesPerLine = 0;
        std::memcpy(&height, header.constData() + 12, sizeof height);
        std::memcpy(&bytesPerLine, header.constData() + 16, sizeof bytesPerLine);
        EXPECT_EQ(picture.size(), 20 + qint64(height) * bytesPerLine);
    }
    EXPECT_TRUE(newStartsBoard() == whole);
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_EQ(keptFiles().size(), keptWithRoom);
}
