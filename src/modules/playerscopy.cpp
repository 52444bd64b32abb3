// own
#include "playerscopy.h"
#include "playersschema.h"
#include "platform/dberror.h"
// std
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <tuple>

namespace {

using platform::SqlRows;
using platform::SqlValue;
using Schema = TPlayersSchema;

int ColumnIndex(const SqlRows &ARows, const std::string &AName)
{
    for (size_t i = 0; i < ARows.columns.size(); ++i)
        if (strcasecmp(ARows.columns[i].c_str(), AName.c_str()) == 0)
            return static_cast<int>(i);
    return -1;
}

// Writes every row with the statement, its :name parameters taken from the row's columns.
void WriteRows(platform::SqlConnection &ATarget, const std::string &ASql, const SqlRows &ARows)
{
    for (const std::vector<SqlValue> &row : ARows.rows)
        ATarget.write(ASql, [&](const std::string &name) {
            const int column = ColumnIndex(ARows, name);
            return column < 0 ? SqlValue() : row[static_cast<size_t>(column)];
        });
}

std::string Select(const Schema::Table &ATable, const std::string &ARest = {})
{
    return "SELECT " + Schema::ColumnList(ATable.columns) + " FROM " + ATable.name + ARest;
}

} // namespace

bool TPlayersCopy::HasOwnTables(platform::SqlConnection &AStore)
{
    try {
        AStore.query("SELECT c.id, t.id FROM tOwnCategories c, tOwnTasks t WHERE 1=0",
                     [](const std::string &) { return SqlValue(); });
        return true;
    } catch (const platform::DbError &) {
        return false;
    }
}

namespace {

bool Answers(platform::SqlConnection &AStore, const std::string &ASql)
{
    try {
        AStore.query(ASql, [](const std::string &) { return SqlValue(); });
        return true;
    } catch (const platform::DbError &) {
        return false;
    }
}

} // namespace

bool TPlayersCopy::HasClassTables(platform::SqlConnection &AStore)
{
    return Answers(AStore, "SELECT c.id, m.playerId FROM tClasses c, tClassMembers m WHERE 1=0");
}

bool TPlayersCopy::HasHistoryTable(platform::SqlConnection &AStore)
{
    return Answers(AStore, "SELECT playerId FROM tGameHistory WHERE 1=0");
}

bool TPlayersCopy::HasScheduleTable(platform::SqlConnection &AStore)
{
    return Answers(AStore, "SELECT playerId, taskId, item FROM tItemSchedules WHERE 1=0");
}

bool TPlayersCopy::HasClassTaskTable(platform::SqlConnection &AStore)
{
    return Answers(AStore, "SELECT classId, taskId FROM tClassTasks WHERE 1=0");
}

bool TPlayersCopy::HasSettingsTable(platform::SqlConnection &AStore)
{
    return Answers(AStore, "SELECT name, textValue FROM tSettings WHERE 1=0");
}

bool TPlayersCopy::HasPlayerOptions(platform::SqlConnection &AStore)
{
    return Answers(AStore, "SELECT playerId, name, value FROM tPlayerOptions WHERE 1=0");
}

TPlayersCopy::Rows TPlayersCopy::Read(platform::SqlConnection &ASource)
{
    const auto none = [](const std::string &) { return SqlValue(); };
    Rows rows;
    // Asked before the reads: on a server a failed statement would end the snapshot.
    rows.hasOwnTasks = HasOwnTables(ASource);
    const bool hasOptions = HasPlayerOptions(ASource);
    rows.hasClasses = HasClassTables(ASource);
    rows.hasHistory = HasHistoryTable(ASource);
    rows.hasSchedules = HasScheduleTable(ASource);
    rows.hasClassTasks = rows.hasClasses && HasClassTaskTable(ASource);
    rows.hasSettings = HasSettingsTable(ASource);
    ASource.snapshot([&] {
        // A file of an older program may hold no name or no removal mark where the tables now
        // want one.
        std::string players;
        for (const char *column : Schema::Players().columns) {
            const std::string name = column;
            players += players.empty() ? "SELECT " : ", ";
            players += name == "name" ? "coalesce(name, '') AS name"
                : name == "isDeleted" ? "coalesce(isDeleted, 0) AS isDeleted"
                                      : name;
        }
        rows.players = ASource.query(players + " FROM tPlayers ORDER BY id", none);
        rows.taskStates = ASource.query(Select(Schema::TaskStates()), none);
        if (rows.hasOwnTasks) {
            rows.ownCategories = ASource.query(Select(Schema::OwnCategories(), " ORDER BY id"), none);
            rows.ownTasks = ASource.query(Select(Schema::OwnTasks(), " ORDER BY id"), none);
        }
        if (hasOptions)
            rows.playerOptions = ASource.query(Select(Schema::PlayerOptions(), " ORDER BY playerId, name"), none);
        if (rows.hasClasses) {
            rows.classes = ASource.query(Select(Schema::Classes(), " ORDER BY id"), none);
            rows.classMembers = ASource.query(Select(Schema::ClassMembers(), " ORDER BY playerId"), none);
            if (rows.hasClassTasks)
                rows.classTasks = ASource.query(Select(Schema::ClassTasks(), " ORDER BY classId"), none);
        }
        if (rows.hasHistory)
            rows.gameHistory =
                ASource.query(Select(Schema::GameHistory(), " ORDER BY startedAt, playerId, taskId"), none);
        if (rows.hasSettings)
            rows.settings = ASource.query(Select(Schema::Settings(), " ORDER BY name"), none);
        if (rows.hasSchedules)
            rows.itemSchedules =
                ASource.query(Select(Schema::ItemSchedules(), " ORDER BY playerId, taskId, item"), none);
    });
    // Sorted here, stably, for a file's rows come in the file's order.
    const SqlRows &states = rows.taskStates;
    const int player = ColumnIndex(states, "playerId");
    const int task = ColumnIndex(states, "taskId");
    const int right = ColumnIndex(states, "rightItemsCount");
    const int wrong = ColumnIndex(states, "wrongItemsCount");
    const auto order = [&](const std::vector<SqlValue> &row) {
        return std::make_tuple(row[static_cast<size_t>(player)].asInt64(), row[static_cast<size_t>(task)].asInt64(),
                               row[static_cast<size_t>(right)].asInt64() + row[static_cast<size_t>(wrong)].asInt64());
    };
    std::stable_sort(rows.taskStates.rows.begin(), rows.taskStates.rows.end(),
                     [&](const auto &a, const auto &b) { return order(a) < order(b); });
    return rows;
}

void TPlayersCopy::Write(platform::SqlConnection &ATarget, const Rows &ARows, bool AWithOwnTasks, bool AWithClasses,
                         bool AWithHistory, bool AWithSchedules, bool AWithClassTasks, bool AWithSettings)
{
    if (AWithOwnTasks) {
        WriteRows(ATarget, Schema::InsertSql(Schema::OwnCategories()), ARows.ownCategories);
        WriteRows(ATarget, Schema::InsertSql(Schema::OwnTasks()), ARows.ownTasks);
    }
    WriteRows(ATarget, Schema::InsertSql(Schema::Players()), ARows.players);
    WriteRows(ATarget, Schema::UpsertSql(Schema::TaskStates()), ARows.taskStates);
    if (!ARows.playerOptions.rows.empty())
        WriteRows(ATarget, Schema::UpsertSql(Schema::PlayerOptions()), ARows.playerOptions);
    if (ARows.hasClasses && AWithClasses) {
        WriteRows(ATarget, Schema::InsertSql(Schema::Classes()), ARows.classes);
        WriteRows(ATarget, Schema::UpsertSql(Schema::ClassMembers()), ARows.classMembers);
        if (ARows.hasClassTasks && AWithClassTasks)
            WriteRows(ATarget, Schema::UpsertSql(Schema::ClassTasks()), ARows.classTasks);
    }
    if (ARows.hasHistory && AWithHistory)
        WriteRows(ATarget, Schema::UpsertSql(Schema::GameHistory()), ARows.gameHistory);
    if (ARows.hasSchedules && AWithSchedules)
        WriteRows(ATarget, Schema::UpsertSql(Schema::ItemSchedules()), ARows.itemSchedules);
    if (ARows.hasSettings && AWithSettings)
        WriteRows(ATarget, Schema::UpsertSql(Schema::Settings()), ARows.settings);
}

void TPlayersCopy::WriteNewFile(const std::string &APath, const Rows &ARows)
{
    std::error_code ignored;
    if (std::filesystem::exists(APath, ignored))
        throw platform::DbError(APath, "файл уже есть");
    const std::string temp = APath + ".part";
    std::filesystem::remove(temp, ignored);
    try {
        platform::SqlConnection file;
        file.setDatabasePath(temp);
        file.create();
        file.writeTransaction([&] {
            file.execute(Schema::FileSql());
            file.execute("DELETE FROM tPlayers");
            Write(file, ARows, ARows.hasOwnTasks, true, true, true, true, true);
        });
        file.close();
        std::filesystem::rename(temp, APath);
    } catch (...) {
        std::filesystem::remove(temp, ignored);
        throw;
    }
}
