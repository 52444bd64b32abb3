// own
#include "playersschema.h"
#include "classes.h"
#include "playerssql.h"
#include "taskfile.h"
#include "platform/passwordhash.h"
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
    static const Table table{
        "tGameHistory",
        {"playerId", "taskId", "startedAt", "secondsPlayed", "turns", "rightAnswers", "wrongAnswers", "unanswered"},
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

const TPlayersSchema::Table &TPlayersSchema::Settings()
{
    static const Table table{"tSettings", {"name", "textValue"}, {"name"}};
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

const std::vector<TPlayersSchema::TextLimit> &TPlayersSchema::TextLimits()
{
    // Progress lists every item of a task once; an item is a question of a catalogue's or of a
    // teacher's own task.
    constexpr int64_t itemChars = TTaskFile::MaxTextChars;
    constexpr int64_t listChars = TTaskFile::MaxPairs * (itemChars + 1);
    static const std::vector<TextLimit> limits = {
        {"tplayers", "name", MaxPlayerNameChars},
        {"ttaskstates", "rightitems", listChars},
        {"ttaskstates", "wrongitems", listChars},
        {"tplayeroptions", "name", 64},
        {"tclasses", "name", TClasses::MaxNameChars},
        // 'YYYY-MM-DD HH:MM:SS.mmm'
        {"tgamehistory", "startedat", 32},
        {"titemschedules", "item", itemChars},
    };
    return limits;
}

const std::vector<std::string> &TPlayersSchema::GameLockFunctions()
{
    static const std::vector<std::string> functions = {
        "quillomar_lock_state()",
        "quillomar_unlock(text)",
        "quillomar_change_teacher_password(text, text)",
    };
    return functions;
}

const std::vector<std::string> &TPlayersSchema::GuardedTables()
{
    static const std::vector<std::string> tables = {"tplayers", "tclasses", "tclassmembers", "tclasstasks"};
    return tables;
}

std::vector<std::string> TPlayersSchema::ServerLockSql(const std::string &ACryptoSchema)
{
    // Functions run as their owner, the teacher, with a search path nobody else may create in:
    // public (the game's role may not create there) and pgcrypto's schema.
    const std::string searchPath =
        "SET search_path = public" + (ACryptoSchema.empty() ? std::string() : ", " + ACryptoSchema) + ", pg_temp";
    const std::string definer = "SECURITY DEFINER " + searchPath;
    const std::string own = std::string("'") + platform::passwordhash::BcryptPattern() + "'";
    std::vector<std::string> sql = {
        // The transactions the teacher's password let through: a transaction's id is never used
        // again, and a transaction rolled back takes its row with it.
        "CREATE TABLE IF NOT EXISTS tTeacherUnlocks (txid BIGINT PRIMARY KEY, at TIMESTAMPTZ NOT NULL DEFAULT "
        "now())",
        // The players added in a transaction: a pupil added while the lists show a class joins it.
        "CREATE TABLE IF NOT EXISTS tNewPlayers (txid BIGINT NOT NULL, playerId INTEGER NOT NULL, at TIMESTAMPTZ NOT "
        "NULL DEFAULT now(), PRIMARY KEY (txid, playerId))",
        // Wrong passwords in a row, and when the last one came: sequences, which a rollback does
        // not take back, so that a try cannot be undone.
        "CREATE SEQUENCE IF NOT EXISTS qTeacherFailures MINVALUE 0 START 0",
        "CREATE SEQUENCE IF NOT EXISTS qTeacherFailedAt MINVALUE 0 START 0",
        // 0: no password; 1: a password the server checks; 2: a text it cannot check (an older
        // program's form, or not the program's own): locked until the teacher sets it again.
        "CREATE OR REPLACE FUNCTION quillomar_lock_state() RETURNS INTEGER LANGUAGE sql STABLE " + definer
            + " AS $body$\n"
              "  SELECT CASE WHEN coalesce(s.textValue, '') = '' THEN 0 WHEN s.textValue ~ "
            + own
            + " THEN 1 ELSE 2 END\n"
              "  FROM (SELECT (SELECT textValue FROM tSettings WHERE name = 'teacherPassword') AS textValue) AS s\n"
              "$body$",
        // 0: the password is right (or none is set), and this transaction may write what the
        // lock guards; -1: wrong; -2: the stored text cannot be checked; n > 0: too many wrong
        // passwords in a row, try again in n seconds (the password is not even looked at).
        "CREATE OR REPLACE FUNCTION quillomar_unlock(password TEXT) RETURNS INTEGER LANGUAGE plpgsql VOLATILE "
            + definer
            + " AS $body$\n"
              "DECLARE\n"
              "  state INTEGER := quillomar_lock_state();\n"
              "  stored TEXT;\n"
              "  failures BIGINT;\n"
              "  waitSeconds BIGINT;\n"
              "BEGIN\n"
              "  IF state = 0 THEN RETURN 0; END IF;\n"
              "  IF state = 2 THEN RETURN -2; END IF;\n"
              "  SELECT last_value INTO failures FROM qTeacherFailures;\n"
              "  IF failures >= 5 THEN\n"
              "    waitSeconds := least(5 * power(2, least(failures - 5, 20)), 900)::BIGINT\n"
              "      - (extract(epoch FROM clock_timestamp())::BIGINT - (SELECT last_value FROM qTeacherFailedAt));\n"
              "    IF waitSeconds > 0 THEN RETURN waitSeconds; END IF;\n"
              "  END IF;\n"
              "  stored := (SELECT textValue FROM tSettings WHERE name = 'teacherPassword');\n"
              "  IF password IS NOT NULL AND octet_length(password) <= "
            + std::to_string(platform::passwordhash::MaxPasswordBytes)
            + " AND crypt(password, stored) = stored THEN\n"
              "    PERFORM setval('qTeacherFailures', 0);\n"
              "    DELETE FROM tTeacherUnlocks WHERE at < now() - interval '1 day';\n"
              "    INSERT INTO tTeacherUnlocks (txid) VALUES (txid_current()) ON CONFLICT DO NOTHING;\n"
              "    RETURN 0;\n"
              "  END IF;\n"
              "  PERFORM setval('qTeacherFailures', failures + 1);\n"
              "  PERFORM setval('qTeacherFailedAt', extract(epoch FROM clock_timestamp())::BIGINT);\n"
              "  RETURN -1;\n"
              "END\n"
              "$body$",
        // The teacher changes or removes ('') the password from the game: the old one first, as
        // quillomar_unlock answers it; a first password is set only by the owner.
        "CREATE OR REPLACE FUNCTION quillomar_change_teacher_password(password TEXT, newHash TEXT) RETURNS INTEGER "
        "LANGUAGE plpgsql VOLATILE "
            + definer
            + " AS $body$\n"
              "DECLARE\n"
              "  answer INTEGER;\n"
              "BEGIN\n"
              "  IF quillomar_lock_state() = 0 THEN RETURN -3; END IF;\n"
              "  answer := quillomar_unlock(password);\n"
              "  IF answer <> 0 THEN RETURN answer; END IF;\n"
              "  IF coalesce(newHash, '') = '' THEN\n"
              "    DELETE FROM tSettings WHERE name = 'teacherPassword';\n"
              "  ELSIF newHash ~ "
            + own
            + " THEN\n"
              "    UPDATE tSettings SET textValue = newHash WHERE name = 'teacherPassword';\n"
              "  ELSE\n"
              "    RETURN -4;\n"
              "  END IF;\n"
              "  RETURN 0;\n"
              "END\n"
              "$body$",
        "CREATE OR REPLACE FUNCTION quillomar_note_new_player() RETURNS trigger LANGUAGE plpgsql " + definer
            + " AS $body$\n"
              "BEGIN\n"
              "  DELETE FROM tNewPlayers WHERE at < now() - interval '1 day';\n"
              "  INSERT INTO tNewPlayers (txid, playerId) VALUES (txid_current(), NEW.id) ON CONFLICT DO NOTHING;\n"
              "  RETURN NULL;\n"
              "END\n"
              "$body$",
        // Every write of what the lock guards: let through for the owner (the teacher's own
        // tools), with no password set, in a transaction the password let through, and for a
        // new pupil joining a class in the transaction that adds them.
        "CREATE OR REPLACE FUNCTION quillomar_guard() RETURNS trigger LANGUAGE plpgsql " + definer
            + " AS $body$\n"
              "BEGIN\n"
              "  IF pg_has_role(session_user, current_user, 'MEMBER')\n"
              "     OR quillomar_lock_state() = 0\n"
              "     OR EXISTS (SELECT 1 FROM tTeacherUnlocks WHERE txid = txid_current()) THEN\n"
              "    IF TG_OP = 'DELETE' THEN RETURN OLD; END IF;\n"
              "    RETURN NEW;\n"
              "  END IF;\n"
              "  IF TG_TABLE_NAME = 'tclassmembers' AND TG_OP = 'INSERT' THEN\n"
              "    IF EXISTS (SELECT 1 FROM tNewPlayers WHERE txid = txid_current() AND playerId = NEW.playerId) "
              "THEN\n"
              "      RETURN NEW;\n"
              "    END IF;\n"
              "  END IF;\n"
              "  RAISE EXCEPTION USING ERRCODE = 'insufficient_privilege',\n"
              "    MESSAGE = 'это может изменить только учитель: нужен пароль учителя (' || TG_TABLE_NAME || ')';\n"
              "END\n"
              "$body$",
        "REVOKE ALL ON FUNCTION quillomar_lock_state(), quillomar_unlock(TEXT), "
        "quillomar_change_teacher_password(TEXT, TEXT), quillomar_note_new_player(), quillomar_guard() FROM PUBLIC",
        "DROP TRIGGER IF EXISTS quillomar_guard ON tPlayers",
        "CREATE TRIGGER quillomar_guard BEFORE UPDATE ON tPlayers FOR EACH ROW WHEN (OLD.name IS DISTINCT FROM "
        "NEW.name OR OLD.isDeleted IS DISTINCT FROM NEW.isDeleted) EXECUTE PROCEDURE quillomar_guard()",
        "DROP TRIGGER IF EXISTS quillomar_new_player ON tPlayers",
        "CREATE TRIGGER quillomar_new_player AFTER INSERT ON tPlayers FOR EACH ROW EXECUTE PROCEDURE "
        "quillomar_note_new_player()",
    };
    for (const char *table : {"tClasses", "tClassMembers", "tClassTasks"}) {
        sql.push_back(std::string("DROP TRIGGER IF EXISTS quillomar_guard ON ") + table);
        sql.push_back(std::string("CREATE TRIGGER quillomar_guard BEFORE INSERT OR UPDATE OR DELETE ON ") + table
                      + " FOR EACH ROW EXECUTE PROCEDURE quillomar_guard()");
    }
    // Rows already there are left as they are (NOT VALID): only new texts are measured.
    for (const TextLimit &limit : TextLimits()) {
        const std::string name = std::string("ck") + limit.table + limit.column + "length";
        sql.push_back("DO $body$ BEGIN\n"
                      "  IF NOT EXISTS (SELECT 1 FROM pg_constraint WHERE conname = '"
                      + name + "' AND conrelid = '" + limit.table + "'::regclass) THEN\n    ALTER TABLE " + limit.table
                      + " ADD CONSTRAINT " + name + " CHECK (char_length(" + limit.column
                      + ") <= " + std::to_string(limit.maxChars) + ") NOT VALID;\n  END IF;\nEND $body$");
    }
    return sql;
}
