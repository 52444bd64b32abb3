// The online update of the task catalogue through the real client (libcurl) and the real
// dialog: against the real update-server started as a child process, and against a
// misbehaving server of the test's own on 127.0.0.1 (wrong statuses, short, broken or stalled
// downloads). Every failure must leave tasks.db and the open lists as they were.

// own
#include "forms/lookupcombo.h"
#include "forms/main.h"
#include "forms/update.h"
#include "gamedoubles.h"
#include "modules/setup.h"
#include "sprites/basesprite.h"
#include "testdata.h"
#include "updateservers.h"
// Qt
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
// third-party
#include <gtest/gtest.h>
#include <httplib.h>
// std
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <optional>
#include <ostream>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using testdata::execSql;
using testdata::readFile;
using namespace testservers;

namespace fs = std::filesystem;

namespace {

const QString UnavailableText =
    QStringLiteral("В настоящий момент сервис обновления недоступен.\n\r\n\rПопробуйте проверить обновление позднее");
const QString SuccessText = QStringLiteral("Обновление успешно завершено!");
const QString DownloadFailedText = QStringLiteral("Ошибка обновления.\n\r\n\rПопробуйте выполнить обновление позднее");
const QString ReplaceFailedText =
    QStringLiteral("Ошибка обновления.\n\r\n\rПопробуйте запустить игру от имени Администратора\n\r\n\r"
                   "Если это серверный экземпляр программы, то закройте все клиентские приложения");
const QString NewestText = QStringLiteral("У вас самая новая версия каталога заданий.");

const std::string NewSubject = "Астрономия";
// The delivered catalogue plus one subject with one task, as version 99.
const std::string NewerCatalogueSql =
    "INSERT INTO tCategories (id, name, isDeleted, orderNumber) VALUES (7, '" + NewSubject + "', 0, 7);"
    + testdata::taskInsert(1000, 7, 1, "Планеты по порядку", "1|2|3|4|5|6|7|8",
                           "Меркурий|Венера|Земля|Марс|Юпитер|Сатурн|Уран|Нептун")
    + "INSERT INTO tVersions (id) VALUES (99);";

std::string DeliveredSql()
{
    return readFile(testdata::sourcePath("data/tasks-schema.sql")) + readFile(testdata::sourcePath("data/tasks-lookups.sql"))
        + readFile(testdata::sourcePath("data/tasks-catalogue.sql"));
}

// Makes the file at path from the delivered SQL and extraSql; returns its bytes.
std::string MakeCatalogue(const std::string &path, const std::string &extraSql)
{
    fs::remove(path);
    execSql(path, DeliveredSql() + extraSql);
    return readFile(path);
}

// A message box as the user saw it.
struct Box {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    qsizetype buttonCount = 0;
};

// While alive, answers every modal message box with OK and records what it showed.
class BoxAnswerer
{
public:
    BoxAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { answer(); });
        m_timer.start(0);
    }

    std::vector<Box> boxes;

private:
    void answer()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        boxes.push_back({box->windowTitle(), box->text(), box->icon(), box->standardButtons(), box->buttons().size()});
        if (QAbstractButton *ok = box->button(QMessageBox::Ok))
            ok->click();
        else
            box->done(0);
    }

    QTimer m_timer;
};

// One box whose text is text, or begins with it followed by a paragraph of details when
// withDetails is set.
void ExpectOneBox(const std::vector<Box> &boxes, const QString &text, bool withDetails = false)
{
    ASSERT_EQ(boxes.size(), 1u);
    if (withDetails) {
        EXPECT_TRUE(boxes[0].text.startsWith(text + QStringLiteral("\n\r\n\r"))) << boxes[0].text.toStdString();
    } else {
        EXPECT_EQ(boxes[0].text, text);
    }
    EXPECT_EQ(boxes[0].title, QStringLiteral("Quillomar"));
    EXPECT_EQ(boxes[0].icon, QMessageBox::Information);
    EXPECT_EQ(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(boxes[0].buttonCount, 1);
}

// ---- the dialog over a program folder with the delivered catalogue ----

class DialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(served.isValid());
        // The program folder is a temporary one; the themes' pictures are the build's.
        setup.PicturesDir = testdata::appPath("images/");
        SetupDataModule = &setup;
    }
    void TearDown() override
    {
        form.reset();
        modules.reset();
        SetupDataModule = nullptr;
    }

    // Points the program at a service on this computer; before open(), which reads options.db.
    void pointAt(int port)
    {
        execSql(folder.optionsDb(),
                "UPDATE tSettings SET stringValue='" + LocalAddress(port) + "' WHERE name='UpdateServiceUrl'");
    }
    // Starts the program's data and shows the dialog as the menu item does.
    void open()
    {
        modules = std::make_unique<testdata::Modules>(folder.path());
        modules->connect();
        form = std::make_unique<TfrmUpdate>();
        form->Init();
        form->show();
        oldTasksDb = readFile(folder.tasksDb());
        oldSubjects = subjects();
        QObject::connect(&modules->tasks.qryCategory, &platform::Dataset::rowsReset, form.get(),
                         [this] { ++subjectListResets; });
    }
    std::vector<Box> click(QPushButton *button)
    {
        BoxAnswerer answerer;
        button->click();
        return answerer.boxes;
    }
    // Asks the service as the user does; the update button must come up.
    void checkAndSeeAnUpdate()
    {
        EXPECT_TRUE(click(form->btnCheckUpdate).empty());
        ASSERT_FALSE(form->btnUpdate->isHidden());
    }
    std::vector<std::string> subjects() const
    {
        const platform::Dataset &list = modules->tasks.qryCategory;
        std::vector<std::string> names;
        for (int row = 0; row < list.recordCount(); ++row)
            names.push_back(list.value(row, list.fieldIndex("name")).asString());
        return names;
    }
    std::string servedPath(const std::string &name) const { return served.path().toStdString() + "/" + name; }
    bool newFileLeft() const { return fs::exists(folder.path() + "tasks.new.db"); }

    // The catalogue file and the open lists are what they were before the click.
    void expectOldCatalogueInUse(bool reopened = false)
    {
        EXPECT_EQ(readFile(folder.tasksDb()), oldTasksDb) << "tasks.db was touched";
        EXPECT_TRUE(modules->tasks.conTasks.isOpen());
        EXPECT_TRUE(modules->tasks.qryCategory.isOpen());
        EXPECT_EQ(subjects(), oldSubjects);
        if (!reopened) {
            EXPECT_EQ(subjectListResets, 0) << "the lists were closed or read again";
        }
        EXPECT_EQ(form->dbtVersion->text(), QStringLiteral("1"));
        EXPECT_FALSE(newFileLeft());
        EXPECT_TRUE(form->isVisible()) << "the dialog stays open after a failure";
    }

    testdata::Folder folder{testdata::Folder::Catalogue::Delivered};
    QTemporaryDir served;
    TSetupDataModule setup;
    std::unique_ptr<testdata::Modules> modules;
    std::unique_ptr<TfrmUpdate> form;
    std::string oldTasksDb;
    std::vector<std::string> oldSubjects;
    int subjectListResets = 0;
};

// ---- against the real update-server ----

class ServiceDialogTest : public DialogTest
{
protected:
    void serve(const std::string &extraSql)
    {
        servedBytes = MakeCatalogue(servedPath("tasks.db"), extraSql);
        service = std::make_unique<ServiceProcess>(servedPath("tasks.db"));
        ASSERT_GT(service->port, 0) << "update-server did not start";
        pointAt(service->port);
    }
    void TearDown() override
    {
        DialogTest::TearDown();
        service.reset();
    }

    std::string servedBytes;
    std::unique_ptr<ServiceProcess> service;
};

TEST_F(ServiceDialogTest, aNewerCatalogueIsOfferedInstalledAndReadAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(serve(NewerCatalogueSql));
    open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Обновление"));
    EXPECT_EQ(form->dbtVersion->text(), QStringLiteral("1"));
    EXPECT_TRUE(form->memInfo->isHidden());
    EXPECT_TRUE(form->btnUpdate->isHidden());

    EXPECT_TRUE(click(form->btnCheckUpdate).empty());
    EXPECT_FALSE(form->memInfo->isHidden());
    EXPECT_EQ(form->memInfo->toPlainText(),
              QStringLiteral("Доступна новая версия каталога заданий: 99.\nНажмите «Обновить», чтобы установить её."));
    ASSERT_FALSE(form->btnUpdate->isHidden());

    // The file is swapped while the catalogue is closed, and nothing else runs in between.
    bool closedWhenReplaced = false;
    bool newFileValidWhenReplaced = false;
    std::optional<bool> openWhenEventsRan;
    form->ReplaceFile = [&](const std::string &from, const std::string &to) {
        closedWhenReplaced = !modules->tasks.conTasks.isOpen();
        newFileValidWhenReplaced = from == folder.path() + "tasks.new.db" && readFile(from) == servedBytes;
        QTimer::singleShot(0, [&] { openWhenEventsRan = modules->tasks.conTasks.isOpen(); });
        return TSetupDataModule::ReplaceFile(from, to);
    };
    ExpectOneBox(click(form->btnUpdate), SuccessText);
    QCoreApplication::processEvents();
    EXPECT_TRUE(closedWhenReplaced);
    EXPECT_TRUE(newFileValidWhenReplaced);
    EXPECT_EQ(openWhenEventsRan, std::optional<bool>(true));

    EXPECT_FALSE(form->isVisible()) << "the dialog closes after the update";
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_EQ(readFile(folder.tasksDb()), servedBytes);
    EXPECT_FALSE(newFileLeft());
    std::vector<std::string> expected = oldSubjects;
    expected.push_back(NewSubject);
    EXPECT_EQ(subjects(), expected);
    EXPECT_EQ(form->dbtVersion->text(), QStringLiteral("99"));

    // Shown again from the menu: the new version, and the service has nothing newer.
    form->Init();
    form->show();
    EXPECT_EQ(form->dbtVersion->text(), QStringLiteral("99"));
    EXPECT_TRUE(form->memInfo->isHidden());
    EXPECT_TRUE(form->btnUpdate->isHidden());
    EXPECT_TRUE(click(form->btnCheckUpdate).empty());
    EXPECT_EQ(form->memInfo->toPlainText(), NewestText);
    EXPECT_TRUE(form->btnUpdate->isHidden());
}

TEST_F(ServiceDialogTest, anUpdateFromTheMenuPutsThePlayersChoicesBackOnTheNewCatalogue)
{
    ASSERT_NO_FATAL_FAILURE(serve(NewerCatalogueSql));
    const QString previousDir = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(testdata::appPath(""))));
    testdata::VirtualTime time;
    testdata::RecordingToneDevice device;
    // The player last chose the third task of the second subject.
    execSql(folder.playersDb(), "UPDATE tPlayers SET categoryId=2, taskId=9 WHERE id=1");
    modules = std::make_unique<testdata::Modules>(folder.path());
    {
        TMainForm window;
        window.show();
        frmUpdate = new TfrmUpdate(&window);
        ASSERT_EQ(modules->tasks.qryTask.asInteger("id"), 9);

        BoxAnswerer answerer;
        QTimer::singleShot(0, [&] {
            frmUpdate->btnCheckUpdate->click();
            frmUpdate->btnUpdate->click();
        });
        window.mnuUpdateClick();
        frmUpdate = nullptr;

        ExpectOneBox(answerer.boxes, SuccessText);
        EXPECT_EQ(modules->tasks.qryCategory.asInteger("id"), 2) << "the player's subject again, not the first row";
        EXPECT_EQ(modules->tasks.qryTask.asInteger("id"), 9);
        EXPECT_EQ(window.FTaskState1->TaskId(), 9);
        EXPECT_EQ(window.CurrentGameState(), gsReadyToStart);
        EXPECT_NE(window.cmbCategory->findText(QString::fromStdString(NewSubject)), -1);

        // The board plays on the new catalogue at once.
        QTest::mouseClick(window.GameFrame()->ImgTarget_Front_Arr[0], Qt::LeftButton);
        EXPECT_EQ(window.CurrentGameState(), gsWaitingAnswer);
        time.clock.runFor(3000);
    }
    QDir::setCurrent(previousDir);
}

struct CheckCase {
    const char *name;
    int installedVersion; // raised above the delivered 1 by a row in the program's tasks.db
    int servedVersion;
    bool offered;
};

void PrintTo(const CheckCase &c, std::ostream *out)
{
    *out << c.name;
}

class ServiceCheckTest : public ServiceDialogTest, public ::testing::WithParamInterface<CheckCase>
{
};

TEST_P(ServiceCheckTest, theCheckShowsTheServicesWord)
{
    const CheckCase &c = GetParam();
    if (c.installedVersion != 1)
        execSql(folder.tasksDb(), "INSERT INTO tVersions (id) VALUES (" + std::to_string(c.installedVersion) + ")");
    ASSERT_NO_FATAL_FAILURE(
        serve(c.servedVersion != 1 ? "INSERT INTO tVersions (id) VALUES (" + std::to_string(c.servedVersion) + ");" : ""));
    open();
    EXPECT_EQ(form->dbtVersion->text(), QString::number(c.installedVersion));
    EXPECT_TRUE(click(form->btnCheckUpdate).empty());
    EXPECT_FALSE(form->memInfo->isHidden());
    EXPECT_EQ(form->btnUpdate->isHidden(), !c.offered);
    if (c.offered) {
        EXPECT_TRUE(form->memInfo->toPlainText().contains(QString::number(c.servedVersion)));
    } else {
        EXPECT_EQ(form->memInfo->toPlainText(), NewestText);
    }
    EXPECT_EQ(readFile(folder.tasksDb()), oldTasksDb);
}

INSTANTIATE_TEST_SUITE_P(Versions, ServiceCheckTest,
                         ::testing::Values(CheckCase{"newer", 1, 99, true}, CheckCase{"same", 1, 1, false},
                                           CheckCase{"older", 5, 3, false}, CheckCase{"tenIsAboveNine", 9, 10, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ServiceDialogTest, aLaterCheckWithNothingNewKeepsTheButtonUntilInit)
{
    ASSERT_NO_FATAL_FAILURE(serve(NewerCatalogueSql));
    open();
    checkAndSeeAnUpdate();

    // The service is given the delivered catalogue back, the way a school publishes one.
    MakeCatalogue(servedPath("older.db"), "");
    fs::rename(servedPath("older.db"), servedPath("tasks.db"));
    EXPECT_TRUE(click(form->btnCheckUpdate).empty());
    EXPECT_EQ(form->memInfo->toPlainText(), NewestText) << "the service reads its catalogue afresh";
    EXPECT_FALSE(form->btnUpdate->isHidden());

    form->Init();
    EXPECT_TRUE(form->memInfo->isHidden());
    EXPECT_TRUE(form->btnUpdate->isHidden());
    EXPECT_EQ(form->memInfo->toPlainText(), NewestText) << "Init hides the answer, it does not clear it";
}

// ---- against a misbehaving server ----

class MisbehavingDialogTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        ASSERT_GT(server.port(), 0);
        pointAt(server.port());
        newerBytes = MakeCatalogue(servedPath("newer.db"), NewerCatalogueSql);
    }
    // The check offers an update; the download is answered by download.
    void offerAndAnswer(LocalServer::Responder download)
    {
        server.respond([download](LocalServer &self, const httplib::Request &request, httplib::Response &response) {
            if (request.get_param_value("a") == "check")
                response.set_content("2Есть новая версия", "text/plain; charset=utf-8");
            else
                download(self, request, response);
        });
    }

    LocalServer server;
    std::string newerBytes;
};

struct CheckAnswer {
    const char *name;
    int status;
    std::string body;
    bool unavailable;
    QString shown;
    bool offered;
};

void PrintTo(const CheckAnswer &c, std::ostream *out)
{
    *out << c.name;
}

class CheckAnswerTest : public MisbehavingDialogTest, public ::testing::WithParamInterface<CheckAnswer>
{
};

TEST_P(CheckAnswerTest, theDialogShowsWhatTheAnswerMeans)
{
    const CheckAnswer &c = GetParam();
    server.respond([c](LocalServer &, const httplib::Request &, httplib::Response &response) {
        response.status = c.status;
        response.set_content(c.body, "text/plain; charset=utf-8");
    });
    open();
    const std::vector<Box> boxes = click(form->btnCheckUpdate);
    if (c.unavailable) {
        ExpectOneBox(boxes, UnavailableText);
        EXPECT_TRUE(form->memInfo->isHidden());
    } else {
        EXPECT_TRUE(boxes.empty());
        EXPECT_FALSE(form->memInfo->isHidden());
        EXPECT_EQ(form->memInfo->toPlainText(), c.shown);
    }
    EXPECT_EQ(form->btnUpdate->isHidden(), !c.offered);
    expectOldCatalogueInUse();
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CheckAnswerTest,
    ::testing::Values(CheckAnswer{"notFound", 404, "2Not found", true, {}, false},
                      CheckAnswer{"serverError", 500, "2Есть новая версия", true, {}, false},
                      CheckAnswer{"emptyOk", 200, "", true, {}, false},
                      CheckAnswer{"onlyTheVerdict", 200, "2", false, QString(), true},
                      CheckAnswer{"otherVerdict", 200, "3Сервис на обслуживании", false,
                                  QStringLiteral("Сервис на обслуживании"), false}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MisbehavingDialogTest, theVersionSentIsTheOneShown)
{
    execSql(folder.tasksDb(), "INSERT INTO tVersions (id) VALUES (7)");
    server.respond([](LocalServer &, const httplib::Request &, httplib::Response &response) {
        response.set_content("1Нет", "text/plain");
    });
    // Built before the data is read, as the program may do: the version still comes up.
    modules = std::make_unique<testdata::Modules>(folder.path());
    form = std::make_unique<TfrmUpdate>();
    modules->connect();
    form->Init();
    form->show();
    EXPECT_EQ(form->dbtVersion->text(), QStringLiteral("7"));

    EXPECT_TRUE(click(form->btnCheckUpdate).empty());
    modules->tasks.qryVersion.first();
    EXPECT_EQ(form->dbtVersion->text(), QStringLiteral("1")) << "the label follows the list's current row";
    EXPECT_TRUE(click(form->btnCheckUpdate).empty());
    EXPECT_EQ(server.targets(), (std::vector<std::string>{"/quillomar/api/update.php?a=check&versionId=7",
                                                          "/quillomar/api/update.php?a=check&versionId=1"}));
}

struct BrokenDownload {
    const char *name;
    // The download's answer, given the newer catalogue's bytes.
    std::function<void(LocalServer &, const std::string &newer, httplib::Response &)> answer;
    long stallSeconds = 30;
};

void PrintTo(const BrokenDownload &c, std::ostream *out)
{
    *out << c.name;
}

class BrokenDownloadTest : public MisbehavingDialogTest, public ::testing::WithParamInterface<BrokenDownload>
{
};

TEST_P(BrokenDownloadTest, leavesTheOldCatalogueInUse)
{
    const BrokenDownload &c = GetParam();
    const std::string newer = newerBytes;
    offerAndAnswer([&c, newer](LocalServer &self, const httplib::Request &, httplib::Response &response) {
        c.answer(self, newer, response);
    });
    setup.StallSeconds = c.stallSeconds;
    open();
    checkAndSeeAnUpdate();

    QElapsedTimer elapsed;
    elapsed.start();
    ExpectOneBox(click(form->btnUpdate), DownloadFailedText, true);
    if (c.stallSeconds < 30) {
        EXPECT_LT(elapsed.elapsed(), (c.stallSeconds + 2) * 1000) << "a stall is noticed soon after the last byte";
    }
    expectOldCatalogueInUse();
    EXPECT_FALSE(form->btnUpdate->isHidden());
    EXPECT_EQ(server.targets().back(), "/quillomar/api/update.php?a=update");
}

void Send(httplib::Response &response, const std::string &bytes, int status = 200)
{
    response.status = status;
    response.set_content(bytes, "application/octet-stream");
}

// The newer catalogue spoiled by sql, as a download.
std::function<void(LocalServer &, const std::string &, httplib::Response &)> Spoiled(const std::string &sql)
{
    return [sql](LocalServer &, const std::string &, httplib::Response &response) {
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/spoiled.db";
        MakeCatalogue(path, NewerCatalogueSql + sql);
        Send(response, readFile(path));
    };
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, BrokenDownloadTest,
    ::testing::Values(
        BrokenDownload{"nothing", [](LocalServer &, const std::string &, httplib::Response &r) { Send(r, ""); }},
        BrokenDownload{"bytes999",
                       [](LocalServer &, const std::string &newer, httplib::Response &r) { Send(r, newer.substr(0, 999)); }},
        BrokenDownload{"htmlErrorPage",
                       [](LocalServer &, const std::string &, httplib::Response &r) {
                           std::string page = "<!DOCTYPE html><html><head><title>Ошибка</title></head><body>";
                           while (page.size() < 5000)
                               page += "<p>Служба временно недоступна. Повторите попытку позже.</p>";
                           r.set_content(page + "</body></html>", "text/html; charset=utf-8");
                       }},
        BrokenDownload{"catalogueWithStatus404",
                       [](LocalServer &, const std::string &newer, httplib::Response &r) { Send(r, newer, 404); }},
        BrokenDownload{"truncated",
                       [](LocalServer &, const std::string &newer, httplib::Response &r) {
                           Send(r, newer.substr(0, newer.size() / 2));
                       }},
        BrokenDownload{"missingTable", Spoiled("DROP TABLE tScreens;")},
        BrokenDownload{"missingColumn", Spoiled("ALTER TABLE tTasks DROP COLUMN answers;")},
        BrokenDownload{"stalled",
                       [](LocalServer &server, const std::string &newer, httplib::Response &r) {
                           auto bytes = std::make_shared<std::string>(newer);
                           r.set_content_provider(bytes->size(), "application/octet-stream",
                                                  [bytes, &server](size_t offset, size_t, httplib::DataSink &sink) {
                                                      if (offset == 0)
                                                          return sink.write(bytes->data(), 1500);
                                                      server.holdUntilReleased();
                                                      return false;
                                                  });
                       },
                       2}),
    [](const auto &info) { return std::string(info.param.name); });

TEST_F(MisbehavingDialogTest, aReplacementThatFailsReopensTheOldCatalogue)
{
    const std::string newer = newerBytes;
    offerAndAnswer([newer](LocalServer &, const httplib::Request &, httplib::Response &r) { Send(r, newer); });
    open();
    checkAndSeeAnUpdate();

    // The system refuses the rename (as a read-only share or a locked file would).
    bool closedWhenReplaced = false;
    std::optional<bool> openWhenEventsRan;
    form->ReplaceFile = [&](const std::string &, const std::string &) {
        closedWhenReplaced = !modules->tasks.conTasks.isOpen();
        QTimer::singleShot(0, [&] { openWhenEventsRan = modules->tasks.conTasks.isOpen(); });
        return false;
    };
    ExpectOneBox(click(form->btnUpdate), ReplaceFailedText);
    QCoreApplication::processEvents();
    EXPECT_TRUE(closedWhenReplaced);
    EXPECT_EQ(openWhenEventsRan, std::optional<bool>(true)) << "events ran while the catalogue was closed";
    expectOldCatalogueInUse(true);
}

TEST_F(MisbehavingDialogTest, aFolderWhereTasksDbIsNoLongerAFileEndsWithTheAdministratorMessage)
{
    const std::string newer = newerBytes;
    offerAndAnswer([newer](LocalServer &, const httplib::Request &, httplib::Response &r) { Send(r, newer); });
    open();
    checkAndSeeAnUpdate();
    // Someone moved the catalogue away and left a folder of that name: neither the rename
    // nor the reopening can succeed, and the click must still end with a message.
    fs::rename(folder.tasksDb(), folder.path() + "tasks.moved.db");
    fs::create_directory(folder.tasksDb());
    testdata::execSql(folder.tasksDb() + "/inside.db", "CREATE TABLE t (x)");

    ExpectOneBox(click(form->btnUpdate), ReplaceFailedText);
    EXPECT_TRUE(fs::is_directory(folder.tasksDb()));
    EXPECT_TRUE(fs::exists(folder.tasksDb() + "/inside.db"));
    EXPECT_FALSE(newFileLeft());
    EXPECT_TRUE(form->isVisible());
}

// ---- a service that cannot be reached ----

struct Unreachable {
    const char *name;
    bool fullBacklog; // otherwise nothing listens and the connection is refused
    qint64 withinMs;
};

void PrintTo(const Unreachable &c, std::ostream *out)
{
    *out << c.name;
}

class UnreachableTest : public DialogTest, public ::testing::WithParamInterface<Unreachable>
{
};

TEST_P(UnreachableTest, theCheckSaysTheServiceIsUnavailableInGoodTime)
{
    const Unreachable &c = GetParam();
    std::optional<FullBacklog> backlog;
    int port = -1;
    if (c.fullBacklog) {
        backlog.emplace();
        port = backlog->port;
    } else {
        port = UnusedPort();
    }
    ASSERT_GT(port, 0);
    pointAt(port);
    open();
    QElapsedTimer elapsed;
    elapsed.start();
    ExpectOneBox(click(form->btnCheckUpdate), UnavailableText);
    EXPECT_LT(elapsed.elapsed(), c.withinMs);
    EXPECT_TRUE(form->memInfo->isHidden());
    EXPECT_TRUE(form->btnUpdate->isHidden());
    expectOldCatalogueInUse();
}

INSTANTIATE_TEST_SUITE_P(Services, UnreachableTest,
                         ::testing::Values(Unreachable{"refused", false, 3500},
                                           // the connect time-out is 3 s
                                           Unreachable{"noAnswerToConnect", true, 4500}),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the client on its own ----

class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_GT(server.port(), 0); }
    std::string url(const std::string &path = "/file") const { return LocalAddress(server.port()) + path; }

    LocalServer server;
    TSetupDataModule setup;
};

struct Answer {
    const char *name;
    int status;
    std::string body;
    bool returned;
};

void PrintTo(const Answer &c, std::ostream *out)
{
    *out << c.name;
}

std::string AllByteValues(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919u + i / 256u) & 0xff);
    return bytes;
}

class ClientAnswerTest : public ClientTest, public ::testing::WithParamInterface<Answer>
{
};

TEST_P(ClientAnswerTest, onlyA200BringsTheBodyByteForByte)
{
    const Answer &c = GetParam();
    server.respond([c](LocalServer &, const httplib::Request &, httplib::Response &response) {
        response.status = c.status;
        if (c.status == 302)
            response.set_header("Location", "/moved");
        response.set_content(c.body, "application/octet-stream");
    });
    const std::string body = setup.GetFromURL(url());
    if (c.returned) {
        EXPECT_TRUE(body == c.body) << "got " << body.size() << " bytes of " << c.body.size();
    } else {
        EXPECT_EQ(body, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, ClientAnswerTest,
                         ::testing::Values(Answer{"okBinary", 200, AllByteValues(4096), true},
                                           Answer{"okLarge", 200, AllByteValues(3 << 20), true},
                                           Answer{"okEmpty", 200, "", true},
                                           Answer{"notFound", 404, "2 page not found", false},
                                           Answer{"serverError", 500, "2 internal error", false},
                                           Answer{"redirectNotFollowed", 302, "2 moved", false},
                                           Answer{"noContent", 204, "", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClientTest, aSlowButSteadyTransferIsNotCutOff)
{
    // One byte every 300 ms for nearly two seconds, with a one-second stall limit: the
    // transfer is never a second without a byte, so it must arrive whole.
    server.respond([](LocalServer &, const httplib::Request &, httplib::Response &response) {
        response.set_content_provider(6, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink &sink) {
            if (offset > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            static const char bytes[] = "abcdef";
            return sink.write(bytes + offset, 1);
        });
    });
    setup.StallSeconds = 1;
    EXPECT_EQ(setup.GetFromURL(url()), "abcdef");
}

TEST_F(ClientTest, requestsGoToTheUpdateApiAtTheConfiguredAddress)
{
    testdata::Folder folder;
    execSql(folder.optionsDb(), "UPDATE tSettings SET stringValue='" + LocalAddress(server.port())
                                    + "/' WHERE name='UpdateServiceUrl'");
    testdata::Modules modules(folder.path());
    modules.options.Connect();
    server.respond([](LocalServer &, const httplib::Request &, httplib::Response &response) {
        response.set_content("1", "text/plain");
    });
    EXPECT_EQ(setup.GetRemoteVersionInfo("12"), "1");
    EXPECT_EQ(setup.GetRemoteTasksDb(), "1");
    EXPECT_EQ(server.targets(), (std::vector<std::string>{"/quillomar/api/update.php?a=check&versionId=12",
                                                          "/quillomar/api/update.php?a=update"}));
}

struct AddressCase {
    const char *name;
    const char *sql; // run on the delivered options.db
    std::string address;
};

void PrintTo(const AddressCase &c, std::ostream *out)
{
    *out << c.name;
}

class ServiceAddressTest : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(ServiceAddressTest, comesFromTheOptionOrTheBuiltInDefault)
{
    testdata::Folder folder;
    if (*GetParam().sql)
        execSql(folder.optionsDb(), GetParam().sql);
    testdata::Modules modules(folder.path());
    modules.options.Connect();
    TSetupDataModule setup;
    EXPECT_EQ(setup.ServiceAddress(), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Options, ServiceAddressTest,
    ::testing::Values(
        AddressCase{"delivered", "", "http://update.quillomar.example"},
        AddressCase{"rowMissing", "DELETE FROM tSettings WHERE name='UpdateServiceUrl'", "http://update.quillomar.example"},
        AddressCase{"empty", "UPDATE tSettings SET stringValue='' WHERE name='UpdateServiceUrl'",
                    "http://update.quillomar.example"},
        AddressCase{"null", "UPDATE tSettings SET stringValue=NULL WHERE name='UpdateServiceUrl'",
                    "http://update.quillomar.example"},
        AddressCase{"schoolServer", "UPDATE tSettings SET stringValue='http://192.0.2.10:8080' WHERE name='UpdateServiceUrl'",
                    "http://192.0.2.10:8080"},
        AddressCase{"trailingSlash", "UPDATE tSettings SET stringValue='http://192.0.2.10/' WHERE name='UpdateServiceUrl'",
                    "http://192.0.2.10"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the file steps of the replacement ----

class FileStepsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(const std::string &name) const { return dir.path().toStdString() + "/" + name; }
    static void write(const std::string &path, const std::string &bytes)
    {
        ASSERT_TRUE(TSetupDataModule::WriteFileSynced(path, bytes));
    }

    QTemporaryDir dir;
};

TEST_F(FileStepsTest, writingReplacesTheWholeFileOrReportsFailure)
{
    const std::string big = AllByteValues(200000);
    write(path("a.db"), big);
    EXPECT_TRUE(readFile(path("a.db")) == big);
    write(path("a.db"), "short");
    EXPECT_EQ(readFile(path("a.db")), "short") << "an older, longer file is truncated";

    EXPECT_FALSE(TSetupDataModule::WriteFileSynced(path("no/such/folder/a.db"), big));
    // A device that takes no byte: the write does not take the whole body.
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(TSetupDataModule::WriteFileSynced("/dev/full", big));
    }
}

TEST_F(FileStepsTest, theReplacementIsAllOrNothing)
{
    write(path("new.db"), "new");
    write(path("tasks.db"), "old");
    // A reader that has the old file open keeps reading the old bytes.
    const int reader = ::open(path("tasks.db").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(TSetupDataModule::ReplaceFile(path("new.db"), path("tasks.db")));
    EXPECT_EQ(readFile(path("tasks.db")), "new");
    EXPECT_FALSE(fs::exists(path("new.db")));
    char old[4] = {};
    EXPECT_EQ(::read(reader, old, 3), 3);
    EXPECT_STREQ(old, "old");
    ::close(reader);

    // A folder in the way, or no new file: nothing moves.
    write(path("new.db"), "newer");
    fs::create_directory(path("folder.db"));
    write(path("folder.db/inside"), "x");
    EXPECT_FALSE(TSetupDataModule::ReplaceFile(path("new.db"), path("folder.db")));
    EXPECT_EQ(readFile(path("new.db")), "newer");
    EXPECT_EQ(readFile(path("folder.db/inside")), "x");
    EXPECT_FALSE(TSetupDataModule::ReplaceFile(path("missing.db"), path("tasks.db")));
    EXPECT_EQ(readFile(path("tasks.db")), "new");
}

// ---- the update-server's answers ----

struct ServiceAnswer {
    const char *name;
    const char *target;
    int status;
    std::string body; // "" with catalogue: the catalogue's bytes
    bool catalogue = false;
};

void PrintTo(const ServiceAnswer &c, std::ostream *out)
{
    *out << c.name;
}

class UpdateServerTest : public ::testing::TestWithParam<ServiceAnswer>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        catalogue = MakeCatalogue(dir.path().toStdString() + "/tasks.db", NewerCatalogueSql);
        service = std::make_unique<ServiceProcess>(dir.path().toStdString() + "/tasks.db");
        ASSERT_GT(service->port, 0);
    }

    QTemporaryDir dir;
    std::string catalogue;
    std::unique_ptr<ServiceProcess> service;
};

TEST_P(UpdateServerTest, answersTheApi)
{
    const ServiceAnswer &c = GetParam();
    httplib::Client client("127.0.0.1", service->port);
    const httplib::Result result = client.Get(c.target);
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, c.status);
    if (c.catalogue) {
        EXPECT_TRUE(result->body == catalogue) << "got " << result->body.size() << " bytes";
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/octet-stream");
    } else if (c.status == 200) {
        EXPECT_EQ(result->body, c.body);
    }
}

const std::string Offered =
    "2Доступна новая версия каталога заданий: 99.\nНажмите «Обновить», чтобы установить её.";
const std::string Newest = "1У вас самая новая версия каталога заданий.";

INSTANTIATE_TEST_SUITE_P(
    Requests, UpdateServerTest,
    ::testing::Values(ServiceAnswer{"older", "/quillomar/api/update.php?a=check&versionId=1", 200, Offered},
                      ServiceAnswer{"olderByOne", "/quillomar/api/update.php?a=check&versionId=98", 200, Offered},
                      ServiceAnswer{"same", "/quillomar/api/update.php?a=check&versionId=99", 200, Newest},
                      ServiceAnswer{"newer", "/quillomar/api/update.php?a=check&versionId=100", 200, Newest},
                      ServiceAnswer{"notANumber", "/quillomar/api/update.php?a=check&versionId=abc", 200, Offered},
                      ServiceAnswer{"numberWithTail", "/quillomar/api/update.php?a=check&versionId=100x", 200, Offered},
                      ServiceAnswer{"empty", "/quillomar/api/update.php?a=check&versionId=", 200, Offered},
                      ServiceAnswer{"missing", "/quillomar/api/update.php?a=check", 200, Offered},
                      ServiceAnswer{"download", "/quillomar/api/update.php?a=update", 200, "", true},
                      ServiceAnswer{"otherAction", "/quillomar/api/update.php?a=delete", 404, ""},
                      ServiceAnswer{"noAction", "/quillomar/api/update.php", 404, ""},
                      ServiceAnswer{"otherPath", "/quillomar/api/other.php?a=update", 404, ""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
