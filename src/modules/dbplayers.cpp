// own
#include "dbplayers.h"
#include "dboptions.h"
#include "playerscopy.h"
#include "playersschema.h"
#include "platform/appdir.h"
#include "platform/dberror.h"
#include "platform/text.h"
// std
#include <algorithm>
#include <cctype>

TPlayersDataModule *PlayersDataModule = nullptr;

namespace {

const char *const ScoreSql = "SELECT * FROM\n"
                             "(\n"
                             "SELECT -1 as taskId,\n"
                             "CAST( p.name as VARCHAR) as shortName,\n"
                             " ((1000 * ts.rightItemsCount / ts.totalItemsCount)) as score,\n"
                             " p.isDeleted\n"
                             "FROM tPlayers as p\n"
                             "INNER JOIN (\n"
                             "  SELECT playerId,\n"
                             "    SUM(rightItemsCount) as rightItemsCount,\n"
                             "\tSUM(totalItemsCount) as totalItemsCount\n"
                             "  FROM tTaskStates\n"
                             "  GROUP BY playerId\n"
                             ")as ts ON p.id=ts.playerId\n"
                             "UNION\n"
                             "SELECT ts.taskId,\n"
                             "CAST( p.name as VARCHAR) as shortName,\n"
                             " (1000 * ts.rightItemsCount / ts.totalItemsCount) as score,\n"
                             " p.isDeleted\n"
                             "FROM tPlayers as p\n"
                             "INNER JOIN tTaskStates as ts ON p.id=ts.playerId\n"
                             "WHERE isDeleted = 0\n"
                             ")\n"
                             " WHERE taskId=:id\n"
                             "ORDER BY score DESC;";

// True when a unique index on exactly (playerId, taskId) exists: the upsert needs it.
const char *const TaskStateKeySql =
    "SELECT count(*) AS n FROM pragma_index_list('tTaskStates') AS il\n"
    "WHERE il.\"unique\" = 1 AND il.partial = 0\n"
    "  AND (SELECT group_concat(c, ',') FROM\n"
    "       (SELECT lower(ii.name) AS c FROM pragma_index_info(il.name) AS ii ORDER BY c)) = 'playerid,taskid'";

// Files made before the key existed may hold several rows of one player and task: the row
// with the most answered items stays.
const char *const AddTaskStateKeySql =
    "DELETE FROM tTaskStates WHERE rowid NOT IN (\n"
    "  SELECT (SELECT t2.rowid FROM tTaskStates AS t2\n"
    "          WHERE t2.playerId IS t1.playerId AND t2.taskId IS t1.taskId\n"
    "          ORDER BY coalesce(t2.rightItemsCount, 0) + coalesce(t2.wrongItemsCount, 0) DESC, t2.rowid DESC\n"
    "          LIMIT 1)\n"
    "  FROM tTaskStates AS t1 GROUP BY t1.playerId, t1.taskId);\n"
    "CREATE UNIQUE INDEX uxTaskStatesPlayerTask ON tTaskStates (playerId, taskId);";

} // namespace

namespace {

// The progress row's insert on a file without the key (one seat at a time), and elsewhere the
// upsert: two computers saving the same player's first turn at once keep one row.
std::string TaskStateInsertSql()
{
    return TPlayersSchema::InsertSql(TPlayersSchema::TaskStates());
}
std::string TaskStateUpsertSql()
{
    return TPlayersSchema::UpsertSql(TPlayersSchema::TaskStates());
}

} // namespace

// For files made before them: the tables as data/players.sql makes them.
const std::string TPlayersDataModule::OwnTablesSql =
    TPlayersSchema::FileStatement("tOwnCategories") + ";\n" + TPlayersSchema::FileStatement("tOwnTasks") + ";";

// The records by subject: the records by task with the overall score divided by the number of
// tasks, which the records window fills in before the first run.
const std::string TPlayersDataModule::ScoreCategoriesSql = [] {
    std::string sql = ScoreSql;
    const std::string line = " ((1000 * ts.rightItemsCount / ts.totalItemsCount)) as score,";
    sql.replace(sql.find(line), line.size(),
                " ((1000 * ts.rightItemsCount / ts.totalItemsCount) / {tasksCount}) as score,");
    return sql;
}();

std::string TPlayersDataModule::FillTasksCount(std::string ASql, int32_t ATasksCount)
{
    static const std::string placeholder = "{tasksCount}";
    const size_t at = ASql.find(placeholder);
    if (at != std::string::npos)
        ASql.replace(at, placeholder.size(), std::to_string(ATasksCount));
    return ASql;
}

TPlayersDataModule::TPlayersDataModule()
    : qryPlayers(conPlayers, "qryPlayers")
    , qryPlayers2(conPlayers, "qryPlayers2")
    , qryPlayerSearch(conPlayers, "qryPlayerSearch")
    , qryScoreCategories(conPlayers, "qryScoreCategories")
    , qryTaskStates(conPlayers, "qryTaskStates")
    , qryScore(conPlayers, "qryScore")
    , qryOwnCategories(conPlayers, "qryOwnCategories")
    , qryOwnTasks(conPlayers, "qryOwnTasks")
    , qryOwnScoreTasks(conPlayers, "qryOwnScoreTasks")
{
    SetPlayersSql();
    qryPlayers.setInsertSql(TPlayersSchema::InsertSql(TPlayersSchema::Players(), TPlayersSchema::NewPlayerColumns()));
    qryPlayers.setUpdateSql(TPlayersSchema::UpdateSql(TPlayersSchema::Players()));

    qryPlayerSearch.setSql("SELECT *,\n"
                           "CAST( name as VARCHAR) as shortName\n"
                           "FROM tPlayers\n"
                           "WHERE isDeleted=0");

    qryTaskStates.setSql("SELECT *\n"
                         "FROM tTaskStates\n"
                         "WHERE playerId = :playerId AND taskId = :taskId");
    qryTaskStates.setUpdateSql(TPlayersSchema::UpdateSql(TPlayersSchema::TaskStates()));
    qryTaskStates.setInsertSql(TaskStateUpsertSql());

    qryScore.setSql(ScoreSql);
    qryScoreCategories.setSql(ScoreCategoriesSql);

    // A subject of one's own is listed while it shows a task; an empty one would offer a game
    // without items.
    qryOwnCategories.setSql("SELECT c.*,\n"
                            "CAST( c.name as VARCHAR) as shortName\n"
                            "FROM tOwnCategories c\n"
                            "WHERE c.isDeleted=0 AND EXISTS (\n"
                            "  SELECT 1 FROM tOwnTasks t WHERE t.categoryId=c.id AND t.isDeleted=0)\n"
                            "ORDER BY c.orderNumber, c.id");
    qryOwnTasks.setSql("SELECT *,\n"
                       "CAST( name as VARCHAR) as shortName\n"
                       "FROM tOwnTasks\n"
                       "WHERE categoryId=:id AND isDeleted=0\n"
                       "ORDER BY orderNumber, id");
    qryOwnScoreTasks.setSql("SELECT id,\n"
                            "CAST (name as VARCHAR) as shortName,\n"
                            "isDeleted, orderNumber, categoryId\n"
                            "FROM tOwnTasks\n"
                            "WHERE isDeleted=0\n"
                            "ORDER BY categoryId, orderNumber, id");
}

void TPlayersDataModule::SetPlayersSql()
{
    // Without classes the lists stay as they were, so that a file that cannot be given the
    // tables still lists its players.
    const std::string inClass = FHasClasses ? "  AND (:classId = 0 OR id IN (\n"
                                              "    SELECT playerId FROM tClassMembers WHERE classId = :classId))\n"
                                            : "";
    qryPlayers.setSql("SELECT *,\n"
                      "CAST( name as VARCHAR) as shortName\n"
                      "FROM tPlayers\n"
                      "WHERE isDeleted = 0\n"
                      + inClass + "order by Id");
    qryPlayers2.setSql("SELECT -1 as Id ,\n"
                       "-1 as TaskId,\n"
                       "'Всего один игрок' as shortName\n"
                       "UNION\n"
                       "SELECT Id,\n"
                       "       TaskId,\n"
                       "CAST( name as VARCHAR) as shortName\n"
                       "FROM tPlayers\n"
                       "WHERE isDeleted = 0\n"
                       "  AND Id <> coalesce(:firstPlayerId, 0)\n"
                       + inClass + "order by Id");
    for (platform::Dataset *list : {&qryPlayers, &qryPlayers2})
        list->setParam("classId", FShownClass);
}

const std::vector<TPlayersDataModule::GameRight> &TPlayersDataModule::GameRights()
{
    // The columns of the statements above: qryPlayers' insert and update, qryTaskStates' upsert
    // and update. The teacher's own tasks are only read: the teacher's tool writes them.
    using Schema = TPlayersSchema;
    static const std::vector<GameRight> rights = {
        {"tplayers", "SELECT", ""},
        {"tplayers", "INSERT", Schema::ColumnList(Schema::NewPlayerColumns())},
        {"tplayers", "UPDATE", Schema::ColumnList(Schema::ValueColumns(Schema::Players()))},
        {"ttaskstates", "SELECT", ""},
        {"ttaskstates", "INSERT", Schema::ColumnList(Schema::TaskStates().columns)},
        {"ttaskstates", "UPDATE", Schema::ColumnList(Schema::ValueColumns(Schema::TaskStates()))},
        {"tplayeroptions", "SELECT", ""},
        {"tplayeroptions", "INSERT", Schema::ColumnList(Schema::PlayerOptions().columns)},
        {"tplayeroptions", "UPDATE", Schema::ColumnList(Schema::ValueColumns(Schema::PlayerOptions()))},
        {"towncategories", "SELECT", ""},
        {"towntasks", "SELECT", ""},
        // The classes are kept from the game's own window «Классы»; a pupil leaves a class by a
        // row without one, so that nothing is ever deleted.
        {"tclasses", "SELECT", ""},
        {"tclasses", "INSERT", Schema::ColumnList(Schema::Classes().columns)},
        {"tclasses", "UPDATE", Schema::ColumnList(Schema::ValueColumns(Schema::Classes()))},
        {"tclassmembers", "SELECT", ""},
        {"tclassmembers", "INSERT", Schema::ColumnList(Schema::ClassMembers().columns)},
        {"tclassmembers", "UPDATE", Schema::ColumnList(Schema::ValueColumns(Schema::ClassMembers()))},
        // The teacher's task for a class, set from the window «Классы»; taken back by a row
        // without a task.
        {"tclasstasks", "SELECT", ""},
        {"tclasstasks", "INSERT", Schema::ColumnList(Schema::ClassTasks().columns)},
        {"tclasstasks", "UPDATE", Schema::ColumnList(Schema::ValueColumns(Schema::ClassTasks()))},
        // The history row's upsert.
        {"tgamehistory", "SELECT", ""},
        {"tgamehistory", "INSERT", Schema::ColumnList(Schema::GameHistory().columns)},
        {"tgamehistory", "UPDATE", Schema::ColumnList(Schema::ValueColumns(Schema::GameHistory()))},
        // The items' review days, written with each turn.
        {"titemschedules", "SELECT", ""},
        {"titemschedules", "INSERT", Schema::ColumnList(Schema::ItemSchedules().columns)},
        {"titemschedules", "UPDATE", Schema::ColumnList(Schema::ValueColumns(Schema::ItemSchedules()))},
        // The teacher's password is the server's to check: the game asks it through the lock's
        // functions (TPlayersSchema::GameLockFunctions) and never reads or writes it.
    };
    return rights;
}

namespace {

std::string QuotedName(const std::string &AName)
{
    std::string quoted = "\"";
    for (const char c : AName) {
        quoted += c;
        if (c == '"')
            quoted += c;
    }
    return quoted + "\"";
}

// The column names of a GameRight, as the server keeps them (lower case).
std::vector<std::string> RightColumns(const std::string &AColumns)
{
    std::vector<std::string> columns;
    std::string column;
    for (size_t i = 0; i <= AColumns.size(); ++i) {
        if (i == AColumns.size() || AColumns[i] == ',') {
            if (!column.empty())
                columns.push_back(column);
            column.clear();
        } else if (AColumns[i] != ' ') {
            column += static_cast<char>(std::tolower(static_cast<unsigned char>(AColumns[i])));
        }
    }
    return columns;
}

} // namespace

std::vector<std::string> TPlayersDataModule::GameRoleSql(const std::string &ARole, const std::string &ADatabase,
                                                         const std::string &APlayersSequence)
{
    const std::string role = QuotedName(ARole);
    const std::string database = QuotedName(ADatabase);
    std::vector<std::string> sql = {
        "REVOKE ALL ON DATABASE " + database + " FROM PUBLIC",
        "REVOKE ALL ON DATABASE " + database + " FROM " + role,
        "GRANT CONNECT ON DATABASE " + database + " TO " + role,
        // PostgreSQL before 15 lets everyone create in the schema public.
        "REVOKE CREATE ON SCHEMA public FROM PUBLIC",
        "REVOKE ALL ON SCHEMA public FROM " + role,
        "GRANT USAGE ON SCHEMA public TO " + role,
        // Also what an earlier grant gave on the game's tables and on tables of the teacher's own.
        "REVOKE ALL ON ALL TABLES IN SCHEMA public FROM " + role,
        "REVOKE ALL ON ALL SEQUENCES IN SCHEMA public FROM " + role,
    };
    for (const GameRight &right : GameRights()) {
        const std::string columns = right.columns.empty() ? std::string() : " (" + right.columns + ")";
        sql.push_back(std::string("GRANT ") + right.privilege + columns + " ON " + right.table + " TO " + role);
    }
    if (!APlayersSequence.empty())
        sql.push_back("GRANT USAGE ON SEQUENCE " + APlayersSequence + " TO " + role);
    sql.push_back("REVOKE ALL ON ALL FUNCTIONS IN SCHEMA public FROM " + role);
    // The teacher's lock, where the server has it (server init builds it first).
    for (const std::string &function : TPlayersSchema::GameLockFunctions())
        sql.push_back("DO $grant$ BEGIN IF to_regprocedure('" + function + "') IS NOT NULL THEN GRANT EXECUTE ON "
                      + "FUNCTION " + function + " TO " + role + "; END IF; END $grant$");
    return sql;
}

void TPlayersDataModule::BuildServerLock(platform::SqlConnection &AServer)
{
    const auto none = [](const std::string &) { return platform::SqlValue(); };
    const std::string find = "SELECT n.nspname FROM pg_extension AS e JOIN pg_namespace AS n ON n.oid = "
                             "e.extnamespace WHERE e.extname = 'pgcrypto'";
    platform::SqlRows schema = AServer.query(find, none);
    if (schema.rows.empty()) {
        try {
            AServer.execute("CREATE EXTENSION IF NOT EXISTS pgcrypto");
        } catch (const platform::DbError &error) {
            throw platform::DbError(AServer.databasePath(), platform::ServerFault::Other,
                                    std::string("сервер не дал подключить расширение pgcrypto, которым он сам "
                                                "проверяет пароль учителя (")
                                        + error.engineMessage()
                                        + "). Установите пакет postgresql-contrib и выполните от имени "
                                          "суперпользователя в этой базе данных: CREATE EXTENSION pgcrypto;");
        }
        schema = AServer.query(find, none);
    }
    const std::string where = schema.rows.at(0).at(0).asString();
    for (const std::string &sql : TPlayersSchema::ServerLockSql(where == "public" ? std::string() : QuotedName(where)))
        AServer.execute(sql);
}

void TPlayersDataModule::CheckServerTables()
{
    platform::Dataset check(conPlayers, "qryServerTables");
    check.setSql("SELECT to_regclass('tplayers') IS NOT NULL AS hasPlayers,\n"
                 "       to_regclass('ttaskstates') IS NOT NULL AS hasTaskStates,\n"
                 "       (SELECT count(*) FROM pg_index AS i\n"
                 "         WHERE i.indrelid = to_regclass('ttaskstates') AND i.indisunique AND i.indpred IS NULL\n"
                 "           AND (SELECT array_agg(lower(a.attname) ORDER BY lower(a.attname)) FROM pg_attribute AS a\n"
                 "                 WHERE a.attrelid = i.indrelid AND a.attnum = ANY (i.indkey))\n"
                 "               = ARRAY['playerid', 'taskid']) AS hasKey");
    check.open();
    std::string missing;
    if (!check.asInteger("hasPlayers"))
        missing += "нет таблицы tPlayers; ";
    if (!check.asInteger("hasTaskStates"))
        missing += "нет таблицы tTaskStates; ";
    else if (!check.asInteger("hasKey"))
        missing += "у таблицы tTaskStates нет уникального ключа (playerId, taskId); ";
    if (!missing.empty())
        throw platform::DbError(conPlayers.databasePath(), platform::ServerFault::MissingTables,
                                missing.substr(0, missing.size() - 2));

    // The rights the game's statements need, on the columns they write: a role given no more
    // than these plays.
    std::string canWrite = "SELECT coalesce(has_sequence_privilege(pg_get_serial_sequence('tplayers', 'id'), 'USAGE'), "
                           "true)";
    for (const GameRight &right : GameRights()) {
        const std::string table = right.table;
        if (table != "tplayers" && table != "ttaskstates")
            continue;
        const std::vector<std::string> columns = RightColumns(right.columns);
        if (columns.empty())
            canWrite += "\n   AND has_table_privilege('" + table + "', '" + right.privilege + "')";
        for (const std::string &column : columns)
            canWrite += "\n   AND has_column_privilege('" + table + "', '" + column + "', '" + right.privilege + "')";
    }
    check.setSql(canWrite
                 + "\n   AS canWrite,\n"
                   "   current_setting('transaction_read_only') = 'on' AS readOnly,\n"
                   "   current_user AS who");
    check.open();
    if (!check.asInteger("canWrite") || check.asInteger("readOnly"))
        throw platform::DbError(conPlayers.databasePath(), platform::ServerFault::NoWriteRights,
                                check.asInteger("readOnly") ? "сервер принимает только чтение"
                                                            : "пользователь " + check.asString("who")
                                        + " не может добавлять и изменять строки tPlayers и tTaskStates");
}

void TPlayersDataModule::ConnectToServer(const std::string &AUri)
{
    conPlayers.close();
    if (AUri.empty())
        throw platform::DbError(ServerUrlSetting, platform::ServerFault::Other,
                                "в options.db не задан адрес сервера базы данных игроков ("
                                    + std::string(ServerUrlSetting) + "); выберите сервер в окне «Сеть»");
    conPlayers.setServerUri(AUri);
    conPlayers.open();
    try {
        CheckServerTables();
    } catch (...) {
        conPlayers.close();
        throw;
    }
    FHasTaskStateKey = true;
    // A server made before the teacher's own tasks gets their tables where its role may.
    FHasOwnTasks = EnsureOwnTables();
    FHasPlayerOptions = EnsurePlayerOptions();
    EnsureClassesAndHistory();
    qryTaskStates.setInsertSql(TaskStateUpsertSql());
    qryPlayers.open();
    qryTaskStates.open();
    qryPlayers2.open();
    ShowClass(dtmOptions ? dtmOptions->GetIntSetting(ClassSetting) : 0);
}

TPlayersDbKind TPlayersDataModule::StoredKind()
{
    if (!dtmOptions)
        return TPlayersDbKind::Local;
    switch (const int32_t stored = dtmOptions->GetIntSetting(KindSetting)) {
    case static_cast<int32_t>(TPlayersDbKind::SharedFolder):
    case static_cast<int32_t>(TPlayersDbKind::Server):
        return static_cast<TPlayersDbKind>(stored);
    default:
        return TPlayersDbKind::Local;
    }
}

void TPlayersDataModule::StoreKind(TPlayersDbKind AKind, const std::string &AServerUri)
{
    dtmOptions->SaveIntSetting(KindSetting, static_cast<int32_t>(AKind));
    if (AKind == TPlayersDbKind::Server)
        dtmOptions->SaveStringSetting(ServerUrlSetting, AServerUri);
}

void TPlayersDataModule::Connect()
{
    if (StoredKind() == TPlayersDbKind::Server) {
        ConnectToServer(dtmOptions->GetStringSetting(ServerUrlSetting));
        return;
    }
    conPlayers.close();
    conPlayers.setDatabasePath(platform::PlayersDbPath());
    conPlayers.open();
    FHasTaskStateKey = EnsureTaskStateKey();
    FHasOwnTasks = EnsureOwnTables();
    FHasPlayerOptions = EnsurePlayerOptions();
    EnsureClassesAndHistory();
    // Without the key the row is found first and updated or inserted, one seat at a time.
    qryTaskStates.setInsertSql(FHasTaskStateKey ? TaskStateUpsertSql() : TaskStateInsertSql());
    qryPlayers.open();
    qryTaskStates.open();
    qryPlayers2.open();
    ShowClass(dtmOptions ? dtmOptions->GetIntSetting(ClassSetting) : 0);
}

void TPlayersDataModule::SelectCurrentPlayer()
{
    qryPlayers.selectById(dtmOptions->GetIntSetting("CurrentPlayerId"));
}

void TPlayersDataModule::SaveCurrentPlayer()
{
    dtmOptions->SaveIntSetting("CurrentPlayerId", qryPlayers.asInteger("id"));
}

namespace {

// The name without the blanks around it.
std::string Trimmed(const std::string &AName)
{
    const size_t begin = AName.find_first_not_of(" \t\r\n");
    return begin == std::string::npos ? std::string()
                                      : AName.substr(begin, AName.find_last_not_of(" \t\r\n") + 1 - begin);
}

} // namespace

std::string TPlayersDataModule::NewPlayerRefusal(const std::string &AName)
{
    return RenameRefusal(0, AName);
}

std::string TPlayersDataModule::NameRefusal(const std::string &AName)
{
    const std::string name = Trimmed(AName);
    if (name.empty())
        return EmptyNameRefusal;
    int64_t letters = 0;
    for (const char c : name)
        letters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (letters > MaxNameLength)
        return TooLongNameRefusal;
    const bool control = std::any_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
    if (control)
        return "Имя игрока должно быть в одну строку, без табуляций и служебных знаков";
    return {};
}

std::string TPlayersDataModule::MixedLettersNote(const std::string &AName)
{
    const platform::MixedLetters mixed = platform::FindMixedLetters(AName);
    if (mixed.empty())
        return {};
    const bool one = platform::Excerpt(mixed.letters, 1) == mixed.letters;
    std::string note = "в слове «" + platform::Excerpt(mixed.word, 40) + "» ";
    note += mixed.latin ? (one ? "латинская буква" : "латинские буквы") : (one ? "русская буква" : "русские буквы");
    note += " «" + platform::Excerpt(mixed.letters, 10) + "» среди ";
    return note + (mixed.latin ? "русских" : "латинских");
}

std::string TPlayersDataModule::SameNameRefusal(const std::string &AName, const std::string &AListed)
{
    if (platform::NameKey(AName) == platform::NameKey(AListed))
        return TakenNameRefusal;
    const std::string own = MixedLettersNote(AName);
    return "Игрок с похожим именем уже существует: «" + platform::Excerpt(AListed, 40) + "» ("
        + (own.empty() ? MixedLettersNote(AListed) : own) + ")";
}

std::string TPlayersDataModule::RenameRefusal(int32_t APlayerId, const std::string &AName)
{
    if (std::string refusal = NameRefusal(AName); !refusal.empty())
        return refusal;
    const std::unordered_map<std::string, std::string> listed = ListedNames(APlayerId);
    const auto same = listed.find(platform::LookAlikeKey(AName));
    return same == listed.end() ? std::string() : SameNameRefusal(Trimmed(AName), same->second);
}

std::string TPlayersDataModule::RenamePlayer(int32_t APlayerId, const std::string &AName)
{
    std::string refusal;
    // Inside the write no other computer adds or renames a player: the name checked stays free.
    conPlayers.writeTransaction([&] {
        const platform::SqlRows listed =
            conPlayers.query("SELECT count(*) FROM tPlayers WHERE id = :id AND isDeleted = 0",
                             [&](const std::string &) { return platform::SqlValue(APlayerId); });
        if (listed.rows.at(0).at(0).asInteger() == 0) {
            refusal = "Этого игрока больше нет: его удалили";
            return;
        }
        refusal = RenameRefusal(APlayerId, AName);
        if (!refusal.empty())
            return;
        conPlayers.write("UPDATE tPlayers SET name = :name WHERE id = :id", [&](const std::string &param) {
            return param == "id" ? platform::SqlValue(APlayerId) : platform::SqlValue(Trimmed(AName));
        });
    });
    return refusal;
}

bool TPlayersDataModule::CheckIfPlayerExists(const std::string &AName, int32_t AExceptId)
{
    return ListedNames(AExceptId).count(platform::LookAlikeKey(AName)) > 0;
}

std::unordered_map<std::string, std::string> TPlayersDataModule::ListedNames(int32_t AExceptId)
{
    const platform::SqlRows rows = conPlayers.query(
        "SELECT id, CAST( name as VARCHAR) as shortName FROM tPlayers WHERE isDeleted = 0 AND id <> :id ORDER BY id",
        [&](const std::string &) { return platform::SqlValue(AExceptId); });
    std::unordered_map<std::string, std::string> names;
    names.reserve(rows.rows.size());
    for (const auto &row : rows.rows)
        names.emplace(platform::LookAlikeKey(row[1].asString()), row[1].asString());
    return names;
}

void TPlayersDataModule::AddNewPlayer(const std::string &AName)
{
    qryPlayers.append();
    qryPlayers.setField("name", AName);
    qryPlayers.setField("soundId", 0);
    qryPlayers.setField("isDeleted", 0);
    conPlayers.writeTransaction([&] {
        qryPlayers.post();
        const int32_t id = NewestPlayerId(AName);
        if (FShownClass != 0)
            PutIntoClass(id, FShownClass);
        WriteNewPlayerOptions(id);
    });

    qryPlayers.refresh();
    qryPlayers.first();
    while (!qryPlayers.eof() && qryPlayers.asString("shortName") != AName)
        qryPlayers.next();
}

int32_t TPlayersDataModule::NewestPlayerId(const std::string &AName)
{
    if (!conPlayers.inTransaction())
        conPlayers.fail("номер нового игрока читается только внутри записи");
    // Inside the write that added the player no other program adds one: the newest player of
    // that name is this one.
    const platform::SqlRows rows =
        conPlayers.query("SELECT max(id) AS id FROM tPlayers WHERE name = :name AND isDeleted = 0",
                         [&](const std::string &) { return platform::SqlValue(AName); });
    return rows.rows.empty() ? 0 : rows.rows[0][0].asInteger();
}

void TPlayersDataModule::PutIntoClass(int32_t APlayerId, int32_t AClassId)
{
    conPlayers.write(TPlayersSchema::UpsertSql(TPlayersSchema::ClassMembers()), [&](const std::string &name) {
        if (name == "playerId")
            return platform::SqlValue(APlayerId);
        return AClassId > 0 ? platform::SqlValue(AClassId) : platform::SqlValue();
    });
}

int32_t TPlayersDataModule::InsertPlayer(const std::string &AName, int32_t AClassId)
{
    return InsertPlayers({AName}, AClassId).at(0);
}

std::vector<int32_t> TPlayersDataModule::InsertPlayers(const std::vector<std::string> &ANames, int32_t AClassId,
                                                       const std::function<void(size_t, size_t)> &AStep)
{
    // Every StepPlayers players the caller may show how far it is and stop.
    constexpr size_t StepPlayers = 64;
    const size_t total = ANames.size() * 2;
    std::vector<int32_t> ids;
    conPlayers.writeTransaction([&] {
        // Inside the write no other program adds a player: the ids after the largest one are
        // these players', in order. Finding each by its name would read every player each time.
        const platform::SqlRows last = conPlayers.query("SELECT coalesce(max(id), 0) FROM tPlayers",
                                                        [](const std::string &) { return platform::SqlValue(); });
        const int32_t before = last.rows.at(0).at(0).asInteger();
        const std::string insert =
            TPlayersSchema::InsertSql(TPlayersSchema::Players(), TPlayersSchema::NewPlayerColumns());
        for (size_t i = 0; i < ANames.size(); ++i) {
            conPlayers.write(insert, [&](const std::string &name) {
                if (name == "name")
                    return platform::SqlValue(ANames[i]);
                if (name == "soundId")
                    return platform::SqlValue(0);
                return platform::SqlValue();
            });
            if (AStep && (i + 1) % StepPlayers == 0)
                AStep(i + 1, total);
        }
        const platform::SqlRows added =
            conPlayers.query("SELECT id FROM tPlayers WHERE id > :id ORDER BY id",
                             [&](const std::string &) { return platform::SqlValue(before); });
        if (added.rows.size() != ANames.size())
            conPlayers.fail("новых игроков " + std::to_string(added.rows.size()) + ", а добавлялось "
                            + std::to_string(ANames.size()) + ": другая программа добавила игроков в ту же запись");
        for (size_t i = 0; i < added.rows.size(); ++i) {
            ids.push_back(added.rows[i].at(0).asInteger());
            if (AClassId > 0)
                PutIntoClass(ids.back(), AClassId);
            WriteNewPlayerOptions(ids.back());
            if (AStep && ((i + 1) % StepPlayers == 0 || i + 1 == added.rows.size()))
                AStep(ANames.size() + i + 1, total);
        }
    });
    return ids;
}

void TPlayersDataModule::WriteNewPlayerOptions(int32_t APlayerId)
{
    if (!FHasPlayerOptions || APlayerId <= 0)
        return;
    SetPlayerOption(APlayerId, SpacedOption, NewPlayerSpaced);
}

void TPlayersDataModule::ShowClass(int32_t AClassId)
{
    if (!FHasClasses)
        AClassId = 0;
    if (AClassId > 0) {
        const platform::SqlRows rows =
            conPlayers.query("SELECT count(*) FROM tClasses WHERE id = :id AND isDeleted = 0",
                             [&](const std::string &) { return platform::SqlValue(AClassId); });
        if (rows.rows.empty() || rows.rows[0][0].asInteger() == 0)
            AClassId = 0;
    }
    FShownClass = AClassId;
    const int32_t first = qryPlayers.isOpen() ? qryPlayers.asInteger("id") : 0;
    const int32_t second = qryPlayers2.isOpen() ? qryPlayers2.asInteger("Id") : -1;
    for (platform::Dataset *list : {&qryPlayers, &qryPlayers2})
        list->setParam("classId", AClassId);
    if (!qryPlayers.isOpen())
        return;
    qryPlayers.selectById(first);
    if (qryPlayers.eof())
        qryPlayers.first();
    qryPlayers2.selectById(second);
    if (qryPlayers2.eof())
        qryPlayers2.first();
}

void TPlayersDataModule::WriteGameRecord(const GameRecord &ARecord)
{
    if (!FHasHistory)
        return;
    conPlayers.write(TPlayersSchema::UpsertSql(TPlayersSchema::GameHistory()), [&](const std::string &name) {
        const std::pair<const char *, platform::SqlValue> values[] = {
            {"playerId", ARecord.playerId},   {"taskId", ARecord.taskId},
            {"startedAt", ARecord.startedAt}, {"secondsPlayed", ARecord.secondsPlayed},
            {"turns", ARecord.turns},         {"rightAnswers", ARecord.right},
            {"wrongAnswers", ARecord.wrong},  {"unanswered", ARecord.unanswered},
        };
        for (const auto &[column, value] : values)
            if (name == column)
                return value;
        return platform::SqlValue();
    });
}

void TPlayersDataModule::RemoveCurrentPlayer()
{
    // Committed at once (post commits): a removal must survive the program stopping.
    qryPlayers.edit();
    qryPlayers.setField("isDeleted", 1);
    qryPlayers.post();
    qryPlayers.refresh();
}

bool TPlayersDataModule::SelectTaskState(int32_t APlayerId, int32_t ATaskId)
{
    qryTaskStates.setParam("playerId", APlayerId);
    qryTaskStates.setParam("taskId", ATaskId);
    qryTaskStates.refresh();
    return !qryTaskStates.isEmpty();
}

void TPlayersDataModule::LockTaskState(int32_t APlayerId, int32_t ATaskId)
{
    if (!conPlayers.inTransaction())
        conPlayers.fail("прогресс игрока блокируется только внутри записи");
    conPlayers.lockPair(APlayerId, ATaskId);
}

bool TPlayersDataModule::IsOnePlayerOnly()
{
    return qryPlayers2.asInteger("Id") == -1;
}

namespace {

// Re-reads a players list and stays on its player. While the players' server does not answer,
// the list keeps the rows last read: the game pauses on its own when a turn cannot be saved,
// and a name on the board is no reason to stop it. A connection given up is made again by the
// next save, not for a name: a server that does not answer would hold the window each time.
void ReReadPlayers(platform::Dataset &AList)
{
    if (!AList.connection().isConnected())
        return;
    try {
        AList.selectById(AList.asInteger("id"));
    } catch (const platform::DbError &error) {
        if (!error.isConnectionFault())
            throw;
    }
}

} // namespace

std::string TPlayersDataModule::GetFirstPlayerName()
{
    ReReadPlayers(qryPlayers);
    return qryPlayers.asString("shortName");
}

std::string TPlayersDataModule::GetSecondPlayerName()
{
    ReReadPlayers(qryPlayers2);
    return qryPlayers2.asString("shortName");
}

bool TPlayersDataModule::EnsureTaskStateKey()
{
    platform::Dataset check(conPlayers, "qryTaskStateKey");
    check.setSql(TaskStateKeySql);
    check.open();
    if (check.asInteger("n") > 0)
        return true;
    check.close();
    try {
        conPlayers.writeTransaction([&] { conPlayers.execute(AddTaskStateKeySql); });
        return true;
    } catch (const platform::DbError &) {
        // A read-only share or a file locked by another program: the file stays as it is.
        return false;
    }
}

bool TPlayersDataModule::EnsureOwnTables()
{
    const auto present = [this] { return TPlayersCopy::HasOwnTables(conPlayers); };
    if (present())
        return true;
    try {
        conPlayers.writeTransaction([&] { conPlayers.execute(OwnTablesSql); });
        return true;
    } catch (const platform::DbError &) {
        // Another computer sharing the file may have made them a moment ago; else a read-only
        // share or a file locked by another program: no tasks of one's own there.
        return present();
    }
}

bool TPlayersDataModule::EnsureTables(const std::string &AProbe, const std::vector<std::string> &ANames)
{
    const auto present = [&] {
        try {
            conPlayers.query(AProbe, [](const std::string &) { return platform::SqlValue(); });
            return true;
        } catch (const platform::DbError &) {
            return false;
        }
    };
    if (present())
        return true;
    std::string sql;
    for (const std::string &name : ANames)
        sql += TPlayersSchema::FileStatement(name) + ";\n";
    try {
        conPlayers.writeTransaction([&] { conPlayers.execute(sql); });
        return true;
    } catch (const platform::DbError &) {
        // Made by another computer a moment ago; else a read-only share, a locked file or a
        // server role that may not make tables: no classes or history there.
        return present();
    }
}

bool TPlayersDataModule::EnsurePlayerOptions()
{
    return EnsureTables("SELECT playerId, name, value FROM tPlayerOptions WHERE 1=0",
                        {"tPlayerOptions", "uxPlayerOptionsPlayerName"});
}

int32_t TPlayersDataModule::PlayerOption(int32_t APlayerId, const std::string &AName, int32_t ADefault)
{
    if (!FHasPlayerOptions)
        return ADefault;
    const platform::SqlRows rows = conPlayers.query(
        "SELECT value FROM tPlayerOptions WHERE playerId = :playerId AND name = :name", [&](const std::string &param) {
            return param == "playerId" ? platform::SqlValue(APlayerId) : platform::SqlValue(AName);
        });
    if (rows.rows.empty() || rows.rows.front().front().isNull())
        return ADefault;
    return rows.rows.front().front().asInteger();
}

void TPlayersDataModule::SetPlayerOption(int32_t APlayerId, const std::string &AName, int32_t AValue)
{
    if (!FHasPlayerOptions)
        return;
    conPlayers.writeTransaction([&] {
        conPlayers.write(TPlayersSchema::UpsertSql(TPlayersSchema::PlayerOptions()), [&](const std::string &param) {
            if (param == "playerId")
                return platform::SqlValue(APlayerId);
            if (param == "name")
                return platform::SqlValue(AName);
            return platform::SqlValue(AValue);
        });
    });
}

void TPlayersDataModule::EnsureClassesAndHistory()
{
    FHasClasses = EnsureTables("SELECT c.id, c.name, c.isDeleted, m.playerId, m.classId\n"
                               "FROM tClasses c, tClassMembers m WHERE 1=0",
                               {"tClasses", "tClassMembers"});
    FHasHistory = EnsureTables("SELECT playerId, taskId, startedAt, secondsPlayed, turns, rightAnswers,\n"
                               "  wrongAnswers, unanswered FROM tGameHistory WHERE 1=0",
                               {"tGameHistory", "uxGameHistoryGame"});
    FHasSchedules = EnsureTables("SELECT playerId, taskId, item, box, dueDay, lastDay, lastRightDay, rightDays\n"
                                 "FROM tItemSchedules WHERE 1=0",
                                 {"tItemSchedules", "uxItemSchedulesItem"});
    FServerLock = false;
    if (conPlayers.isServer()) {
        const platform::SqlRows lock = conPlayers.query(
            "SELECT coalesce(has_function_privilege(to_regprocedure('quillomar_unlock(text)'), 'EXECUTE'), false)",
            [](const std::string &) { return platform::SqlValue(); });
        FServerLock = !lock.rows.empty() && lock.rows[0][0].asInteger() != 0;
    }
    // A server that checks the password keeps it where the game's role cannot read it.
    FHasSettings = FServerLock || EnsureTables("SELECT name, textValue FROM tSettings WHERE 1=0", {"tSettings"});
    FHasClassTasks = FHasClasses
        && EnsureTables("SELECT classId, taskId, targetTypeId, timeToSearchId, timeId FROM tClassTasks WHERE 1=0",
                        {"tClassTasks"});
    if (!FHasClasses)
        FShownClass = 0;
    SetPlayersSql();
}

std::function<bool()> TPlayersDataModule::StoreReachable() const
{
    return conPlayers.answersCheck();
}
