// quillomar-admin's server commands, run as the administrator runs them: the real program against
// databases on the suite's PostgreSQL server and players.db files made by the test.

// own
#include "pgtest.h"
#include "pgversionrelay.h"
#include "admintool.h"
#include "testdata.h"
// Qt
#include <QTemporaryDir>
// third-party
#include <gtest/gtest.h>
// std
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using testdata::execSql;
using testdata::queryInt;
using testdata::queryText;

namespace {

using testdata::AdminRun;

class AdminServerTest : public ::testing::Test
{
protected:
    AdminRun admin(const QStringList &arguments)
    {
        return testdata::runAdmin(QStringLiteral(QUILLOMAR_ADMIN_PATH), arguments);
    }
    std::string path(const std::string &name) const { return dir.path().toStdString() + "/" + name; }
    QString uri(const pgtest::Database &database) const { return QString::fromStdString(database.uri()); }
    QString file(const std::string &name) const { return QString::fromStdString(path(name)); }

    // A players.db as the game leaves it: players (one removed) and progress.
    std::string playersFile(const std::string &name)
    {
        const std::string file = path(name);
        execSql(file,
                testdata::readFile(testdata::sourcePath("data/players.sql"))
                    + "INSERT INTO tPlayers (id, name, soundId, timeId, isDeleted, player2Id) VALUES"
                      " (5, 'Маша ''М''', 1, 10, 0, 7), (7, 'Петя 🚀', 0, NULL, 1, -1);"
                      "INSERT INTO tTaskStates VALUES (1, 3, 'а|о', 'у', 2, 1, 10, 1, 5, 2),"
                      " (5, 3, '', 'б|в', 0, 2, 5, 2, 6, 3), (7, 4, 'x', NULL, 1, 0, 4, 1, 7, 1);");
        return file;
    }

    QTemporaryDir dir;
};

TEST_F(AdminServerTest, initMakesTheTablesOnceAndSaysWhatItDid)
{
    pgtest::Database db(false);
    const AdminRun first = admin({"server", "init", uri(db)});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("создана: таблица игроков tPlayers"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("создана: уникальный ключ"), std::string::npos) << first.out;
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM pg_class WHERE relname IN ('tplayers', 'ttaskstates', "
                          "'uxtaskstatesplayertask')"),
              3);
    db.exec("INSERT INTO tPlayers (name, soundId) VALUES ('Игрок', 1)");
    const std::string catalogue =
        "SELECT string_agg(relname || ':' || relkind::text, ',' ORDER BY relname) FROM pg_class "
        "WHERE relnamespace = 'public'::regnamespace";
    const std::string before = db.queryText(catalogue);

    const AdminRun second = admin({"server", "init", uri(db)});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(second.out.find("создана"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("уже есть: таблица успехов tTaskStates"), std::string::npos) << second.out;
    EXPECT_EQ(db.queryText(catalogue), before);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM tPlayers"), 1) << "a second init keeps the rows";
}

TEST_F(AdminServerTest, initOnAServerOfAnOldMajorVersionSaysSoAndMakesNothing)
{
    pgtest::Database db(false);
    testdata::PgVersionRelay relay(pgtest::serverPort(), "9.6.24");
    const AdminRun run = admin({"server", "init", QString::fromStdString(relay.uri(db.name()))});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("PostgreSQL 9.6"), std::string::npos) << run.err;
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM pg_class WHERE relnamespace = 'public'::regnamespace"), 0);
}

TEST_F(AdminServerTest, importCopiesEverythingKeepingIdsAndNewPlayersComeAfter)
{
    pgtest::Database db;
    const AdminRun run = admin({"server", "import", uri(db), QString::fromStdString(playersFile("players.db"))});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("игроков 3 (из них удалённых 1), строк успехов 3"), std::string::npos) << run.out;
    EXPECT_EQ(db.queryText("SELECT string_agg(id || '=' || name || '/' || coalesce(timeId, -9) || '/' || isDeleted || "
                           "'/' || coalesce(player2Id, -9), ',' ORDER BY id) FROM tPlayers"),
              "1=Игрок/-9/0/-9,5=Маша 'М'/10/0/7,7=Петя 🚀/-9/1/-1");
    EXPECT_EQ(
        db.queryText("SELECT string_agg(concat_ws(';', playerId, taskId, rightItems, wrongItems, rightItemsCount, "
                     "wrongItemsCount, totalItemsCount, expositionId, timeToSearchId, questionCountId), ',' "
                     "ORDER BY playerId) FROM tTaskStates"),
        "1;3;а|о;у;2;1;10;1;5;2,5;3;;б|в;0;2;5;2;6;3,7;4;x;1;0;4;1;7;1");
    db.exec("INSERT INTO tPlayers (name, soundId) VALUES ('Новый', 0)");
    EXPECT_EQ(db.queryInt("SELECT id FROM tPlayers WHERE name = 'Новый'"), 8);
}

TEST_F(AdminServerTest, importRefusesANonEmptyServerUnlessToldToReplace)
{
    pgtest::Database db;
    db.exec("INSERT INTO tPlayers (name, soundId) VALUES ('Уже здесь', 0)");
    const QString players = QString::fromStdString(playersFile("players.db"));
    const AdminRun refused = admin({"server", "import", uri(db), players});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("не пуста"), std::string::npos) << refused.err;
    EXPECT_NE(refused.err.find("--replace"), std::string::npos) << refused.err;
    EXPECT_EQ(db.queryText("SELECT string_agg(name, ',') FROM tPlayers"), "Уже здесь");

    const AdminRun replaced = admin({"server", "import", uri(db), players, "--replace"});
    ASSERT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM tPlayers WHERE name = 'Уже здесь'"), 0);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM tPlayers"), 3);
}

TEST_F(AdminServerTest, aFailedImportLeavesTheServerEmpty)
{
    pgtest::Database db;
    // The second progress row breaks a rule of the server: nothing of the file may stay.
    db.exec("ALTER TABLE tTaskStates ADD CONSTRAINT small CHECK (totalItemsCount < 6)");
    const AdminRun run = admin({"server", "import", uri(db), QString::fromStdString(playersFile("players.db"))});
    EXPECT_EQ(run.status, 1);
    EXPECT_FALSE(run.err.empty());
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM tPlayers"), 0);
    EXPECT_EQ(db.queryInt("SELECT count(*) FROM tTaskStates"), 0);
}

TEST_F(AdminServerTest, exportWritesANewPlayersFileThatImportsBackTheSame)
{
    pgtest::Database db;
    const std::string players = playersFile("players.db");
    // A teacher's own subject and task travel with the players.
    execSql(players,
            "INSERT INTO tOwnCategories VALUES (1000001, 'Мой предмет', 0, 0);"
            "INSERT INTO tOwnTasks VALUES (1000002, 'Слова; \"недели\"', 1000001, 0, 0, 'кот|пёс', 'cat|dog'),"
            " (1000003, 'Убрано', 1000001, 1, 1, 'а|б', 'a|b');");
    const AdminRun imported = admin({"server", "import", uri(db), QString::fromStdString(players)});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_NE(imported.out.find("своих заданий 2"), std::string::npos) << imported.out;
    const AdminRun run = admin({"server", "export", uri(db), file("exported.db")});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("игроков 3, строк успехов 3, своих заданий 2"), std::string::npos) << run.out;
    const std::string own =
        "SELECT group_concat(t.id || '=' || t.name || '/' || c.name || '/' || t.isDeleted || '/' || "
        "t.questions || '/' || t.answers, ',') FROM tOwnTasks t JOIN tOwnCategories c "
        "ON c.id = t.categoryId";
    EXPECT_EQ(queryText(path("exported.db"), own), queryText(players, own));
    EXPECT_NE(queryText(path("exported.db"), own).find("1000002=Слова; \"недели\"/Мой предмет/0/кот|пёс/cat|dog"),
              std::string::npos);
    EXPECT_FALSE(fs::exists(path("exported.db.part")));

    const std::string rows =
        "SELECT group_concat(id || '=' || name || '/' || coalesce(timeId, -9) || '/' || isDeleted, "
        "',') FROM (SELECT * FROM tPlayers ORDER BY id)";
    EXPECT_EQ(queryText(path("exported.db"), rows), queryText(path("players.db"), rows));
    const std::string states =
        "SELECT group_concat(playerId || ';' || taskId || ';' || coalesce(rightItems, 'NULL') || "
        "';' || coalesce(wrongItems, 'NULL') || ';' || totalItemsCount, ',') "
        "FROM (SELECT * FROM tTaskStates ORDER BY playerId)";
    EXPECT_EQ(queryText(path("exported.db"), states), queryText(path("players.db"), states));
    // The same tables, columns and key as a players.db the build makes.
    const std::string schema = "SELECT group_concat(sql, ';') FROM (SELECT sql FROM sqlite_master ORDER BY name)";
    execSql(path("delivered.db"), testdata::readFile(testdata::sourcePath("data/players.sql")));
    EXPECT_EQ(queryText(path("exported.db"), schema), queryText(path("delivered.db"), schema));
}

// With the players on a server (as options.db of the program folder says), a teacher's task
// imported from the command line lands on the server, where every computer of the room finds it.
TEST_F(AdminServerTest, tasksImportGoesToThePlayersServerTheOptionsName)
{
    pgtest::Database db;
    testdata::Folder folder;
    const std::string program = folder.path() + "quillomar-admin";
    fs::copy_file(QUILLOMAR_ADMIN_PATH, program);
    execSql(folder.optionsDb(),
            "UPDATE tSettings SET intValue = 2 WHERE name = 'NetworkPlayersDb';"
            "INSERT OR REPLACE INTO tSettings (name, intValue, stringValue) VALUES "
            "('PlayersServerUrl', 0, '"
                + db.uri() + "')");
    std::ofstream(folder.path() + "words.csv") << "кот;cat\nпёс;dog\nмышь;mouse\n";
    const AdminRun imported =
        testdata::runAdmin(QString::fromStdString(program),
                           {"tasks", "import", QString::fromStdString(folder.path() + "words.csv"), "--subject",
                            "Английский", "--task", "Животные"});
    ASSERT_EQ(imported.status, 0) << imported.err;
    EXPECT_EQ(db.queryText("SELECT name || '/' || questions FROM tOwnTasks"), "Животные/кот|пёс|мышь");
    EXPECT_EQ(queryInt(folder.playersDb(), "SELECT count(*) FROM tOwnTasks"), 0) << "nothing in the local file";
    const AdminRun listed = testdata::runAdmin(QString::fromStdString(program), {"tasks", "list"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("Животные"), std::string::npos) << listed.out;
}

// A password that options.db's address carries is refused as the network window refuses it,
// and never sent: the server would let this one in.
TEST_F(AdminServerTest, tasksCommandsRefuseAPasswordInTheOptionsAddress)
{
    pgtest::Database db;
    testdata::Folder folder;
    const std::string program = folder.path() + "quillomar-admin";
    fs::copy_file(QUILLOMAR_ADMIN_PATH, program);
    execSql(folder.optionsDb(),
            "UPDATE tSettings SET intValue = 2 WHERE name = 'NetworkPlayersDb';"
            "INSERT OR REPLACE INTO tSettings (name, intValue, stringValue) VALUES "
            "('PlayersServerUrl', 0, '"
                + db.uri("postgres:secret") + "')");
    const AdminRun listed = testdata::runAdmin(QString::fromStdString(program), {"tasks", "list"});
    EXPECT_EQ(listed.status, 1) << listed.out;
    EXPECT_NE(listed.err.find("В адресе есть пароль. Уберите его из адреса"), std::string::npos) << listed.err;
    EXPECT_EQ(listed.err.find("secret"), std::string::npos) << listed.err;
    EXPECT_EQ(listed.out, "");
}

TEST_F(AdminServerTest, exportNeverOverwritesAFile)
{
    pgtest::Database db;
    execSql(path("players.db"), "CREATE TABLE keep (x)");
    const AdminRun run = admin({"server", "export", uri(db), file("players.db")});
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("уже есть"), std::string::npos) << run.err;
    EXPECT_EQ(queryInt(path("players.db"), "SELECT count(*) FROM sqlite_master WHERE name = 'keep'"), 1);
}

struct RefusalCase {
    const char *what;
    QStringList arguments; // URI stands for the test database's address
    int status;
    const char *said;
};

class AdminServerRefusalTest : public AdminServerTest, public ::testing::WithParamInterface<RefusalCase>
{
};

TEST_P(AdminServerRefusalTest, refusalIsInRussianWithItsExitStatus)
{
    pgtest::Database db(false);
    playersFile("players.db");
    QStringList arguments;
    for (const QString &argument : GetParam().arguments) {
        QString filled = argument;
        filled.replace(QStringLiteral("URI"), uri(db));
        filled.replace(QStringLiteral("DIR"), dir.path());
        arguments << filled;
    }
    const AdminRun run = admin(arguments);
    EXPECT_EQ(run.status, GetParam().status) << run.out << run.err;
    EXPECT_NE(run.err.find(GetParam().said), std::string::npos) << run.err;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, AdminServerRefusalTest,
    ::testing::Values(
        RefusalCase{"init without an address", {"server", "init"}, 2, "укажите адрес сервера"},
        RefusalCase{"an unreachable server",
                    {"server", "init", "postgresql://teacher@127.0.0.1:1/school"},
                    1,
                    "«teacher@127.0.0.1:1/school» не отвечает"},
        RefusalCase{
            "a password in the address", {"server", "init", "postgresql://a:secret@127.0.0.1:1/b"}, 2, "~/.pgpass"},
        RefusalCase{
            "import into a database without tables", {"server", "import", "URI", "DIR/players.db"}, 1, "server init"},
        RefusalCase{
            "import of a file that is not there", {"server", "import", "URI", "DIR/none.db"}, 1, "none.db» нет"},
        RefusalCase{
            "export from a database without tables", {"server", "export", "URI", "DIR/new.db"}, 1, "server init"},
        RefusalCase{"an unknown option", {"server", "import", "URI", "DIR/players.db", "--merge"}, 2, "--merge"}),
    [](const auto &info) { return "case" + std::to_string(info.index); });

TEST_F(AdminServerTest, everyServerCommandAnswersHelpInRussian)
{
    for (const char *command : {"init", "import", "export"}) {
        const AdminRun run = admin({"server", command, "--help"});
        EXPECT_EQ(run.status, 0) << command;
        EXPECT_NE(run.out.find("Использование: quillomar-admin server " + std::string(command)), std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find("Код выхода"), std::string::npos) << run.out;
    }
    const AdminRun group = admin({"server", "--help"});
    EXPECT_EQ(group.status, 0);
    for (const char *command : {"init", "import", "export"})
        EXPECT_NE(group.out.find(command), std::string::npos) << group.out;
}

} // namespace
