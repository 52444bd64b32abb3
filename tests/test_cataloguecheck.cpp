// The catalogue check: crafted catalogues brought by the real download path from a server on
// 127.0.0.1 are each refused with their reason while tasks.db stays as it was, and the
// administrator's tool (the built quillomar-admin) checks and updates a program folder.

// own
#include "modules/cataloguecheck.h"
#include "modules/dbtasks.h"
#include "modules/setup.h"
#include "platform/signature.h"
#include "admintool.h"
#include "testdata.h"
#include "updateservers.h"
// Qt
#include <QFile>
#include <QTemporaryDir>
// third-party
#include <gtest/gtest.h>
#include <httplib.h>
// std
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <memory>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

using testdata::execSql;
using testdata::queryText;
using testdata::readFile;
using namespace testservers;

namespace fs = std::filesystem;

namespace {

// A long text of n Cyrillic letters, in SQL.
std::string LongText(int n)
{
    return "replace(hex(zeroblob(" + std::to_string(n / 2) + ")), '0', 'я')";
}

struct Crafted {
    const char *name;
    std::string sql; // run on the newer catalogue
    std::string reason; // a part of one of the reasons given
};

void PrintTo(const Crafted &c, std::ostream *out)
{
    *out << c.name;
}

const std::vector<Crafted> &CraftedCatalogues()
{
    static const std::vector<Crafted> cases = {
        {"viewInPlaceOfALookupList", "DROP TABLE tSounds; CREATE VIEW tSounds AS SELECT 1 AS id, json('{') AS name;",
         "представление (VIEW) «tSounds»"},
        {"endlessRecursiveView",
         "DROP TABLE tTimes; CREATE VIEW tTimes AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
         "SELECT x AS id, 'минут' AS name FROM n;",
         "представление (VIEW) «tTimes»"},
        {"trigger", "CREATE TRIGGER tClean AFTER INSERT ON tVersions BEGIN DELETE FROM tTasks; END;",
         "триггер «tClean»"},
        {"emptyLookupList", "DELETE FROM tTargetTypes;", "(таблица tTargetTypes) пуст"},
        {"noVersion", "DELETE FROM tVersions;", "(таблица tVersions) пуст"},
        {"defaultRowMissing", "DELETE FROM tTimes WHERE id = 10;", "(таблица tTimes) нет строки с id 10"},
        {"themeWithoutPictures", "INSERT INTO tThems (id, name, key) VALUES (9, 'Фиолетовая', 'violet');",
         "нет картинки «modern-screen-violet.png»"},
        {"themeKeyLeavingTheFolder", "UPDATE tThems SET key = '../images/blue' WHERE id = 2;", "недопустимый ключ"},
        {"taskOfAMissingSubject", "UPDATE tTasks SET categoryId = 99 WHERE id = 3;",
         "задание с id 3 относится к несуществующему предмету"},
        {"noSubjects", "DELETE FROM tCategories;", "нет ни одного предмета"},
        {"noTasks", "DELETE FROM tTasks;", "нет ни одного задания"},
        {"questionsThatAreOnlySeparators", "UPDATE tTasks SET questions = '|||||' WHERE id = 3;",
         "в задании с id 3 есть пустой вопрос"},
        {"everyAnswerTheSame",
         "UPDATE tTasks SET answers = 'да|да|да|да|да|да|да|да|да|да|да|да|да|да|да|да|да|да|да|да' WHERE id = 3;",
         "в задании с id 3 все ответы одинаковы"},
        {"subjectWithoutTasks", "INSERT INTO tCategories (id, name, isDeleted, orderNumber) VALUES (8, 'Пусто', 0, 8);",
         "в предмете с id 8 нет ни одного задания"},
        {"durationMinusOne", "INSERT INTO tTimes (id, name) VALUES (-1, 'минус минута');", "длительность игры -1 мин."},
        {"durationHuge", "INSERT INTO tTimes (id, name) VALUES (2147483647, 'вечность');",
         "длительность игры 2147483647 мин."},
        {"idOutOfRange", "INSERT INTO tSpeeds (id, name) VALUES (5000000, 'быстро');", "недопустимый id 5000000"},
        // The ids above belong to the teacher's own tasks in players.db: a catalogue never takes one.
        {"taskIdOfTheTeachersOwn", "UPDATE tTasks SET id = 1000001 WHERE id = 3;", "недопустимый id 1000001"},
        {"duplicateIds",
         "DROP TABLE tSpeeds; CREATE TABLE tSpeeds (id, name); INSERT INTO tSpeeds VALUES (10, 'a'), (10, 'b');",
         "в таблице tSpeeds id повторяются"},
        {"noSearchTimeInRange",
         "DELETE FROM tTimeToSearchs WHERE id <= 30; INSERT INTO tTimeToSearchs VALUES (40, 'долго');",
         "нет ни одного времени от 2 до 30 секунд"},
        {"levelPointsNowhere", "UPDATE tLevels SET DefQuestionCountId = 77 WHERE id = 2;",
         "уровень с id 2 ссылается на отсутствующее значение"},
        {"tooManyTasks",
         "INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers) "
         "WITH RECURSIVE n(i) AS (SELECT 2000 UNION ALL SELECT i + 1 FROM n WHERE i < 12500) "
         "SELECT i, 'Задание', 1, 0, i, 'a|b', 'c|d' FROM n;",
         "в таблице tTasks слишком много строк"},
        {"tooManyItems",
         "UPDATE tTasks SET questions = replace(hex(zeroblob(600)), '0', 'а|') || 'б', answers = '' WHERE id = 4;",
         "в задании с id 4 слишком много вопросов"},
        {"questionTooLong", "UPDATE tTasks SET questions = questions || '|' || " + LongText(300) + " WHERE id = 5;",
         "в задании с id 5 есть вопрос или ответ длиннее 200 знаков"},
        {"questionOf20Megabytes", "UPDATE tTasks SET questions = " + LongText(10 * 1024 * 1024) + " WHERE id = 6;",
         "слишком длин"},
        {"nameTooLong", "UPDATE tCategories SET name = " + LongText(1000) + " WHERE id = 2;",
         "в таблице tCategories у строки с id 2 слишком длинное название"},
        {"fewerAnswersThanQuestions", "UPDATE tTasks SET answers = 'а|б' WHERE id = 1;",
         "в задании с id 1 ответов меньше, чем вопросов"},
        {"generatedColumn",
         "DROP TABLE tScreens; CREATE TABLE tScreens (id INTEGER PRIMARY KEY, name TEXT, key TEXT AS ('modern')); "
         "INSERT INTO tScreens (id, name) VALUES (1, 'Экран');",
         "вычисляемый столбец «key»"},
        {"virtualTable", "DROP TABLE tSpeeds; CREATE VIRTUAL TABLE tSpeeds USING fts4(id, name);",
         "виртуальная таблица «tSpeeds»"},
        {"writeAheadLog", "PRAGMA journal_mode = WAL;", "режиме журнала WAL"},
        {"missingTable", "DROP TABLE tScreens;", "нет таблицы tScreens"},
        // A column by the name the program gives a task's shown name would replace it, past
        // every bound on names.
        {"columnStandingInForTheShownName", "ALTER TABLE tTasks ADD COLUMN shortName TEXT DEFAULT 'Подменённое имя';",
         "в таблице tTasks есть лишний столбец «shortName»"},
        {"columnStandingInForTheThemeKey", "ALTER TABLE tThems ADD COLUMN ShortKey TEXT DEFAULT '../x';",
         "в таблице tThems есть лишний столбец «ShortKey»"},
        {"levelLinkOfTwoMegabytes", "UPDATE tLevels SET DefExpositionId = " + LongText(1024 * 1024) + " WHERE id = 2;",
         "в таблице tLevels у строки с id 2 слишком длинное значение в столбце DefExpositionId"},
        {"themeKeyOfTwoMegabytes", "UPDATE tThems SET key = " + LongText(1024 * 1024) + " WHERE id = 2;",
         "в таблице tThems у строки с id 2 слишком длинное значение в столбце key"},
    };
    return cases;
}

// A program folder with the delivered catalogue, and a server that hands out whatever the
// test puts up.
class DownloadFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(served.isValid());
        ASSERT_GT(server.port(), 0);
        setup.PicturesDir = testdata::appPath("images/");
        setup.TrustedKeys.push_back(TestPublisher().publicKey);
        oldTasksDb = readFile(folder.tasksDb());
    }
    // Serves the newer catalogue spoiled by sql.
    void serve(const std::string &sql)
    {
        const std::string path = served.path().toStdString() + "/crafted.db";
        const auto bytes = std::make_shared<std::string>(MakeCatalogue(path, NewerCatalogueSql + sql));
        server.respond([bytes](LocalServer &, const httplib::Request &, httplib::Response &response) {
            response.set_content(*bytes, "application/octet-stream");
        });
    }
    TSetupDataModule::Outcome download()
    {
        return setup.DownloadTasksDbFrom(LocalAddress(server.port()), folder.path() + "tasks.new.db");
    }

    testdata::Folder folder{testdata::Folder::Catalogue::Delivered};
    QTemporaryDir served;
    LocalServer server;
    TSetupDataModule setup;
    std::string oldTasksDb;
};

class CraftedDownloadTest : public DownloadFixture, public ::testing::WithParamInterface<Crafted>
{
};

TEST_P(CraftedDownloadTest, isRefusedWithItsReasonAndTasksDbStaysUsable)
{
    const Crafted &c = GetParam();
    ASSERT_NO_FATAL_FAILURE(serve(c.sql));
    const TSetupDataModule::Outcome outcome = download();
    EXPECT_FALSE(outcome.ok);
    EXPECT_FALSE(outcome.cancelled);
    const std::string reasons = TCatalogueCheck::JoinReasons(outcome.reasons);
    EXPECT_NE(reasons.find(c.reason), std::string::npos) << "reasons given:\n" << reasons;
    // Refused for what it is, not because the check ran away until its time limit.
    EXPECT_EQ(reasons.find(TCatalogueCheck::TimeLimitReason()), std::string::npos) << reasons;

    EXPECT_FALSE(fs::exists(folder.path() + "tasks.new.db"));
    EXPECT_TRUE(readFile(folder.tasksDb()) == oldTasksDb) << "tasks.db was touched";
    EXPECT_TRUE(setup.CheckTasksDb(folder.tasksDb()).empty());
    TTasksDataModule tasks;
    ASSERT_NO_THROW(tasks.ConnectTo(folder.tasksDb()));
    EXPECT_EQ(tasks.qryVersion.asString("dbVersion"), std::to_string(DeliveredVersion));
    EXPECT_GT(tasks.qryTask.recordCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Catalogues, CraftedDownloadTest, ::testing::ValuesIn(CraftedCatalogues()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DownloadFixture, aSoundCatalogueIsAcceptedAndKeptForInstalling)
{
    ASSERT_NO_FATAL_FAILURE(serve(""));
    const TSetupDataModule::Outcome outcome = download();
    EXPECT_TRUE(outcome.ok) << outcome.message << "\n" << TCatalogueCheck::JoinReasons(outcome.reasons);
    EXPECT_TRUE(fs::is_regular_file(folder.path() + "tasks.new.db"));
}

// ---- where a download comes from ----

struct Provenance {
    const char *name;
    std::string sql; // run on the newer catalogue
    // The signature served, given the catalogue's bytes; nullopt: none (404).
    std::function<std::optional<std::string>(const std::string &)> signature;
    std::optional<std::string> offeredVersion;
    std::string reason; // a part of the message; empty: the download is taken
};

void PrintTo(const Provenance &c, std::ostream *out)
{
    *out << c.name;
}

std::optional<std::string> Honest(const std::string &bytes)
{
    return SignedByTestPublisher(bytes);
}

const platform::signature::KeyPair &Stranger()
{
    static const platform::signature::KeyPair pair = platform::signature::NewKeyPair();
    return pair;
}

const std::vector<Provenance> &Provenances()
{
    static const std::vector<Provenance> cases = {
        {"signedAndAsOffered", "", Honest, "99", ""},
        {"noSignature", "", [](const std::string &) { return std::nullopt; }, "99", "не прислал подпись"},
        {"signedByAStranger", "",
         [](const std::string &bytes) { return platform::signature::Sign(bytes, Stranger().secretKey); }, "99",
         "не подходит ни к одному из доверенных ключей"},
        {"signatureOfOtherBytes", "", [](const std::string &bytes) { return Honest(bytes + "x"); }, "99",
         "не подходит ни к одному из доверенных ключей"},
        {"signatureThatIsNoSignature", "", [](const std::string &) { return std::string("подпись"); }, "99",
         "не подходит ни к одному из доверенных ключей"},
        // A forged file is refused before it is opened: its view never runs.
        {"forgedWithAnEndlessView",
         "DROP TABLE tTimes; CREATE VIEW tTimes AS WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n) "
         "SELECT x AS id, 'минут' AS name FROM n;",
         [](const std::string &bytes) { return platform::signature::Sign(bytes, Stranger().secretKey); }, "99",
         "не подходит ни к одному из доверенных ключей"},
        // One catalogue with a huge version would make every later check say there is nothing new.
        {"aboveWhatTheServiceOffered", "INSERT INTO tVersions (id) VALUES (1000000);", Honest, "99",
         "новее, чем предлагал сервис обновления (версия 99)"},
        {"offerWithoutAVersion", "", Honest, "", "не сообщил, какую версию"},
        {"offerWithAWordForAVersion", "", Honest, "новая", "не сообщил, какую версию"},
    };
    return cases;
}

class ProvenanceTest : public DownloadFixture, public ::testing::WithParamInterface<Provenance>
{
};

TEST_P(ProvenanceTest, onlyASignedCatalogueNoNewerThanOfferedIsTaken)
{
    const Provenance &c = GetParam();
    const std::string path = served.path().toStdString() + "/served.db";
    const auto bytes = std::make_shared<std::string>(MakeCatalogue(path, NewerCatalogueSql + c.sql));
    const auto signature = std::make_shared<std::optional<std::string>>(c.signature(*bytes));
    server.answerSignaturesItself();
    server.respond([bytes, signature](LocalServer &, const httplib::Request &request, httplib::Response &response) {
        if (request.get_param_value("a") != "signature")
            response.set_content(*bytes, "application/octet-stream");
        else if (*signature)
            response.set_content(**signature, "text/plain");
        else
            response.status = 404;
    });
    setup.InstalledVersion = std::to_string(DeliveredVersion);
    setup.OfferedVersion = c.offeredVersion;
    const TSetupDataModule::Outcome outcome = download();
    EXPECT_EQ(outcome.ok, c.reason.empty()) << outcome.message;
    EXPECT_NE(outcome.message.find(c.reason), std::string::npos) << outcome.message;
    EXPECT_EQ(fs::exists(folder.path() + "tasks.new.db"), c.reason.empty());
    EXPECT_TRUE(readFile(folder.tasksDb()) == oldTasksDb);
}

INSTANTIATE_TEST_SUITE_P(Downloads, ProvenanceTest, ::testing::ValuesIn(Provenances()),
                         [](const auto &info) { return std::string(info.param.name); });

// The publisher's key is always trusted, a school's only when the options name it.
TEST(TrustedKeys, arePublishersAndTheValidOnesOfTheOption)
{
    const std::string school = Stranger().publicKey;
    const std::vector<std::string> keys =
        TSetupDataModule::TrustedKeysFrom(" " + school + "\nне-ключ, " + TestPublisher().publicKey + ";");
    EXPECT_EQ(keys, (std::vector<std::string>{CataloguePublisherKey, school, TestPublisher().publicKey}));
    EXPECT_EQ(TSetupDataModule::TrustedKeysFrom(""), std::vector<std::string>{CataloguePublisherKey});
    EXPECT_TRUE(platform::signature::IsPublicKey(CataloguePublisherKey));
}

TEST(CatalogueCheck, aFileThatIsNoCatalogueIsNamedForWhatItIs)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/";
    const TCatalogueCheck check(testdata::appPath("images/"));
    struct Case {
        const char *name;
        std::string reason;
    };
    {
        QFile text(QString::fromStdString(base + "text.db"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(4096, 'x'));
    }
    fs::create_directory(base + "folder.db");
    for (const Case &c : {Case{"missing.db", "файл не найден"}, Case{"text.db", "не файл базы данных SQLite"},
                          Case{"folder.db", "не обычный файл"}}) {
        const std::vector<std::string> reasons = check.Check(base + c.name);
        ASSERT_EQ(reasons.size(), 1u) << c.name;
        EXPECT_NE(reasons[0].find(c.reason), std::string::npos) << c.name << ": " << reasons[0];
    }
}

TEST(CatalogueCheck, everyProblemIsNamedAtOnce)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/tasks.db";
    MakeCatalogue(path,
                  "DELETE FROM tSounds; INSERT INTO tTimes VALUES (500, 'долго');"
                  "UPDATE tTasks SET categoryId = 42 WHERE id = 2;");
    const std::vector<std::string> reasons = TCatalogueCheck(testdata::appPath("images/")).Check(path);
    const std::string all = TCatalogueCheck::JoinReasons(reasons);
    for (const char *part : {"tSounds) пуст", "длительность игры 500", "задание с id 2"})
        EXPECT_NE(all.find(part), std::string::npos) << part << " missing from:\n" << all;
}

// A column the program does not know is never read, however big: neither the check nor the
// lists of the game take its values into memory.
TEST(CatalogueCheck, anUnknownColumnWithAHugeDefaultIsNeverRead)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/tasks.db";
    MakeCatalogue(path,
                  "INSERT INTO tTasks (id, name, categoryId, isDeleted, orderNumber, questions, answers) "
                  "WITH RECURSIVE n(i) AS (SELECT 3000 UNION ALL SELECT i + 1 FROM n WHERE i < 5000) "
                  "SELECT i, 'Задание ' || i, 1, 0, i, 'a|b|c', 'x|y|z' FROM n;"
                  "ALTER TABLE tTasks ADD COLUMN notes TEXT DEFAULT '"
                      + std::string(3900 * 1024, 'n')
                      + "';"
                        "ALTER TABLE tCategories ADD COLUMN notes TEXT DEFAULT '"
                      + std::string(3900 * 1024, 'n') + "';");
    ASSERT_GE(std::stoi(queryText(path, "SELECT count(*) FROM tTasks")), 2000);
    const long peakBefore = testdata::PeakMemoryKb();

    const std::vector<std::string> reasons = TCatalogueCheck(testdata::appPath("images/")).Check(path);
    EXPECT_TRUE(reasons.empty()) << TCatalogueCheck::JoinReasons(reasons);
    TTasksDataModule tasks;
    ASSERT_NO_THROW(tasks.ConnectTo(path));
    for (platform::Dataset *list : {&tasks.qryTask, &tasks.qryCategory})
        EXPECT_LT(list->fieldIndex("notes"), 0) << list->name() << " reads a column it does not use";
    // Each task read with its default would take gigabytes.
    EXPECT_LT(testdata::PeakMemoryKb() - peakBefore, 512 * 1024);
}

// The catalogue the program starts with: missing pictures are the program folder's fault.
// A theme without them gives way to one that has them; only no complete theme stops the game.
TEST(CatalogueCheck, atStartUpAThemeWithoutPicturesIsAWarningWhileAnotherThemeIsComplete)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString() + "/";
    MakeCatalogue(base + "tasks.db", "");
    const std::string pictures = base + "images/";
    fs::copy(testdata::appPath("images"), pictures);
    std::vector<std::string> themes;
    for (const QString &key :
         QString::fromStdString(queryText(base + "tasks.db", "SELECT group_concat(key, ' ') FROM tThems"))
             .split(QLatin1Char(' ')))
        themes.push_back(key.toStdString());
    ASSERT_GE(themes.size(), 2u);
    const TCatalogueCheck check(pictures);

    // One theme's pictures deleted: the file serves, the picture and its folder are named.
    for (const std::string &picture : TCatalogueCheck::ThemePictures(themes[0]))
        fs::remove(pictures + picture);
    TCatalogueCheck::StartupVerdict verdict = check.CheckAtStartup(base + "tasks.db");
    EXPECT_TRUE(verdict.reasons.empty()) << TCatalogueCheck::JoinReasons(verdict.reasons);
    EXPECT_TRUE(verdict.anyThemeComplete);
    ASSERT_EQ(verdict.missingPictures.size(), 1u);
    EXPECT_NE(verdict.missingPictures[0].find(TCatalogueCheck::ThemePictures(themes[0])[0]), std::string::npos);
    EXPECT_NE(verdict.missingPictures[0].find(pictures), std::string::npos) << verdict.missingPictures[0];
    EXPECT_FALSE(check.Check(base + "tasks.db").empty()) << "an update still refuses a theme without pictures";

    // Every theme without one picture: nothing can be shown.
    for (const std::string &theme : themes)
        fs::remove(pictures + TCatalogueCheck::ThemePictures(theme).back());
    verdict = check.CheckAtStartup(base + "tasks.db");
    EXPECT_TRUE(verdict.reasons.empty()) << "the catalogue itself is sound";
    EXPECT_FALSE(verdict.anyThemeComplete);
    EXPECT_EQ(verdict.missingPictures.size(), themes.size());
}

// ---- quillomar-admin ----

using testdata::AdminRun;

// A program folder of its own for the tool: a copy of the executable (it works on the files
// beside itself), the build's pictures, the delivered catalogue and options.
class AdminTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        fs::copy_file(QUILLOMAR_ADMIN_PATH, path("quillomar-admin"));
        fs::create_directory_symlink(testdata::appPath("images"), path("images"));
        MakeCatalogue(path("tasks.db"), "");
        execSql(path("options.db"), readFile(testdata::sourcePath("data/options.sql")));
        trust(TestPublisher().publicKey);
        oldTasksDb = readFile(path("tasks.db"));
    }
    std::string path(const std::string &name) const { return dir.path().toStdString() + "/" + name; }
    // The keys whose signatures the program folder accepts besides the publisher's.
    void trust(const std::string &keys)
    {
        execSql(path("options.db"), "UPDATE tSettings SET stringValue='" + keys + "' WHERE name='UpdateTrustedKeys'");
    }
    AdminRun admin(const QStringList &arguments)
    {
        return testdata::runAdmin(QString::fromStdString(path("quillomar-admin")), arguments);
    }

    QTemporaryDir dir;
    std::string oldTasksDb;
};

TEST_F(AdminTest, catalogueCheckAnswersWithItsStatusAndTheReasons)
{
    MakeCatalogue(path("crafted.db"), "DROP TABLE tSounds; CREATE VIEW tSounds AS SELECT 1 AS id, 'x' AS name;");
    struct Case {
        QStringList arguments;
        int status;
        std::string out; // a part of what it prints on stdout or stderr
    };
    const std::vector<Case> cases = {
        {{"catalogue", "check", QString::fromStdString(path("tasks.db"))}, 0, "подходит для игры"},
        {{"catalogue", "check", QString::fromStdString(path("crafted.db"))}, 1, "представление (VIEW) «tSounds»"},
        {{"catalogue", "check", QString::fromStdString(path("missing.db"))}, 1, "файл не найден"},
        {{"catalogue", "check"}, 2, "укажите один файл"},
        {{"catalogue", "check", "--help"}, 0, "Проверяет файл так же, как игра"},
        {{"catalogue", "update", "--help"}, 0, "UpdateServiceUrl"},
        {{"catalogue", "--help"}, 0, "check FILE"},
        {{"--help"}, 0, "catalogue update [URL]"},
        {{"catalogue", "delete"}, 2, "неизвестная команда «delete»"},
        {{"lessons"}, 2, "неизвестная группа команд"},
        {{}, 2, "Использование"},
    };
    for (const Case &c : cases) {
        const AdminRun run = admin(c.arguments);
        const std::string said = run.out + run.err;
        EXPECT_EQ(run.status, c.status) << c.arguments.join(' ').toStdString() << "\n" << said;
        EXPECT_NE(said.find(c.out), std::string::npos) << c.arguments.join(' ').toStdString() << "\n" << said;
    }
}

TEST_F(AdminTest, catalogueUpdateInstallsTheServicesNewerCatalogue)
{
    QTemporaryDir served;
    const std::string servedPath = served.path().toStdString() + "/tasks.db";
    const std::string newer = MakeCatalogue(servedPath, NewerCatalogueSql);
    ServiceProcess service(servedPath);
    ASSERT_GT(service.port, 0);
    // Without a URL the tool asks the address in options.db beside it.
    execSql(path("options.db"),
            "UPDATE tSettings SET stringValue='" + LocalAddress(service.port) + "' WHERE name='UpdateServiceUrl'");

    AdminRun run = admin({"catalogue", "update"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("версия 99"), std::string::npos) << run.out;
    EXPECT_TRUE(readFile(path("tasks.db")) == newer);
    EXPECT_FALSE(fs::exists(path("tasks.new.db")));
    EXPECT_FALSE(fs::exists(path("tasks.old.db")));

    run = admin({"catalogue", "update", QString::fromStdString(LocalAddress(service.port))});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("не требуется"), std::string::npos) << run.out;
}

TEST_F(AdminTest, catalogueUpdateRefusesACraftedCatalogueAndKeepsTasksDb)
{
    LocalServer server;
    ASSERT_GT(server.port(), 0);
    QTemporaryDir served;
    const auto crafted = std::make_shared<std::string>(
        MakeCatalogue(served.path().toStdString() + "/crafted.db", NewerCatalogueSql + "DELETE FROM tCategories;"));
    server.respond([crafted](LocalServer &, const httplib::Request &request, httplib::Response &response) {
        if (request.get_param_value("a") == "check") {
            response.set_content("2Есть новее", "text/plain");
            response.set_header("X-Catalogue-Version", "99");
        } else
            response.set_content(*crafted, "application/octet-stream");
    });
    const AdminRun run = admin({"catalogue", "update", QString::fromStdString(LocalAddress(server.port()))});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("нет ни одного предмета"), std::string::npos) << run.err;
    EXPECT_TRUE(readFile(path("tasks.db")) == oldTasksDb);
    EXPECT_FALSE(fs::exists(path("tasks.new.db")));

    const AdminRun unreachable = admin({"catalogue", "update", QString::fromStdString(LocalAddress(UnusedPort()))});
    EXPECT_EQ(unreachable.status, 1);
    EXPECT_NE(unreachable.err.find("не ответил"), std::string::npos) << unreachable.err;
    const AdminRun notHttp = admin({"catalogue", "update", "file:///etc"});
    EXPECT_EQ(notHttp.status, 2);
    EXPECT_TRUE(readFile(path("tasks.db")) == oldTasksDb);
}

// A school's own service: the teacher makes a key pair, signs the catalogue the service
// serves, and the computers that trust the public key take it; a computer that does not is
// not fooled, and a catalogue changed after signing is refused everywhere.
TEST_F(AdminTest, aSchoolSignsItsOwnCatalogueAndOnlyComputersThatTrustTheKeyTakeIt)
{
    QTemporaryDir keys;
    const std::string secret = keys.path().toStdString() + "/school.key";
    const std::string publicKey = keys.path().toStdString() + "/school.pub";
    AdminRun run = admin({"catalogue", "keygen", QString::fromStdString(secret), QString::fromStdString(publicKey)});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    const std::string schoolKey = testdata::readFile(publicKey).substr(0, 44);
    EXPECT_NE(run.out.find(schoolKey), std::string::npos) << run.out;
    run = admin({"catalogue", "keygen", QString::fromStdString(secret), QString::fromStdString(publicKey)});
    EXPECT_EQ(run.status, 1) << "an existing key is never overwritten";

    QTemporaryDir served;
    const std::string servedPath = served.path().toStdString() + "/tasks.db";
    const std::string newer = MakeCatalogue(servedPath, NewerCatalogueSql);
    fs::remove(servedPath + ".sig");
    run = admin({"catalogue", "sign", QString::fromStdString(servedPath), "--key", QString::fromStdString(secret)});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    ASSERT_TRUE(fs::exists(servedPath + ".sig"));
    ServiceProcess service(servedPath);
    ASSERT_GT(service.port, 0);
    const QString address = QString::fromStdString(LocalAddress(service.port));

    // Only the tests' publisher is trusted: the school's signature does not count.
    run = admin({"catalogue", "update", address});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("не подходит ни к одному из доверенных ключей"), std::string::npos) << run.err;
    EXPECT_TRUE(readFile(path("tasks.db")) == oldTasksDb);

    // The school's key among others in the option: taken.
    trust(TestPublisher().publicKey + " " + schoolKey);
    run = admin({"catalogue", "update", address});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(readFile(path("tasks.db")) == newer);
}

TEST_F(AdminTest, signingRefusesAnUnfitCatalogueAndAKeyFileWithoutAKey)
{
    QTemporaryDir keys;
    const std::string secret = keys.path().toStdString() + "/school.key";
    ASSERT_EQ(admin({"catalogue", "keygen", QString::fromStdString(secret),
                     QString::fromStdString(keys.path().toStdString() + "/school.pub")})
                  .status,
              0);
    MakeCatalogue(path("crafted.db"), "DELETE FROM tCategories;");
    fs::remove(path("crafted.db.sig"));
    AdminRun run = admin(
        {"catalogue", "sign", QString::fromStdString(path("crafted.db")), "--key", QString::fromStdString(secret)});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("нет ни одного предмета"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(path("crafted.db.sig")));

    fs::remove(path("tasks.db.sig"));
    run = admin({"catalogue", "sign", QString::fromStdString(path("tasks.db")), "--key",
                 QString::fromStdString(path("options.db"))});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("нет секретного ключа"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(path("tasks.db.sig")));
}

// A secret key is a short line in a file only its owner reads: a key file others can read signs
// with a warning, and no more than a key file holds is ever read (a device or a pipe included).
TEST_F(AdminTest, signingWarnsOfAKeyOthersCanReadAndReadsNoMoreThanAKeyFileHolds)
{
    QTemporaryDir keys;
    const std::string secret = keys.path().toStdString() + "/school.key";
    ASSERT_EQ(admin({"catalogue", "keygen", QString::fromStdString(secret),
                     QString::fromStdString(keys.path().toStdString() + "/school.pub")})
                  .status,
              0);
    const std::string large = keys.path().toStdString() + "/large.key";
    std::ofstream(large, std::ios::binary) << std::string(1 << 20, 'A');
    const std::string pipe = keys.path().toStdString() + "/pipe.key";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string key;
        mode_t mode; // given to the key file; 0: as it is
        int status;
        const char *said; // a piece of stdout (status 0) or stderr
        bool warned;
    };
    for (const Case &c : {
             Case{secret, 0600, 0, "Подпись каталога записана", false},
             Case{secret, 0640, 0, "Подпись каталога записана", true},
             Case{secret, 0604, 0, "Подпись каталога записана", true},
             Case{"/dev/zero", 0, 1, "больше, чем бывает файл ключа", false},
             Case{large, 0, 1, "больше, чем бывает файл ключа", false},
             Case{pipe, 0, 1, "нет секретного ключа", false},
         }) {
        SCOPED_TRACE(c.key + " " + std::to_string(c.mode));
        if (c.mode != 0) {
            ASSERT_EQ(::chmod(c.key.c_str(), c.mode), 0);
        }
        fs::remove(path("tasks.db.sig"));
        const AdminRun run = admin(
            {"catalogue", "sign", QString::fromStdString(path("tasks.db")), "--key", QString::fromStdString(c.key)});
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.said), std::string::npos) << run.out << run.err;
        EXPECT_EQ(run.err.find("ВНИМАНИЕ: файл секретного ключа") != std::string::npos, c.warned) << run.err;
        if (c.warned) {
            EXPECT_NE(run.err.find("chmod 600 " + c.key), std::string::npos) << run.err;
        }
        EXPECT_EQ(fs::exists(path("tasks.db.sig")), c.status == 0);
    }
}

} // namespace
