// The board's sprites one by one: scaled onto the panel, moved, pressed and missing their
// picture; text fitting and breaking; the painted name plates, text panels and progress bars.
// The game frame that puts them together is tested in test_frame.cpp.

// own
#include "frames/modernframe.h"
#include "colourmath.h"
#include "gamedoubles.h"
#include "gameplay/taskstate.h"
#include "sprites/painthelper.h"
#include "sprites/boxnamesprite.h"
#include "sprites/targettext.h"
#include "testdata.h"
// Qt
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QTest>
// third-party
#include <gtest/gtest.h>
// std
#include <memory>
#include <set>

namespace {

// Runs each test from the program folder, where ./images/ holds the built pictures.
class BoardTest : public ::testing::Test
{
protected:
    void SetUp() override { panel.resize(BoardDesignWidth, BoardDesignHeight); }

    testdata::WorkingDirectory programDir;
    QWidget panel;
    testdata::TestBoardHost host;
};

// ---- scaling ----

struct ScaleCase {
    int panelW, panelH;
    int x, y, w, h, count;
    QRect expected;
};

class SpriteScaleTest : public BoardTest, public ::testing::WithParamInterface<ScaleCase>
{
};

TEST_P(SpriteScaleTest, designBoxMapsOntoThePanelRoundingHalvesToEven)
{
    const ScaleCase &c = GetParam();
    panel.resize(c.panelW, c.panelH);
    TSpriteImage sprite(&panel, c.x, c.y, c.w, c.h, c.count, "");
    EXPECT_EQ(sprite.geometry(), c.expected);
    if (c.count == 1) {
        testdata::TestBoardHost otherHost;
        struct Plain : TBasePaint {
            using TBasePaint::TBasePaint;
            void Paint(QPainter &) override { }
        } painted(&panel, c.x, c.y, c.w, c.h);
        EXPECT_EQ(painted.geometry(), c.expected);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SpriteScaleTest,
                         ::testing::Values(ScaleCase{1280, 794, 48, 96, 224, 363, 1, QRect(48, 96, 224, 363)},
                                           ScaleCase{640, 794, 45, 0, 10, 10, 1, QRect(22, 0, 5, 10)},
                                           ScaleCase{640, 794, 47, 0, 10, 10, 1, QRect(24, 0, 5, 10)},
                                           ScaleCase{640, 397, 34, 5, 34, 34, 3, QRect(17, 2, 51, 17)},
                                           ScaleCase{1920, 1080, 1008, 96, 224, 363, 1, QRect(1512, 131, 336, 494)}));

TEST_F(BoardTest, moveKeepsTheBoxSizeAndRescales)
{
    TSpriteImage sprite(&panel, 10, 10, 100, 50, 1, "");
    panel.resize(640, 397);
    sprite.Move(100, 100);
    EXPECT_EQ(sprite.geometry(), QRect(50, 50, 50, 25));
    EXPECT_DOUBLE_EQ(sprite.KX(), 0.5);
}

TEST_F(BoardTest, anyMouseButtonOnASpriteIsAPressOnTheBoard)
{
    TSpriteImage image(&panel, 0, 0, 100, 100, 1, "");
    TTargetTextSprite text(&panel, 200, 0, 100, 100, "blue");
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton, Qt::MiddleButton}) {
        QTest::mousePress(&image, button, Qt::ShiftModifier, QPoint(3, 3));
        QTest::mousePress(&text, button, Qt::NoModifier, QPoint(50, 50));
    }
    EXPECT_EQ(host.presses, 6);
}

TEST_F(BoardTest, aMissingPictureIsAnErrorThatNamesTheFile)
{
    try {
        TSpriteImage sprite(&panel, 0, 0, 10, 10, 1, "no-such-picture.png");
        FAIL() << "a missing picture must fail";
    } catch (const TPictureError &error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("no-such-picture.png"), std::string::npos) << message;
        EXPECT_NE(message.find(testdata::appPath("images/")), std::string::npos) << "names the folder: " << message;
    }
}

// The pictures are drawn for big screens. A sprite that covers the whole board keeps as many
// pixels as the largest screen has, which a board can never exceed, and no more.
TEST_F(BoardTest, aPictureKeepsNoMorePixelsThanTheLargestScreenCanShow)
{
    QSize screen;
    for (const QScreen *each : QGuiApplication::screens())
        screen = screen.expandedTo(each->size() * each->devicePixelRatio());
    ASSERT_FALSE(screen.isEmpty());
    const QSize file = QImageReader(QStringLiteral("images/modern-screen-blue.png")).size();
    ASSERT_TRUE(file.width() > screen.width() || file.height() > screen.height())
        << "a screen smaller than the picture";
    TSpriteImage background(&panel, 0, 0, BoardDesignWidth, BoardDesignHeight, 1, "modern-screen-blue.png");
    EXPECT_EQ(background.Picture().size(), file.boundedTo(screen));
}

// ---- fitting and breaking text ----

struct BreakCase {
    const char *text;
    bool broken;
    const char *line1;
    const char *line2;
};

class BreakTextTest : public ::testing::TestWithParam<BreakCase>
{
};

TEST_P(BreakTextTest, breaksLongTextsAtTheRightSeparator)
{
    const TBrokenText result = BreakText(GetParam().text);
    EXPECT_EQ(result.Broken, GetParam().broken);
    if (result.Broken) {
        EXPECT_EQ(result.Line1, GetParam().line1);
        EXPECT_EQ(result.Line2, GetParam().line2);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BreakTextTest,
    ::testing::Values(
        BreakCase{"a b c d e f g h", false, "", ""}, // 15 bytes: one line
        BreakCase{"a b c d e f g hi", true, "a b c d", "e f g hi"}, // last space in the first half
        BreakCase{"one, two; three, four", true, "one, two", "three, four"}, // a semicolon wins over commas
        BreakCase{"abcdefghijklmnopqrst", false, "", ""}, // one word
        BreakCase{"abcdefghijklmnop qrst", true, "abcdefghijklmnop", "qrst"}, // one space past the middle
        BreakCase{"abcdefghijklmnopqrst ", true, "", "abcdefghijklmnopqrst"}, // the one space is the last byte
        BreakCase{"abcdefghijkl mnop qrst", true, "", "abcdefghijkl mnop qrst"}, // all spaces past the middle
        BreakCase{"красная, синяя, зелёная", true, "красная", "синяя, зелёная"}, // bytes, not letters
        BreakCase{"мама мыла", true, "мама", "мыла"})); // 17 bytes

class TextFitTest : public BoardTest
{
protected:
    struct Plain : TBasePaint {
        using TBasePaint::TBasePaint;
        void Paint(QPainter &) override { }
    };
};

TEST_F(TextFitTest, aTextThatFitsKeepsTheFontSize)
{
    Plain sprite(&panel, 0, 0, 100, 100);
    sprite.CanvasFont = QFont("Courier New CYR");
    sprite.CanvasFont.setPointSize(12);
    sprite.JustifyText(1000, 1000, "кот");
    EXPECT_EQ(sprite.CanvasFont.pointSize(), 12);
}

TEST_F(TextFitTest, aLongTextShrinksUntilItFitsBothWays)
{
    Plain sprite(&panel, 0, 0, 100, 100);
    sprite.CanvasFont = QFont("Courier New CYR");
    sprite.CanvasFont.setPointSize(24);
    const std::string text = "электростанция";
    sprite.JustifyText(150, 40, text);
    const QFontMetrics metrics(sprite.CanvasFont);
    EXPECT_LT(sprite.CanvasFont.pointSize(), 24);
    EXPECT_LE(metrics.horizontalAdvance(QString::fromStdString(text)), 150);
    EXPECT_LE(metrics.height(), 40);
    QFont bigger = sprite.CanvasFont;
    bigger.setPointSize(sprite.CanvasFont.pointSize() + 1);
    const QFontMetrics biggerMetrics(bigger);
    EXPECT_TRUE(biggerMetrics.horizontalAdvance(QString::fromStdString(text)) > 150 || biggerMetrics.height() > 40)
        << "shrinks one point at a time and no further than needed";
}

TEST_F(TextFitTest, aTextThatCanNeverFitStopsAtTheSmallestSize)
{
    Plain sprite(&panel, 0, 0, 100, 100);
    sprite.CanvasFont.setPointSize(24);
    sprite.JustifyText(0, 0, "слишком длинное слово");
    EXPECT_EQ(sprite.CanvasFont.pointSize(), MinFontPointSize);
}

TEST_F(TextFitTest, theCourierFaceHasCyrillicLetters)
{
    QFont font("Courier New CYR");
    const QFontInfo info(font);
    EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
    EXPECT_TRUE(QFontMetrics(font).inFont(QChar(0x0416))) << "Ж";
}

// ---- painted sprites ----

// Bounding box of the pixels of one colour in an image.
QRect pixelsOf(const QImage &image, const QColor &color)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == color)
                box |= QRect(x, y, 1, 1);
    return box;
}

TEST_F(BoardTest, nameIsRepaintedOnlyWhenItChanges)
{
    struct Counting : TBoxNameSprite {
        using TBoxNameSprite::TBoxNameSprite;
        void UpdateScale() override
        {
            ++rescales;
            TBoxNameSprite::UpdateScale();
        }
        int rescales = 0;
    } plate(&panel, 0, 0, 259, 47);
    plate.SetPlayerName("Маша");
    plate.SetPlayerName("Маша");
    EXPECT_EQ(plate.rescales, 1);
    plate.SetPlayerName("Миша");
    EXPECT_EQ(plate.rescales, 2);
}

TEST_F(BoardTest, aLongNameShrinksOntoOneLineInsideThePlate)
{
    TBoxNameSprite plate(&panel, 0, 0, 259, 47);
    plate.SetPlayerName("Александра Константиновна");
    const QImage image = plate.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(85, 85, 255));
    const QRect text = pixelsOf(image, QColor(255, 255, 85));
    ASSERT_TRUE(text.isValid());
    EXPECT_GE(text.left(), (259 - 207) / 2 - 1);
    EXPECT_LE(text.right(), 259 - (259 - 207) / 2 + 1);
    EXPECT_LT(plate.CanvasFont.pointSize(), 20);
}

struct PanelCase {
    const char *question;
    const char *answer;
    QRect questionArea; // where question pixels must lie
    QRect answerArea;
};

class TextPanelTest : public BoardTest, public ::testing::WithParamInterface<PanelCase>
{
};

TEST_P(TextPanelTest, questionAndAnswerSitInTheirBands)
{
    TTargetTextSprite text(&panel, 0, 0, 224, 145, "blue");
    text.SetQuestionAnswer(GetParam().question, GetParam().answer);
    const QImage image = text.grab().toImage();
    EXPECT_EQ(image.pixelColor(0, 0), QColor(0, 0, 0));
    const QRect question = pixelsOf(image, QColor(0, 170, 170));
    const QRect answer = pixelsOf(image, QColor(85, 255, 85));
    if (GetParam().questionArea.isNull()) {
        EXPECT_FALSE(question.isValid());
    } else {
        ASSERT_TRUE(question.isValid());
        EXPECT_TRUE(GetParam().questionArea.contains(question)) << question.top() << ".." << question.bottom();
    }
    if (GetParam().answerArea.isNull()) {
        EXPECT_FALSE(answer.isValid());
    } else {
        ASSERT_TRUE(answer.isValid());
        EXPECT_TRUE(GetParam().answerArea.contains(answer)) << answer.top() << ".." << answer.bottom();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TextPanelTest,
    ::testing::Values(
        // one line: the question in the lower band of the upper half, the answer in the upper
        // band of the lower half
        PanelCase{"7 + 5", "12", QRect(0, 22, 224, 50), QRect(0, 73, 224, 49)},
        // two lines each: both bands of each half, inside 80 % of the width
        PanelCase{"мама мыла раму долго", "красная, синяя, зелёная", QRect(22, 0, 180, 72), QRect(22, 73, 180, 71)},
        PanelCase{"", "ответ", QRect(), QRect(0, 73, 224, 49)}, PanelCase{"   ", "", QRect(), QRect()}));

TEST_F(BoardTest, textPanelsTakeTheFramesTargetColour)
{
    TModernFrame gray(&panel);
    gray.FThem = "gray";
    host.frame = &gray;
    TTargetTextSprite text(&panel, 0, 0, 224, 145, "gray");
    EXPECT_EQ(text.grab().toImage().pixelColor(5, 5), QColor(85, 85, 85));
    gray.FThem = "Gray";
    EXPECT_EQ(gray.GetTargetColor(), QColor(0, 0, 0));
    EXPECT_EQ(text.grab().toImage().pixelColor(5, 5), QColor(0, 0, 0));
}

// ---- progress ----

class ProgressTest : public BoardTest
{
protected:
    // A task state with the given numbers of right, wrong and unanswered items.
    static std::unique_ptr<TTaskState> state(int right, int wrong, int left)
    {
        auto s = std::make_unique<TTaskState>();
        for (int i = 0; i < right; ++i)
            s->RightTasks.KeyData("r" + std::to_string(i), "");
        for (int i = 0; i < wrong; ++i)
            s->WrongTasks.KeyData("w" + std::to_string(i), "");
        for (int i = 0; i < left; ++i)
            s->LeftTasks.KeyData("l" + std::to_string(i), "");
        return s;
    }
};

TEST_F(ProgressTest, rightShareInGreenWithTheWrongShareOverIt)
{
    TSpriteImage box(&panel, 0, 0, 223, 25, 1, "");
    TPaintHelper::OutPlayerProgressAtBox(&box, *state(3, 1, 6));
    const QImage &surface = box.Picture();
    ASSERT_EQ(surface.size(), QSize(223, 25));
    EXPECT_EQ(pixelsOf(surface, QColor(QRgb(TPaintHelper::WrongRgb))), QRect(1, 1, 20, 23));
    EXPECT_EQ(pixelsOf(surface, QColor(QRgb(TPaintHelper::RightRgb))), QRect(21, 1, 44, 23));
    EXPECT_EQ(surface.pixelColor(0, 0), QColor(QRgb(TPaintHelper::BorderRgb)));
    EXPECT_EQ(surface.pixelColor(100, 12), QColor(QRgb(TPaintHelper::BackgroundRgb)));
}

TEST_F(ProgressTest, rightAndWrongDifferInLightnessAndPatternForADeuteranope)
{
    TSpriteImage box(&panel, 0, 0, 223, 25, 1, "");
    TPaintHelper::OutPlayerProgressAtBox(&box, *state(6, 3, 1));
    const QImage &surface = box.Picture();
    // Of 223 pixels: wrong from 1 to 64, right alone from 65 to 131 (inside the border).
    const QRect wrong = RectLTRB(1, 1, 65, 24), right = RectLTRB(67, 1, 132, 24);
    const auto seen = colourmath::deuteranopeLuminance;
    const double wrongMean = colourmath::meanOver(surface, wrong, seen);
    const double rightMean = colourmath::meanOver(surface, right, seen);
    EXPECT_GE(colourmath::contrast(wrongMean, rightMean), colourmath::DistinctFills) << wrongMean << " " << rightMean;
    // The stripes are what marks a part wrong: they stand out of the red, and the green is plain.
    const auto [wrongLow, wrongHigh] = colourmath::rangeOver(surface, wrong, seen);
    EXPECT_GE(colourmath::contrast(wrongLow, wrongHigh), colourmath::VisiblePattern);
    const auto [rightLow, rightHigh] = colourmath::rangeOver(surface, right, seen);
    EXPECT_LT(colourmath::contrast(rightLow, rightHigh), 1.05);
}

TEST_F(ProgressTest, noAnswersAndNoItemsDrawOnlyTheBackground)
{
    for (auto counts : {std::array<int, 3>{0, 0, 5}, std::array<int, 3>{0, 0, 0}}) {
        TSpriteImage box(&panel, 0, 0, 223, 25, 1, "");
        TPaintHelper::OutPlayerProgressAtBox(&box, *state(counts[0], counts[1], counts[2]));
        EXPECT_FALSE(pixelsOf(box.Picture(), QColor(QRgb(TPaintHelper::RightRgb))).isValid());
        EXPECT_FALSE(pixelsOf(box.Picture(), QColor(QRgb(TPaintHelper::WrongRgb))).isValid());
        EXPECT_EQ(box.Picture().pixelColor(1, 1), QColor(QRgb(TPaintHelper::BackgroundRgb)));
    }
}

TEST_F(ProgressTest, surfaceKeepsItsFirstSizeWhenTheBoardGrows)
{
    TSpriteImage box(&panel, 0, 0, 223, 25, 1, "");
    TPaintHelper::OutPlayerProgressAtBox(&box, *state(10, 0, 0));
    panel.resize(2560, 1588);
    box.UpdateScale();
    TPaintHelper::OutPlayerProgressAtBox(&box, *state(10, 0, 0));
    EXPECT_EQ(box.Picture().size(), QSize(223, 25));
    EXPECT_EQ(box.size(), QSize(446, 50));
    EXPECT_EQ(pixelsOf(box.Picture(), QColor(QRgb(TPaintHelper::RightRgb))), QRect(1, 1, 221, 23));
}

} // namespace
