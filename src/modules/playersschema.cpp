// own
#include "playersschema.h"
#include "playerssql.h"
// std
#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>

namespace {

bool SameName(const std::string &a, const std::string &b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

// The statements of a text, without its comments; a text's semicolons and dashes are taken as
// they are (data/players.sql has neither inside quotes).
std::vector<std::string> Statements(const std::string &ASql)
{
    std::string text;
    for (size_t at = 0; at < ASql.size();) {
        const size_t comment = ASql.find("--", at);
        text += ASql.substr(at, comment == std::string::npos ? std::string::npos : comment - at);
        if (comment == std::string::npos)
            break;
        at = ASql.find('\n', comment);
        if (at == std::string::npos)
            break;
    }
    std::vector<std::string> statements;
    size_t begin = 0;
    for (size_t end; (end = text.find(';', begin)) != std::string::npos; begin = end + 1) {
        std::string statement = text.substr(begin, end - begin);
        statement.erase(0, statement.find_first_not_of(" \t\r\n"));
        statements.push_back(statement);
    }
    return statements;
}

// The name of the table or index a CREATE statement makes, "" for any other statement.
std::string CreatedName(const std::string &AStatement)
{
    std::vector<std::string> words;
    std::string word;
    for (const char c : AStatement.substr(0, AStatement.find('(')) + " ") {
        if (!std::isspace(static_cast<unsigned char>(c))) {
            word += c;
            continue;
        }
        if (!word.empty())
            words.push_back(word);
        word.clear();
    }
    if (words.empty() || !SameName(words[0], "CREATE"))
        return {};
    for (size_t i = 1; i < words.size(); ++i) {
        if (!SameName(words[i], "TABLE") && !SameName(words[i], "INDEX"))
            continue;
        size_t name = i + 1;
        if (name + 2 < words.size() && SameName(words[name], "IF") && SameName(words[name + 1], "NOT")
            && SameName(words[name + 2], "EXISTS"))
            name += 3;
        return name < words.size() ? words[name] : std::string();
    }
    return {};
}

// AStatement with AWhat replaced once by AWith; throws when data/players.sql no longer has it.
std::string Replaced(std::string AStatement, const std::string &AWhat, const std::string &AWith)
{
    const size_t at = AStatement.find(AWhat);
    if (at == std::string::npos)
        throw std::logic_error("data/players.sql: no «" + AWhat + "» in: " + AStatement);
    return AStatement.replace(at, AWhat.size(), AWith);
}

} // namespace

const TPlayersSchema::Table &TPlayersSchema::Players()
{
    static const Table table{"tPlayers",
                             {"id", "name", "soundId", "timeId", "speedId", "levelId", "categoryId", "taskId",
                              "targetTypeId", "screenId", "themId", "player2Id", "isDeleted"},
                             {"id"}};
    return table;
}

const TPlayersSchema::Table &TPlayersSchema::TaskStates()
{
    static const Table table{"tTaskStates",
                             {"playerId", "taskId", "rightItems", "wrongItems", "rightItemsCount", "wrongItemsCount",
                              "totalItemsCount", "expositionId", "timeToSearchId", "questionCountId"},
                             {"playerId", "taskId"}};
    return table;
}

const TPlayersSchema::Table &TPlayersSchema::OwnCategories()
{
    static const Table table{"tOwnCategories", {"id", "name", "isDeleted", "orderNumber"}, {"id"}};
    return table;
}

const TPlayersSchema::Table &TPlayersSchema::OwnTasks()
{
    static const Table table{
        "tOwnTasks", {"id", "name", "categoryId", "isDeleted", "orderNumber", "questions", "answers"}, {"id"}};
    return table;
}

const TPlayersSchema::Table &TPlayersSchema::PlayerOptions()
{
    static const Table table{"tPlayerOptions", {"playerId", "name", "value"}, {"playerId", "name"}};
    return table;
}

const TPlayersSchema::Table &TPlayersSchema::Classes()
{
    static const Table table{"tClasses", {"id", "name", "isDeleted"}, {"id"}};
    return table;
}

const TPlayersSchema::Table &TPlayersSchema::ClassMembers()
{
    static const Table table{"tClassMembers", {"playerId", "classId"}, {"playerId"}};
    return table;
}

const TPlayersSchema::Table &TPlayersSchema::ClassTasks()
{
    static const Table table{
        "tClassTasks", {"classId", "taskId", "targetTypeId", "timeToSearchId", "timeId"}, {"classId"}};
    return table;
}

const TPlayersSchema::Table &TPlayersSchema::GameHistory()
{
    static const Table table{"tGameHistory",
                             {"playerId", "taskId", "startedAt", "secondsPlayed", "turns", "rightAnswers",
                              "wrongAnswers", "unanswered"},
                             {"playerId", "taskId", "startedAt"}};
    return table;
}

const TPlayersSchema::Table &TPlayersSchema::ItemSchedules()
{
    static const Table table{"tItemSchedules",
                             {"playerId", "taskId", "item", "box", "dueDay", "lastDay", "lastRightDay", "rightDays"},
                             {"playerId", "taskId", "item"}};
    return table;
}

const TPlayersSchema::Columns &TPlayersSchema::NewPlayerColumns()
{
    static const Columns columns{"name", "soundId", "timeId", "speedId", "levelId", "categoryId", "taskId"};
    return columns;
}

std::string TPlayersSchema::ColumnList(const Columns &AColumns)
{
    std::string list;
    for (const char *column : AColumns)
        list += (list.empty() ? "" : ", ") + std::string(column);
    return list;
}

TPlayersSchema::Columns TPlayersSchema::ValueColumns(const Table &ATable)
{
    Columns values;
    for (const char *column : ATable.columns) {
        const bool inKey = std::any_of(ATable.key.begin(), ATable.key.end(),
                                       [&](const char *key) { return std::strcmp(key, column) == 0; });
        if (!inKey)
            values.push_back(column);
    }
    return values;
}

std::string TPlayersSchema::InsertSql(const Table &ATable, const Columns &AColumns)
{
    const Columns &columns = AColumns.empty() ? ATable.columns : AColumns;
    std::string params;
    for (const char *column : columns)
        params += (params.empty() ? ":" : ", :") + std::string(column);
    return std::string("INSERT INTO ") + ATable.name + " (" + ColumnList(columns) + ")\nVALUES (" + params + ")";
}

std::string TPlayersSchema::UpdateSql(const Table &ATable)
{
    std::string sets;
    for (const char *column : ValueColumns(ATable))
        sets += (sets.empty() ? "" : ",\n    ") + std::string(column) + " = :" + column;
    std::string where;
    for (const char *column : ATable.key)
        where += (where.empty() ? "" : " AND ") + std::string(column) + " = :" + column;
    return std::string("UPDATE ") + ATable.name + "\nSET " + sets + "\nWHERE " + where;
}

std::string TPlayersSchema::UpsertSql(const Table &ATable)
{
    std::string sets;
    for (const char *column : ValueColumns(ATable))
        sets += (sets.empty() ? "" : ",\n  ") + std::string(column) + " = excluded." + column;
    return InsertSql(ATable) + "\nON CONFLICT (" + ColumnList(ATable.key) + ") DO UPDATE SET\n  " + sets;
}

const std::string &TPlayersSchema::FileSql()
{
    static const std::string sql = PlayersSql;
    return sql;
}

std::string TPlayersSchema::FileStatement(const std::string &AName)
{
    for (const std::string &statement : Statements(FileSql()))
        if (SameName(CreatedName(statement), AName))
            return statement;
    return {};
}

const std::vector<TPlayersSchema::ServerObject> &TPlayersSchema::ServerObjects()
{
    const auto ifMissing = [](const std::string &AName, const std::string &AKind) {
        const std::string statement = FileStatement(AName);
        if (statement.empty())
            throw std::logic_error("data/players.sql makes no " + AName);
        return Replaced(statement, AKind, AKind + " IF NOT EXISTS");
    };
    // The players' ids come from an identity, which import sets past the copied ones; the ids
    // of one's own subjects and tasks are given by the program.
    static const std::vector<ServerObject> objects = {
        {"tplayers", "таблица игроков tPlayers",
         Replaced(ifMissing("tPlayers", "CREATE TABLE"), "INTEGER PRIMARY KEY",
                  "INTEGER GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")},
        {"ttaskstates", "таблица успехов tTaskStates", ifMissing("tTaskStates", "CREATE TABLE")},
        // One progress row per player and task, however many computers save it at once.
        {"uxtaskstatesplayertask", "уникальный ключ (игрок, задание) таблицы tTaskStates",
         ifMissing("uxTaskStatesPlayerTask", "CREATE UNIQUE INDEX")},
        {"towncategories", "таблица своих предметов tOwnCategories", ifMissing("tOwnCategories", "CREATE TABLE")},
        {"towntasks", "таблица своих заданий tOwnTasks", ifMissing("tOwnTasks", "CREATE TABLE")},
        {"tplayeroptions", "таблица настроек игроков tPlayerOptions", ifMissing("tPlayerOptions", "CREATE TABLE")},
        {"uxplayeroptionsplayername", "уникальный ключ (игрок, настройка) таблицы tPlayerOptions",
         ifMissing("uxPlayerOptionsPlayerName", "CREATE UNIQUE INDEX")},
        {"tclasses", "таблица классов tClasses", ifMissing("tClasses", "CREATE TABLE")},
        {"tclassmembers", "таблица учеников классов tClassMembers", ifMissing("tClassMembers", "CREATE TABLE")},
        {"tclasstasks", "таблица заданий для классов tClassTasks", ifMissing("tClassTasks", "CREATE TABLE")},
        {"tgamehistory", "таблица истории игр tGameHistory", ifMissing("tGameHistory", "CREATE TABLE")},
        {"uxgamehistorygame", "уникальный ключ (игрок, задание, начало игры) таблицы tGameHistory",
         ifMissing("uxGameHistoryGame", "CREATE UNIQUE INDEX")},
        {"titemschedules", "таблица повторения по дням tItemSchedules", ifMissing("tItemSchedules", "CREATE TABLE")},
        {"uxitemschedulesitem", "уникальный ключ (игрок, задание, вопрос) таблицы tItemSchedules",
         ifMissing("uxItemSchedulesItem", "CREATE UNIQUE INDEX")},
        {"tsettings", "таблица общих настроек tSettings (пароль учителя)", ifMissing("tSettings", "CREATE TABLE")},
    };
    return objects;
}
