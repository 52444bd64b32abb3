// The game with its players on a server whose connection breaks: played in virtual time
// through the window, the network cut by a relay in front of the suite's PostgreSQL server.

// own
#include "forms/main.h"
#include "forms/network.h"
#include "frames/modernframe.h"
#include "sprites/basesprite.h"
#include "gamedoubles.h"
#include "modules/dbplayers.h"
#include "pgtest.h"
#include "platform/dberror.h"
#include "tcpproxy.h"
#include "testdata.h"
// Qt
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
// third-party
#include <gtest/gtest.h>
// std
#include <memory>

using testdata::execSql;

namespace {

int ServerPort()
{
    const std::string uri = pgtest::serverUri();
    return std::stoi(uri.substr(uri.rfind(':') + 1));
}

class ServerGameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(testdata::appPath(""))));
        execSql(folder.tasksDb(),
                "INSERT INTO tCategories VALUES (1, 'Счёт', 0, 1);"
                    + testdata::taskInsert(1, 1, 1, "Сложение", "1 + 1|1 + 2|1 + 3|1 + 4|1 + 5|1 + 6|1 + 7|1 + 8",
                                           "2|3|4|5|6|7|8|9"));
        // One-minute games with a three-second search time, as in the game's own tests.
        db.exec("INSERT INTO tPlayers (id, name, soundId, timeId) VALUES (1, 'Игрок', 1, 1);"
                "INSERT INTO tTaskStates (playerId, taskId, timeToSearchId, expositionId, questionCountId) "
                "VALUES (1, 1, 3, 1, 5)");
        const std::string uri = "postgresql://postgres@127.0.0.1:" + std::to_string(proxy.port()) + "/" + db.name();
        execSql(folder.optionsDb(),
                "UPDATE tSettings SET intValue = 2 WHERE name = 'NetworkPlayersDb';"
                "UPDATE tSettings SET stringValue = '"
                    + uri + "' WHERE name = 'PlayersServerUrl'");
        modules = std::make_unique<testdata::Modules>(folder.path());
    }
    void TearDown() override
    {
        form.reset();
        QDir::setCurrent(previousDir);
    }

    void open()
    {
        form = std::make_unique<TMainForm>();
        form->AskYesNo = [this](const QString &question) {
            questions << question;
            return answerYes;
        };
        form->Inform = [this](const QString &text) { notices << text; };
        form->resize(1196, 662);
        form->show();
    }

    TModernFrame &frame() const { return *static_cast<TModernFrame *>(form->GameFrame()); }
    TGameStateEnum state() const { return form->CurrentGameState(); }
    platform::VirtualClock &clock() { return time.clock; }
    void clickBoard() { QTest::mouseClick(frame().ImgBackgroundDay, Qt::LeftButton, {}, QPoint(5, 5)); }
    void key(Qt::Key k) { QTest::keyClick(form->btnPause, k); }
    void shoot()
    {
        const int target = form->GetCurrentTaskState()->GetCorrectTaskIndex();
        while (TMainForm::TestAccess(*form).CurrentTargetNumber() > target)
            key(Qt::Key_Left);
        while (TMainForm::TestAccess(*form).CurrentTargetNumber() < target)
            key(Qt::Key_Right);
        key(Qt::Key_Space);
    }
    long long savedRight() const { return db.queryInt("SELECT rightItemsCount FROM tTaskStates WHERE playerId = 1"); }

    QString previousDir;
    testdata::Folder folder;
    pgtest::Database db;
    testdata::TcpProxy proxy{ServerPort()};
    std::unique_ptr<testdata::Modules> modules;
    testdata::VirtualTime time;
    testdata::RecordingToneDevice device;
    std::unique_ptr<TMainForm> form;
    QStringList notices, questions;
    bool answerYes = true;
};

TEST_F(ServerGameTest, aLostConnectionPausesTheGameAndTheKeptTurnIsSavedOnceItReturns)
{
    open();
    clickBoard();
    ASSERT_EQ(state(), gsWaitingAnswer);
    shoot();
    ASSERT_EQ(savedRight(), 1);
    ASSERT_EQ(state(), gsWaitingAnswer);

    proxy.cut();
    shoot();
    EXPECT_EQ(state(), gsGamePaused) << "no next board while the answer is not saved";
    EXPECT_TRUE(form->IsWaitingForServer());
    EXPECT_TRUE(form->lblPauseNotice->isVisible());
    EXPECT_TRUE(form->lblPauseNotice->text().contains(QStringLiteral("сохранится, когда связь вернётся")))
        << form->lblPauseNotice->text().toStdString();
    EXPECT_TRUE(notices.isEmpty()) << "a pause with a notice, not a box per failed try";

    // Resuming while the server is away pauses again at once.
    clickBoard();
    EXPECT_EQ(state(), gsGamePaused);

    // Tries go on while the server is away, further and further apart.
    clock().runFor(20000);
    EXPECT_TRUE(form->IsWaitingForServer());
    EXPECT_EQ(savedRight(), 1);

    proxy.restore();
    ASSERT_TRUE(clock().runUntil([&] { return !form->IsWaitingForServer(); }, 31000))
        << "the longest wait between tries is half a minute";
    EXPECT_EQ(savedRight(), 2) << "the kept turn, once";
    EXPECT_TRUE(form->lblPauseNotice->text().contains(QStringLiteral("Связь с сервером вернулась")));
    EXPECT_EQ(state(), gsGamePaused);
    EXPECT_TRUE(notices.isEmpty());

    clickBoard();
    ASSERT_TRUE(clock().runUntil([&] { return state() == gsWaitingAnswer; }, 10000));
    shoot();
    EXPECT_EQ(savedRight(), 3);
}

TEST_F(ServerGameTest, closingWithATurnNotYetSavedAsksFirst)
{
    open();
    clickBoard();
    ASSERT_EQ(state(), gsWaitingAnswer);
    proxy.cut();
    shoot();
    ASSERT_TRUE(form->IsWaitingForServer());

    answerYes = false;
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("не сохранён")));

    answerYes = true;
    EXPECT_TRUE(form->close());
    EXPECT_EQ(savedRight(), 0) << "the player chose to give the answer up";
}

TEST_F(ServerGameTest, closingAfterTheServerCameBackSavesWithoutAsking)
{
    open();
    clickBoard();
    proxy.cut();
    shoot();
    ASSERT_TRUE(form->IsWaitingForServer());
    proxy.restore();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(savedRight(), 1);
}

TEST_F(ServerGameTest, theNetworkWindowWaitsUntilAKeptAnswerIsSaved)
{
    open();
    TfrmNetwork network(form.get());
    frmNetwork = &network;
    clickBoard();
    proxy.cut();
    shoot();
    ASSERT_TRUE(form->IsWaitingForServer());
    form->mnuNetworkClick();
    frmNetwork = nullptr;
    EXPECT_FALSE(network.isVisible()) << "the answer must not go to another players database";
    ASSERT_EQ(notices.size(), 1);
    EXPECT_TRUE(notices[0].contains(QStringLiteral("ждёт связи"))) << notices[0].toStdString();
}

TEST(ServerRetryTest, triesBackOffFromOneSecondToHalfAMinute)
{
    const std::vector<std::pair<int, int>> cases = {{0, 1000},  {1, 2000},  {2, 4000},  {3, 8000},
                                                    {4, 16000}, {5, 30000}, {6, 30000}, {1000, 30000}};
    for (const auto &[attempt, delay] : cases)
        EXPECT_EQ(TMainForm::ServerRetryDelayMs(attempt), delay) << attempt;
}

// At start-up a server that cannot be used is said with its name, and the user may try again.
TEST(ServerStartupTest, theMessageNamesTheServerAndOffersRetryAndExit)
{
    platform::DbError error("", platform::ServerFault::None, "");
    try {
        TPlayersDataModule players;
        players.ConnectToServer("postgresql://teacher@127.0.0.1:1/school");
    } catch (const platform::DbError &caught) {
        error = caught;
    }
    ASSERT_EQ(error.serverFault(), platform::ServerFault::Unreachable);
    for (const char *answer : {"Повторить", "Выход"}) {
        QString text;
        QStringList buttons;
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            text = box->text();
            for (QAbstractButton *button : box->buttons())
                buttons << button->text();
            for (QAbstractButton *button : box->buttons())
                if (button->text() == QString::fromUtf8(answer))
                    button->click();
        });
        const bool retry = TfrmNetwork::AskRetryServer(QString::fromStdString(error.what()));
        EXPECT_EQ(retry, std::string(answer) == "Повторить");
        EXPECT_TRUE(text.contains(QStringLiteral("«teacher@127.0.0.1:1/school» не отвечает"))) << text.toStdString();
        buttons.sort();
        EXPECT_EQ(buttons, (QStringList{QStringLiteral("Выход"), QStringLiteral("Повторить")}));
    }
}

} // namespace
