// The dataset layer on real SQLite files: connections, lists with a current row, writes.

// own
#include "platform/dataset.h"
#include "platform/dberror.h"
#include "platform/sqlconnection.h"
#include "testdata.h"
// third-party
#include <gtest/gtest.h>
#include <sqlite3.h>
// std
#include <filesystem>
#include <fstream>

using platform::Dataset;
using platform::DbError;
using platform::SqlConnection;
using platform::SqlTransaction;
using platform::SqlValue;

namespace {

class DatasetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        path = dir.path().toStdString() + "/t.db";
        testdata::execSql(path,
                          "CREATE TABLE tItems (id INTEGER PRIMARY KEY, name TEXT, groupId INTEGER, note TEXT);"
                          "INSERT INTO tItems VALUES (1, 'один', 1, NULL), (2, 'два', 1, 'x'),"
                          " (3, 'три', 2, NULL), (4, 'четыре', 2, NULL), (5, 'пять', 3, NULL);"
                          "CREATE TABLE tGroups (id INTEGER PRIMARY KEY, name TEXT);"
                          "INSERT INTO tGroups VALUES (1, 'a'), (2, 'b'), (3, 'c'), (4, 'empty');");
        connection.setDatabasePath(path);
        connection.open();
    }

    QTemporaryDir dir;
    std::string path;
    SqlConnection connection;
};

TEST(SqlConnectionTest, missingFileIsReportedByNameAndNotCreated)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/players.db";
    SqlConnection connection;
    connection.setDatabasePath(path);
    try {
        connection.open();
        FAIL() << "opening a missing file must fail";
    } catch (const DbError &error) {
        EXPECT_EQ(error.fileName(), path);
        EXPECT_NE(std::string(error.what()).find(path), std::string::npos);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(connection.isOpen());
}

TEST(SqlConnectionTest, fileThatIsNotADatabaseFailsAtOpen)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/tasks.db";
    std::ofstream(path) << "this is not a database, just some text that is long enough to be a header....\n";
    SqlConnection connection;
    connection.setDatabasePath(path);
    EXPECT_THROW(connection.open(), DbError);
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(DatasetTest, openReadsRowsAndStandsOnFirst)
{
    Dataset list(connection, "list");
    list.setSql("SELECT * FROM tItems ORDER BY id");
    list.open();
    EXPECT_EQ(list.recordCount(), 5);
    EXPECT_EQ(list.asInteger("id"), 1);
    EXPECT_EQ(list.asString("name"), "один");
    EXPECT_TRUE(list.bof());
    EXPECT_FALSE(list.eof());
}

TEST_F(DatasetTest, nextPastTheLastRowSetsEofAndStaysOnLastRow)
{
    Dataset list(connection, "list");
    list.setSql("SELECT * FROM tItems ORDER BY id");
    list.open();
    int visited = 0;
    for (list.first(); !list.eof(); list.next())
        ++visited;
    EXPECT_EQ(visited, 5);
    EXPECT_EQ(list.asInteger("id"), 5);
    list.prior();
    EXPECT_EQ(list.asInteger("id"), 4);
    EXPECT_FALSE(list.eof());
    list.last();
    EXPECT_EQ(list.asInteger("id"), 5);
}

TEST_F(DatasetTest, emptyListReadsEveryFieldAsNull)
{
    Dataset list(connection, "list");
    list.setSql("SELECT * FROM tItems WHERE id < 0");
    list.open();
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(list.eof());
    EXPECT_EQ(list.recNo(), -1);
    EXPECT_TRUE(list.isNull("id"));
    EXPECT_EQ(list.asInteger("id"), 0);
    EXPECT_EQ(list.asString("name"), "");
    list.next();
    EXPECT_TRUE(list.eof());
}

TEST_F(DatasetTest, fieldsAreFoundRegardlessOfLetterCaseAndUnknownOnesThrow)
{
    Dataset list(connection, "list");
    list.setSql("SELECT -1 as Id, name FROM tItems");
    list.open();
    EXPECT_EQ(list.asInteger("id"), -1);
    EXPECT_EQ(list.asInteger("ID"), -1);
    EXPECT_THROW(list.field("missing"), DbError);
}

TEST_F(DatasetTest, nullAndTextConversions)
{
    Dataset list(connection, "list");
    list.setSql("SELECT NULL as n, '42abc' as t, 7.9 as r, CAST(12 as VARCHAR) as s");
    list.open();
    EXPECT_TRUE(list.isNull("n"));
    EXPECT_EQ(list.asInteger("n"), 0);
    EXPECT_EQ(list.asString("n"), "");
    EXPECT_EQ(list.asInteger("t"), 42);
    EXPECT_EQ(list.asInteger("r"), 7);
    EXPECT_EQ(list.asString("s"), "12");
    EXPECT_EQ(list.asInteger("s"), 12);
}

TEST_F(DatasetTest, namedParametersAreBoundAndUnsetOnesAreNull)
{
    Dataset list(connection, "list");
    list.setSql("SELECT * FROM tItems WHERE groupId = :groupId ORDER BY id");
    list.open();
    EXPECT_TRUE(list.isEmpty());
    list.setParam("groupId", 2);
    list.refresh();
    EXPECT_EQ(list.recordCount(), 2);
    EXPECT_EQ(list.asInteger("id"), 3);
}

TEST_F(DatasetTest, parameterTextCannotChangeTheStatement)
{
    Dataset list(connection, "list");
    list.setSql("SELECT * FROM tItems WHERE name = :name");
    list.setParam("name", "x' OR '1'='1");
    list.open();
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(DatasetTest, refreshReadsChangesMadeByOthers)
{
    Dataset list(connection, "list");
    list.setSql("SELECT * FROM tItems ORDER BY id");
    list.open();
    list.last();
    testdata::execSql(path, "INSERT INTO tItems VALUES (6, 'шесть', 3, NULL)");
    EXPECT_EQ(list.recordCount(), 5);
    list.refresh();
    EXPECT_EQ(list.recordCount(), 6);
    EXPECT_EQ(list.asInteger("id"), 1) << "a re-read list stands on its first row";
}

TEST_F(DatasetTest, detailFollowsTheMastersCurrentRow)
{
    Dataset groups(connection, "groups");
    groups.setSql("SELECT * FROM tGroups ORDER BY id");
    Dataset items(connection, "items");
    items.setSql("SELECT * FROM tItems WHERE groupId = :id ORDER BY id");
    items.setMasterLink(&groups, "id", "id");
    groups.open();
    items.open();
    EXPECT_EQ(items.recordCount(), 2);
    items.next();
    EXPECT_EQ(items.asInteger("id"), 2);

    groups.next();
    EXPECT_EQ(items.recordCount(), 2);
    EXPECT_EQ(items.asInteger("id"), 3) << "the detail is re-read and stands on its first row";
    groups.next();
    EXPECT_EQ(items.asInteger("id"), 5);
    groups.next();
    EXPECT_TRUE(items.isEmpty());
    groups.first();
    EXPECT_EQ(items.asInteger("id"), 1);
}

TEST_F(DatasetTest, signalsTellMovesAndReReads)
{
    Dataset list(connection, "list");
    list.setSql("SELECT * FROM tItems ORDER BY id");
    int moves = 0, resets = 0;
    QObject::connect(&list, &Dataset::currentRowChanged, [&] { ++moves; });
    QObject::connect(&list, &Dataset::rowsReset, [&] { ++resets; });
    list.open();
    EXPECT_EQ(resets, 1);
    list.next();
    list.next();
    EXPECT_EQ(moves, 2);
    list.first();
    list.first();
    EXPECT_EQ(moves, 3) << "moving to the row that is already current is no change";
    list.last();
    list.next();
    EXPECT_EQ(moves, 4) << "stepping past the end does not move the row";
    list.close();
    EXPECT_EQ(resets, 2);
}

TEST_F(DatasetTest, filterShowsMatchingRowsWithoutReadingTheFileAgain)
{
    Dataset list(connection, "list");
    list.setSql("SELECT * FROM tItems ORDER BY id");
    list.open();
    testdata::execSql(path, "INSERT INTO tItems VALUES (6, 'два', 9, NULL)");
    list.setFilter("name", SqlValue("два"));
    EXPECT_EQ(list.recordCount(), 1);
    EXPECT_EQ(list.asInteger("id"), 2);
    list.setFilter("name", SqlValue("ДВА"));
    EXPECT_TRUE(list.isEmpty()) << "the comparison is exact";
    list.setFilter("groupId", SqlValue(2));
    EXPECT_EQ(list.recordCount(), 2);
    list.clearFilter();
    EXPECT_EQ(list.recordCount(), 5);
}

class DatasetWriteTest : public DatasetTest
{
protected:
    void SetUp() override
    {
        DatasetTest::SetUp();
        list = std::make_unique<Dataset>(connection, "list");
        list->setSql("SELECT *, CAST(name as VARCHAR) as shortName FROM tItems ORDER BY id");
        list->setUpdateSql("UPDATE tItems SET name=:name, note=:note WHERE id=:id");
        list->setInsertSql("INSERT INTO tItems (name, groupId) VALUES (:name, :groupId)");
        list->open();
    }

    std::unique_ptr<Dataset> list;
};

TEST_F(DatasetWriteTest, editPostWritesTheRowWithItsFieldsAsParameters)
{
    list->next();
    list->edit();
    list->setField("name", "два!");
    list->setField("note", SqlValue());
    EXPECT_EQ(list->asString("name"), "два!") << "the row being edited reads its new values";
    list->post();
    EXPECT_EQ(list->state(), Dataset::State::Browse);
    EXPECT_EQ(list->asString("name"), "два!");
    EXPECT_EQ(testdata::queryText(path, "SELECT name FROM tItems WHERE id=2"), "два!");
    EXPECT_EQ(testdata::queryInt(path, "SELECT note IS NULL FROM tItems WHERE id=2"), 1);
}

TEST_F(DatasetWriteTest, appendPostInsertsAndMakesTheNewRowCurrent)
{
    list->append();
    list->setField("name", "семь");
    list->setField("groupId", 4);
    list->post();
    EXPECT_EQ(list->recordCount(), 6);
    EXPECT_EQ(list->asString("name"), "семь");
    EXPECT_EQ(testdata::queryInt(path, "SELECT count(*) FROM tItems WHERE name='семь' AND groupId=4"), 1);
}

TEST_F(DatasetWriteTest, cancelDropsTheChange)
{
    list->edit();
    list->setField("name", "zzz");
    list->cancel();
    EXPECT_EQ(list->asString("name"), "один");
    EXPECT_EQ(testdata::queryText(path, "SELECT name FROM tItems WHERE id=1"), "один");
}

TEST_F(DatasetWriteTest, failedPostKeepsTheEditAndTheFileUnchanged)
{
    list->setUpdateSql("UPDATE tNoSuchTable SET name=:name WHERE id=:id");
    list->edit();
    list->setField("name", "zzz");
    EXPECT_THROW(list->post(), DbError);
    EXPECT_EQ(list->state(), Dataset::State::Edit);
    EXPECT_FALSE(connection.inTransaction());
    EXPECT_EQ(testdata::queryText(path, "SELECT name FROM tItems WHERE id=1"), "один");
}

TEST_F(DatasetWriteTest, editingWithoutACurrentRowThrows)
{
    list->setFilter("name", SqlValue("nobody"));
    EXPECT_THROW(list->edit(), DbError);
}

TEST_F(DatasetWriteTest, everyPostIsCommittedAtOnceAndNothingStaysLocked)
{
    list->edit();
    list->setField("name", "x");
    list->post();
    // Another connection that will not wait must be able to take the write lock at once.
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE tItems SET note='o' WHERE id=3; COMMIT;", nullptr, nullptr,
                           nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close(other);
}

TEST_F(DatasetWriteTest, readingLeavesNoReadTransactionOpen)
{
    list->refresh();
    list->next();
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; COMMIT;", nullptr, nullptr, nullptr), SQLITE_OK)
        << sqlite3_errmsg(other);
    sqlite3_close(other);
}

TEST_F(DatasetWriteTest, transactionGroupsWritesAndRollsBackWhenNotCommitted)
{
    {
        SqlTransaction transaction(connection);
        list->edit();
        list->setField("name", "A");
        list->post();
        list->append();
        list->setField("name", "B");
        list->post();
        // not committed
    }
    EXPECT_EQ(testdata::queryText(path, "SELECT name FROM tItems WHERE id=1"), "один");
    EXPECT_EQ(testdata::queryInt(path, "SELECT count(*) FROM tItems"), 5);
    {
        SqlTransaction transaction(connection);
        list->refresh();
        list->edit();
        list->setField("name", "A");
        list->post();
        transaction.commit();
    }
    EXPECT_EQ(testdata::queryText(path, "SELECT name FROM tItems WHERE id=1"), "A");
}

TEST_F(DatasetWriteTest, closingTheConnectionClosesItsLists)
{
    connection.close();
    EXPECT_FALSE(list->isOpen());
    EXPECT_THROW(list->refresh(), DbError);
    connection.open();
    list->open();
    EXPECT_EQ(list->recordCount(), 5);
}

} // namespace

namespace {

struct EngineFailure {
    int code;
    const char *said;
};

class DbErrorMessageTest : public ::testing::TestWithParam<EngineFailure>
{
};

TEST_P(DbErrorMessageTest, commonFailuresAreExplainedInRussianWithTheEnginesTextBelow)
{
    const platform::DbError error("/школа/players.db", sqlite3_errstr(GetParam().code), GetParam().code);
    const std::string message = error.what();
    const size_t lineEnd = message.find('\n');
    ASSERT_NE(lineEnd, std::string::npos);
    EXPECT_NE(message.find(GetParam().said), std::string::npos) << message;
    EXPECT_NE(message.find("«/школа/players.db»"), std::string::npos) << message;
    EXPECT_EQ(message.substr(lineEnd + 1), sqlite3_errstr(GetParam().code));
}

INSTANTIATE_TEST_SUITE_P(Codes, DbErrorMessageTest,
                         ::testing::Values(EngineFailure{SQLITE_BUSY, "занята другой программой"},
                                           EngineFailure{SQLITE_LOCKED, "занята другой программой"},
                                           EngineFailure{SQLITE_READONLY, "нельзя записывать"},
                                           EngineFailure{SQLITE_FULL, "не хватает места на диске"},
                                           EngineFailure{SQLITE_NOTADB, "не является базой данных"},
                                           EngineFailure{SQLITE_CORRUPT, "повреждён"},
                                           EngineFailure{SQLITE_CANTOPEN, "не удалось открыть"},
                                           EngineFailure{SQLITE_IOERR, "Ошибка чтения или записи"}));

TEST(SqlConnectionTest, aFileInWriteAheadLogModeIsPutBackToTheRollbackJournal)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/wal.db";
    testdata::execSql(path, "PRAGMA journal_mode=WAL; CREATE TABLE t (x);");
    ASSERT_EQ(testdata::queryText(path, "PRAGMA journal_mode"), "wal");
    platform::SqlConnection connection;
    connection.setDatabasePath(path);
    connection.open();
    EXPECT_EQ(connection.warning(), "");
    connection.close();
    EXPECT_EQ(testdata::queryText(path, "PRAGMA journal_mode"), "delete");
}

TEST(SqlConnectionTest, aWriteAheadLogFileHeldByAnotherProgramIsReported)
{
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/wal.db";
    testdata::execSql(path, "PRAGMA journal_mode=WAL; CREATE TABLE t (x);");
    testdata::ConnectionHolder other(path, "BEGIN; SELECT * FROM t;");
    platform::SqlConnection connection;
    connection.setBusyTimeoutMs(0);
    connection.setDatabasePath(path);
    connection.open();
    EXPECT_NE(connection.warning().find("wal.db"), std::string::npos) << connection.warning();
}

} // namespace
