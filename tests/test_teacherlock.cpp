// The teacher's password, on players.db and on the players' server alike: what is stored is a
// hash that verifies, never the password; with it set the changes a child should not make ask
// for it, a wrong one changes nothing and says so, the right one lets the change through; and
// quillomar-admin teacher reset-password removes a forgotten one.

// own
#include "admintool.h"
#include "forms/lookupcombo.h"
#include "forms/network.h"
#include "forms/teacherpassword.h"
#include "forms/update.h"
#include "mainwindow.h"
#include "modules/teacherlock.h"
#include "pgtest.h"
#include "platform/passwordhash.h"
#include "testdata.h"
// Qt
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
// third-party
#include <gtest/gtest.h>
// std
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using testdata::execSql;

namespace {

namespace fs = std::filesystem;

using pgtest::Engine;
using pgtest::EngineName;

const std::string Password = "Сова-2024";

// ---- the stored password ----

class TeacherLockTest : public ::testing::TestWithParam<Engine>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Engine::Server)
            db = pgtest::playersServerFor(folder.optionsDb());
        connect();
    }
    void connect()
    {
        modules.reset();
        modules = std::make_unique<testdata::Modules>(folder.path());
        modules->connect();
        ASSERT_TRUE(modules->players.HasSettings());
    }
    std::string stored()
    {
        const platform::SqlRows rows =
            modules->players.conPlayers.query("SELECT textValue FROM tSettings WHERE name = 'teacherPassword'",
                                              [](const std::string &) { return platform::SqlValue(); });
        return rows.rows.empty() ? std::string("(no row)") : rows.rows[0][0].asString();
    }
    testdata::AdminRun admin(const QStringList &arguments)
    {
        fs::copy_file(QUILLOMAR_ADMIN_PATH, folder.path() + "quillomar-admin", fs::copy_options::skip_existing);
        return testdata::runAdmin(QString::fromStdString(folder.path() + "quillomar-admin"), arguments);
    }

    testdata::Folder folder;
    std::unique_ptr<pgtest::Database> db;
    std::unique_ptr<testdata::Modules> modules;
};

TEST_P(TeacherLockTest, theStoredValueIsASaltedHashThatVerifiesAndNeverThePassword)
{
    TTeacherLock lock(modules->players.conPlayers);
    EXPECT_FALSE(lock.IsSet());
    EXPECT_FALSE(lock.Matches("")) << "no password is not a password everyone knows";
    lock.Set(Password);
    const std::string first = stored();
    EXPECT_EQ(first.find(Password), std::string::npos);
    EXPECT_EQ(first.rfind("$argon2id$", 0), 0u) << first;
    EXPECT_TRUE(platform::passwordhash::Matches(first, Password));

    // Another computer reads the same password from the same store.
    connect();
    TTeacherLock again(modules->players.conPlayers);
    EXPECT_TRUE(again.IsSet());
    EXPECT_TRUE(again.Matches(Password));
    for (const std::string &wrong : std::vector<std::string>{"", "сова-2024", "Сова-2024 ", first})
        EXPECT_FALSE(again.Matches(wrong)) << wrong;

    // The same password set again is salted anew.
    again.Set(Password);
    EXPECT_NE(stored(), first);
    EXPECT_TRUE(again.Matches(Password));
    // An empty one takes it away.
    again.Set("");
    EXPECT_FALSE(again.IsSet());
    EXPECT_FALSE(again.Matches(Password));
}

TEST_P(TeacherLockTest, resetPasswordRemovesItFromTheStoreTheToolTargets)
{
    TTeacherLock(modules->players.conPlayers).Set(Password);
    const testdata::AdminRun reset = admin({"teacher", "reset-password"});
    EXPECT_EQ(reset.status, 0) << reset.err;
    EXPECT_NE(reset.out.find("Пароль учителя снят"), std::string::npos) << reset.out;
    EXPECT_EQ(stored(), "(no row)");
    EXPECT_FALSE(TTeacherLock(modules->players.conPlayers).IsSet());

    const testdata::AdminRun again = admin({"teacher", "reset-password"});
    EXPECT_EQ(again.status, 0);
    EXPECT_NE(again.out.find("не был задан"), std::string::npos) << again.out;
    EXPECT_EQ(admin({"teacher", "reset-password", "extra"}).status, 2);
    const testdata::AdminRun help = admin({"teacher", "--help"});
    EXPECT_NE(help.out.find("reset-password"), std::string::npos) << help.out;
}

INSTANTIATE_TEST_SUITE_P(Engines, TeacherLockTest, ::testing::Values(Engine::File, Engine::Server), EngineName);

// An older players file that cannot be changed has no place for a password: nothing is locked.
TEST(TeacherLockOlderFileTest, aFileWithoutTheSettingsTableThatCannotBeChangedLocksNothing)
{
    testdata::Folder folder;
    execSql(folder.playersDb(), "DROP TABLE tSettings");
    // Another program holds the write lock while the game starts.
    testdata::ConnectionHolder holder(folder.playersDb(), "BEGIN IMMEDIATE");
    testdata::Modules modules(folder.path());
    modules.players.conPlayers.setBusyTimeoutMs(10);
    modules.connect();
    EXPECT_FALSE(modules.players.HasSettings());
    EXPECT_TRUE(TeacherAllows(nullptr));
}

// ---- the locked actions in the game's window ----

// Answers the modal windows an action brings up, as a user would: the password dialog with the
// given password (then "Отмена" when it says the password is wrong), a question with Yes, any
// other window by closing it. Writes down what it saw.
class ModalAnswerer
{
public:
    explicit ModalAnswerer(std::string password)
        : m_password(std::move(password))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start(0);
    }

    int asked = 0; // times the password dialog came up
    QStringList messages; // what the password dialog said before it was cancelled
    QStringList opened; // the titles of the other windows

private:
    void answer()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (auto *ask = dynamic_cast<TfrmTeacherPassword *>(modal)) {
            if (!ask->lblMessage->text().isEmpty()) {
                messages << ask->lblMessage->text();
                ask->btnCancel->click();
                return;
            }
            ++asked;
            ask->edtPassword->setText(QString::fromStdString(m_password));
            ask->btnOk->click();
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            opened << box->text();
            if (QAbstractButton *yes = box->button(QMessageBox::Yes))
                yes->click();
            else
                box->done(0);
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            opened << dialog->windowTitle();
            dialog->reject();
        }
    }

    std::string m_password;
    QTimer m_timer;
};

class LockedActionsTest : public testdata::MainWindowFixture, public ::testing::WithParamInterface<Engine>
{
protected:
    void SetUp() override
    {
        // A second player, so that one can be removed and the window still has a player.
        if (GetParam() == Engine::Server) {
            db = pgtest::playersServerFor(folder.optionsDb());
            db->exec("INSERT INTO tPlayers (id, name, soundId) VALUES (2, 'Маша', 1);"
                     "SELECT setval(pg_get_serial_sequence('tplayers', 'id'), 3, false)");
        } else {
            execSql(folder.playersDb(), "INSERT INTO tPlayers (id, name, soundId) VALUES (2, 'Маша', 1)");
        }
        installModules();
        open();
        network = std::make_unique<TfrmNetwork>(form.get());
        frmNetwork = network.get();
        update = std::make_unique<TfrmUpdate>(form.get());
        frmUpdate = update.get();
    }
    void TearDown() override
    {
        frmNetwork = nullptr;
        frmUpdate = nullptr;
    }
    // The game's time stored for the current player.
    int32_t storedTime()
    {
        const int32_t id = modules->players.qryPlayers.asInteger("id");
        const platform::SqlRows rows = modules->players.conPlayers.query(
            "SELECT timeId FROM tPlayers WHERE id = :id", [id](const std::string &) { return platform::SqlValue(id); });
        return rows.rows.at(0).at(0).isNull() ? -1 : rows.rows[0][0].asInteger();
    }
    int playersNamed(const std::string &name)
    {
        const platform::SqlRows rows = modules->players.conPlayers.query(
            "SELECT count(*) FROM tPlayers WHERE name = :name",
            [&](const std::string &) { return platform::SqlValue(name); });
        return rows.rows.at(0).at(0).asInteger();
    }
    int listedPlayers()
    {
        const platform::SqlRows rows =
            modules->players.conPlayers.query("SELECT count(*) FROM tPlayers WHERE isDeleted = 0",
                                              [](const std::string &) { return platform::SqlValue(); });
        return rows.rows.at(0).at(0).asInteger();
    }

    // One locked action: how to start it, and whether it went through.
    struct Action {
        const char *name;
        std::function<void()> start;
        std::function<bool(const ModalAnswerer &)> wentThrough;
    };
    std::vector<Action> actions()
    {
        const auto opened = [](const QString &title) {
            return [title](const ModalAnswerer &answerer) { return answerer.opened.contains(title); };
        };
        return {
            {"the game's time",
             [this] {
                 const int other = form->cmbTime->currentIndex() == 0 ? 1 : 0;
                 form->cmbTime->ChooseRecNo(other);
             },
             [this, before = storedTime()](const ModalAnswerer &) { return storedTime() != before; }},
            {"removing a player", [this] { form->mnuPlayer->mniDeletePlayer->trigger(); },
             [this, before = listedPlayers()](const ModalAnswerer &) { return listedPlayers() < before; }},
            {"renaming a player",
             [this] {
                 typedNames = {QStringLiteral("Ваня")};
                 form->mnuPlayer->mniRenamePlayer->trigger();
             },
             [this](const ModalAnswerer &) { return playersNamed("Ваня") > 0; }},
            {"«Мои задания»", [this] { form->mnuPlayer->mniMyTasks->trigger(); },
             opened(QStringLiteral("Мои задания"))},
            {"«Классы…»", [this] { form->mnuPlayer->mniClasses->trigger(); }, opened(QStringLiteral("Классы"))},
            {"«Сеть»", [this] { form->mnuPlayer->mnuNetwork->trigger(); }, opened(network->windowTitle())},
            {"«Обновление»", [this] { form->mnuPlayer->mnuUpdate->trigger(); }, opened(update->windowTitle())},
        };
    }

    std::unique_ptr<pgtest::Database> db;
    std::unique_ptr<TfrmNetwork> network;
    std::unique_ptr<TfrmUpdate> update;
};

TEST_P(LockedActionsTest, eachLockedActionAsksAWrongPasswordChangesNothingAndTheRightOneLetsItThrough)
{
    TTeacherLock(modules->players.conPlayers).Set(Password);
    for (const char *name : {"wrong", "right"}) {
        const bool right = std::string(name) == "right";
        for (size_t i = 0; i < actions().size(); ++i) {
            // Made afresh: its check closes over the state just before it starts.
            const Action fresh = actions()[i];
            SCOPED_TRACE(std::string(fresh.name) + ", " + name + " password");
            ModalAnswerer answerer(right ? Password : "не тот");
            fresh.start();
            EXPECT_EQ(answerer.asked, 1);
            if (right) {
                EXPECT_TRUE(answerer.messages.isEmpty());
                EXPECT_TRUE(fresh.wentThrough(answerer)) << answerer.opened.join(", ").toStdString();
            } else {
                ASSERT_EQ(answerer.messages.size(), 1);
                EXPECT_EQ(answerer.messages[0], QStringLiteral("Пароль неверный: ничего не изменено."));
                EXPECT_FALSE(fresh.wentThrough(answerer)) << answerer.opened.join(", ").toStdString();
                EXPECT_TRUE(answerer.opened.isEmpty()) << answerer.opened.join(", ").toStdString();
            }
        }
    }
}

TEST_P(LockedActionsTest, withoutAPasswordNothingAsksAndAPupilStillChoosesTheirOwnName)
{
    TTeacherLock(modules->players.conPlayers).Set(Password);
    {
        ModalAnswerer answerer("");
        const std::string before = modules->players.GetFirstPlayerName();
        form->cmbPlayer->ChooseRecNo(form->cmbPlayer->currentIndex() == 0 ? 1 : 0);
        EXPECT_EQ(answerer.asked, 0);
        EXPECT_NE(modules->players.GetFirstPlayerName(), before);
    }
    TTeacherLock(modules->players.conPlayers).Set("");
    for (size_t i = 0; i < actions().size(); ++i) {
        const Action action = actions()[i];
        SCOPED_TRACE(action.name);
        ModalAnswerer answerer(Password);
        action.start();
        EXPECT_EQ(answerer.asked, 0);
        EXPECT_TRUE(action.wentThrough(answerer)) << answerer.opened.join(", ").toStdString();
    }
}

// A store that cannot be read for a while (a lost server) is still guarded by the password read
// last, and the teacher can still open "Сеть" to mend it.
TEST_P(LockedActionsTest, whileTheStoreCannotBeReadThePasswordReadLastStillHolds)
{
    TTeacherLock(modules->players.conPlayers).Set(Password);
    {
        ModalAnswerer answerer(Password);
        form->mnuPlayer->mniClasses->trigger();
        ASSERT_EQ(answerer.asked, 1);
    }
    modules->players.conPlayers.execute("ALTER TABLE tSettings RENAME TO tSettingsGone");
    for (const std::string &password : {std::string("не тот"), Password}) {
        SCOPED_TRACE(password);
        ModalAnswerer answerer(password);
        form->mnuPlayer->mnuNetwork->trigger();
        EXPECT_EQ(answerer.asked, 1);
        EXPECT_EQ(answerer.opened.contains(network->windowTitle()), password == Password);
    }
    modules->players.conPlayers.execute("ALTER TABLE tSettingsGone RENAME TO tSettings");
}

// The players' menu sets the password (asking for the old one first) and takes it away again.
TEST_P(LockedActionsTest, thePlayersMenuSetsChangesAndRemovesThePassword)
{
    struct Step {
        QString old; // typed into the password dialog, when it asks
        QString first, repeat; // the new password, twice
        bool changed;
        QString message; // what the dialog says when it refuses
    };
    const Step steps[] = {
        {"", "abc", "abc", false, QStringLiteral("Пароль короче 4 знаков: придумайте длиннее.")},
        {"", "совa1", "сова1", false, QStringLiteral("Пароли в двух полях не совпадают: введите его ещё раз.")},
        {"", QString::fromStdString(Password), QString::fromStdString(Password), true, ""},
        {"не тот", "новый1", "новый1", false, QStringLiteral("Пароль неверный: ничего не изменено.")},
        {QString::fromStdString(Password), "новый1", "новый1", true, ""},
        {"новый1", "", "", true, ""},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.first.toStdString());
        QStringList said;
        QTimer timer;
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *dialog = dynamic_cast<TfrmTeacherPassword *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            if (!dialog->lblMessage->text().isEmpty()) {
                said << dialog->lblMessage->text();
                dialog->btnCancel->click();
            } else if (dialog->edtRepeat) {
                dialog->edtPassword->setText(step.first);
                dialog->edtRepeat->setText(step.repeat);
                dialog->btnOk->click();
            } else {
                dialog->edtPassword->setText(step.old);
                dialog->btnOk->click();
            }
        });
        timer.start(0);
        EXPECT_EQ(form->mnuPlayer->mniTeacherPasswordClick(), step.changed);
        EXPECT_EQ(said.join(""), step.message);
    }
    EXPECT_FALSE(TTeacherLock(modules->players.conPlayers).IsSet());
}

INSTANTIATE_TEST_SUITE_P(Engines, LockedActionsTest, ::testing::Values(Engine::File, Engine::Server), EngineName);

} // namespace
