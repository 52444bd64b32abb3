// Every question and answer of the delivered catalogue on a real target: the target's text
// panel fits a long text by making its font smaller, and no text may end up smaller than a
// child can read at the window's normal size.

// own
#include "catalogue_tasks.h"
#include "forms/main.h"
#include "forms/targetfit.h"
#include "frames/modernframe.h"
#include "mainwindow.h"
#include "sprites/targettext.h"
#include "testdata.h"
// Qt
#include <QFontInfo>
#include <QFrame>
#include <QImage>
#include <QPainter>
// third-party
#include <gtest/gtest.h>
// std
#include <map>
#include <memory>

namespace {

// The smallest font a text on a target may be drawn with, in pixels (the font's pixel size):
// about the size of small print in a school book at the normal window size.
constexpr int MinReadablePixelSize = 12;

// A target's text panel that tells the fonts it drew its two texts with.
class MeasuredTargetText : public TTargetTextSprite
{
public:
    MeasuredTargetText(QWidget *board, int32_t width, int32_t height)
        : TTargetTextSprite(board, 0, 0, width, height, "blue")
    {
    }

    // The pixel sizes of the fitted question and answer fonts.
    std::pair<int, int> FittedPixelSizes(const std::string &question, const std::string &answer)
    {
        SetQuestionAnswer(question, answer);
        QImage image(size(), QImage::Format_ARGB32);
        QPainter painter(&image);
        PaintQuestion(painter);
        const int questionSize = QFontInfo(CanvasFont).pixelSize();
        PaintAnswer(painter);
        const int answerSize = QFontInfo(CanvasFont).pixelSize();
        return {questionSize, answerSize};
    }
};

class CatalogueFitTest : public testdata::MainWindowFixture
{
protected:
    CatalogueFitTest()
        : MainWindowFixture(testdata::Folder::Catalogue::Delivered)
    {
    }
    void SetUp() override
    {
        installModules();
        open();
        text = std::make_unique<MeasuredTargetText>(form->pnlGameBoard, int32_t{TModernFrame::TargetWidth},
                                                    int32_t{TModernFrame::TargetTextHeight});
    }
    // On the window's board, so it goes before the window.
    std::unique_ptr<MeasuredTargetText> text;
};

TEST_F(CatalogueFitTest, theTargetAtTheNormalWindowSizeShrinksALongTextBelowTheReadableSize)
{
    // The measure itself: a short text keeps a large font, an over-long one does not fit.
    const auto [shortQuestion, shortAnswer] = text->FittedPixelSizes("2 + 2", "4");
    EXPECT_GE(shortQuestion, 2 * MinReadablePixelSize);
    EXPECT_GE(shortAnswer, 2 * MinReadablePixelSize);
    const auto [longQuestion, longAnswer] =
        text->FittedPixelSizes("Петропавловск-Камчатский", "Шри-Джаяварденепура-Котте");
    EXPECT_LT(longQuestion, MinReadablePixelSize);
    EXPECT_LT(longAnswer, MinReadablePixelSize);
}

TEST_F(CatalogueFitTest, theTeachersFitCheckAgreesWithTheTargetOfTheMainWindow)
{
    // The check a teacher's texts go through measures off screen what the window draws.
    TTargetFit fit;
    for (const std::string sample :
         {"2 + 2", "кот", "Петропавловск-Камчатский", "Шри-Джаяварденепура-Котте", "Санкт-Петербург",
          "iiiiiiiiiiiiiiii", "ШШШШШШШШШШШШШШШШ", "слово, и ещё одно слово",
          "очень длинный вопрос; и ещё более длинный ответ на него"}) {
        const auto [question, answer] = text->FittedPixelSizes(sample, sample);
        EXPECT_EQ(fit.Fits(sample), std::min(question, answer) >= MinReadablePixelSize) << sample;
    }
}

TEST_F(CatalogueFitTest, everyQuestionAndAnswerIsDrawnAtAReadableSize)
{
    const std::vector<catalogue::Task> tasks = catalogue::LoadTasks(folder.tasksDb());
    ASSERT_FALSE(tasks.empty());
    // Every question with its own answer, and every answer of the pool (wrong ones included).
    std::map<std::string, std::string> questions, answers; // text -> its task
    for (const catalogue::Task &task : tasks) {
        for (const std::string &question : task.questions)
            questions.emplace(question, task.name);
        for (const std::string &answer : task.answers)
            answers.emplace(answer, task.name);
    }
    int smallest = 1000;
    for (const auto &[question, task] : questions) {
        const int size = text->FittedPixelSizes(question, "").first;
        smallest = std::min(smallest, size);
        EXPECT_GE(size, MinReadablePixelSize) << "question \"" << question << "\" of " << task;
    }
    for (const auto &[answer, task] : answers) {
        const int size = text->FittedPixelSizes("", answer).second;
        smallest = std::min(smallest, size);
        EXPECT_GE(size, MinReadablePixelSize) << "answer \"" << answer << "\" of " << task;
    }
    RecordProperty("smallestPixelSize", smallest);
}

} // namespace
