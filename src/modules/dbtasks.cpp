// own
#include "dbtasks.h"
#include "dbplayers.h"
#include "platform/appdir.h"
// std
#include <map>

TTasksDataModule *TasksDataModule = nullptr;

namespace {

// Every list names the columns it reads: a column the program does not know, however big its
// values, is never read.
std::string lookupSql(const char *table, const char *columns = "id, name")
{
    return std::string("SELECT ") + columns
        + ",\n"
          "CAST( name as VARCHAR) as shortName\n"
          "FROM "
        + table + "\nORDER BY id";
}

struct Setting {
    const char *column;
    platform::Dataset *list;
    int32_t defaultId;
};

// The settings carried between the lists and the player's record, in this order: the subject
// must come before the task, whose list follows the subject.
std::vector<Setting> settingsTable(TTasksDataModule &tasks, TPlayersDataModule &players)
{
    return {
        {"player2Id", &players.qryPlayers2, TTasksDataModule::DefPlayer2Id},
        {"timeId", &tasks.qryTime, TTasksDataModule::DefTimeId},
        {"soundId", &tasks.qrySound, TTasksDataModule::DefSoundId},
        {"speedId", &tasks.qrySpeed, TTasksDataModule::DefSpeedId},
        {"levelId", &tasks.qryLevel, TTasksDataModule::DefLevelId},
        {"categoryId", &tasks.qryCategory, TTasksDataModule::DefCategoryId},
        {"taskId", &tasks.qryTask, TTasksDataModule::DefTaskId},
        {"targetTypeId", &tasks.qryTargeType, TTasksDataModule::DefTargetTypeId},
        {"screenId", &tasks.qryScreen, TTasksDataModule::DefScreenId},
        {"themId", &tasks.qryThem, TTasksDataModule::DefThemId},
    };
}

} // namespace

TTasksDataModule::TTasksDataModule()
    : qryScoreCategories(conTasks, "qryScoreCategories")
    , qryThem(conTasks, "qryThem")
    , qryScreen(conTasks, "qryScreen")
    , qryTimeToSearch(conTasks, "qryTimeToSearch")
    , qryTask(conTasks, "qryTask")
    , qrySpeed(conTasks, "qrySpeed")
    , qryLevel(conTasks, "qryLevel")
    , qryExposition(conTasks, "qryExposition")
    , qryTime(conTasks, "qryTime")
    , qrySound(conTasks, "qrySound")
    , qrySpeech(conTasks, "qrySpeech")
    , qrySpaced(conTasks, "qrySpaced")
    , qryCategory(conTasks, "qryCategory")
    , qryQuestionCount(conTasks, "qryQuestionCount")
    , qryScoreTasks(conTasks, "qryScoreTasks")
    , qryTargeType(conTasks, "qryTargeType")
    , qryVersion(conTasks, "qryVersion")
{
    qryTime.setSql(lookupSql("tTimes"));
    qrySound.setSql(lookupSql("tSounds"));
    qrySpeech.setSql("SELECT 0 AS id, 'Выключена' AS name, 'Выключена' AS shortName\n"
                     "UNION ALL\n"
                     "SELECT 1, 'Включена', 'Включена'\n"
                     "ORDER BY id");
    qrySpaced.setSql("SELECT 0 AS id, 'Выключено' AS name, 'Выключено' AS shortName\n"
                     "UNION ALL\n"
                     "SELECT 1, 'Включено', 'Включено'\n"
                     "ORDER BY id");
    qrySpeed.setSql(lookupSql("tSpeeds"));
    qryLevel.setSql(lookupSql("tLevels", "id, name, DefExpositionId, DefTimeToSearchId, DefQuestionCountId"));
    qryExposition.setSql(lookupSql("tExpositions"));
    qryQuestionCount.setSql(lookupSql("tQuestionCounts"));
    qryTargeType.setSql(lookupSql("tTargetTypes"));

    qryCategory.setSql("SELECT id, name, isDeleted, orderNumber,\n"
                       "CAST( name as VARCHAR) as shortName\n"
                       "FROM tCategories\n"
                       "WHERE isDeleted=0\n"
                       "ORDER BY orderNumber");
    qryTask.setSql("SELECT id, name, categoryId, isDeleted, orderNumber, questions, answers,\n"
                   "CAST( name as VARCHAR) as shortName\n"
                   "FROM tTasks\n"
                   "WHERE categoryId=:id AND isDeleted=0\n"
                   "ORDER BY orderNumber");
    qryTask.setMasterLink(&qryCategory, "id", "id");
    qryTimeToSearch.setSql("SELECT id, name,\n"
                           "CAST( name as VARCHAR) as shortName\n"
                           "FROM tTimeToSearchs\n"
                           "WHERE Id>=2 and Id <= 30\n"
                           "ORDER BY id");
    qryThem.setSql("SELECT id, name, key,\n"
                   "CAST( name as VARCHAR) as shortName,\n"
                   "CAST( key as VARCHAR) as shortKey\n"
                   "FROM tThems\n"
                   "ORDER BY id");
    qryScreen.setSql("SELECT id, name, key,\n"
                     "CAST( name as VARCHAR) as shortName,\n"
                     "CAST( key as VARCHAR) as shortKey\n"
                     "FROM tScreens\n"
                     "ORDER BY id");
    qryScoreTasks.setSql(
        "SELECT -1 AS id, 'Все задания' as shortName, 0 AS isDeleted, 0 AS orderNumber, 0 as categoryId\n"
        "UNION\n"
        "SELECT id,\n"
        "CAST (name as VARCHAR) as shortName,\n"
        "isDeleted, orderNumber, categoryId\n"
        "FROM tTasks\n"
        "WHERE isDeleted=0\n"
        "ORDER BY categoryId, orderNumber");
    qryScoreCategories.setSql("SELECT -1 AS id, 'Все категории' as shortName, 0 AS isDeleted, 0 AS orderNumber\n"
                              "UNION\n"
                              "SELECT id,\n"
                              "CAST (name as VARCHAR) as shortName,\n"
                              "isDeleted, orderNumber\n"
                              "FROM tCategories\n"
                              "WHERE isDeleted=0\n"
                              "ORDER BY orderNumber");
    qryVersion.setSql("SELECT\n"
                      "CAST( id as VARCHAR) as dbVersion\n"
                      "FROM tVersions\n"
                      "ORDER BY id");
}

void TTasksDataModule::Connect()
{
    // The program's lists show the teacher's own subjects and tasks after the catalogue's.
    const bool own = PlayersDataModule && PlayersDataModule->HasOwnTasks();
    qryCategory.setSupplement(own ? &PlayersDataModule->qryOwnCategories : nullptr);
    qryTask.setSupplement(own ? &PlayersDataModule->qryOwnTasks : nullptr);
    qryScoreTasks.setSupplement(own ? &PlayersDataModule->qryOwnScoreTasks : nullptr);
    ConnectTo(platform::TasksDbPath());
}

void TTasksDataModule::ConnectTo(const std::string &APath)
{
    ++FConnectCount;
    conTasks.close();
    conTasks.setDatabasePath(APath);
    conTasks.open();
    for (platform::Dataset *list : {&qryTime, &qrySound, &qrySpeech, &qrySpaced, &qrySpeed, &qryLevel, &qryCategory,
                                    &qryTask, &qryExposition, &qryTimeToSearch, &qryQuestionCount, &qryScoreTasks,
                                    &qryScoreCategories, &qryTargeType, &qryScreen, &qryThem, &qryVersion})
        list->open();
    qryVersion.last();
}

void TTasksDataModule::SelectById(platform::Dataset &AQuery, int32_t AId)
{
    AQuery.selectById(AId);
}

void TTasksDataModule::ShowGameSettings()
{
    TPlayersDataModule &players = *PlayersDataModule;
    SelectById(players.qryPlayers, players.qryPlayers.asInteger("id"));
    // One child cannot sit in both seats: the second seat lists everyone but the first seat's
    // player, and a stored choice of that player (an older file) leaves the seat empty below.
    players.qryPlayers2.setParam("firstPlayerId", players.qryPlayers.asInteger("id"));
    const auto show = [&](const std::map<std::string, int32_t> &AFixed) {
        for (const Setting &setting : settingsTable(*this, players)) {
            const platform::SqlValue stored = players.qryPlayers.field(setting.column);
            const auto teachers = AFixed.find(setting.column);
            const int32_t id = teachers != AFixed.end() ? teachers->second
                : stored.isNull()                       ? setting.defaultId
                                                        : stored.asInteger();
            SelectById(*setting.list, id);
            // A second player who is no longer listed (removed) leaves the seat empty; the
            // last row would put another child there and store that child's answers.
            if (setting.list == &players.qryPlayers2 && players.qryPlayers2.asInteger("id") != id)
                SelectById(players.qryPlayers2, DefPlayer2Id);
        }
    };
    // The class's task stands in for the player's own choices of it; a task no longer listed
    // (a removed own task) leaves the player's choices.
    FClassTask.reset();
    if (players.HasClassTasks() && !players.qryPlayers.isEmpty())
        FClassTask = TClasses(players).TaskOf(players.qryPlayers.asInteger("id"));
    const int32_t category = FClassTask ? ListedCategoryOf(FClassTask->task.taskId) : 0;
    if (category != 0) {
        const TClasses::Task &task = FClassTask->task;
        show({{"categoryId", category},
              {"taskId", task.taskId},
              {"targetTypeId", task.targetTypeId},
              {"timeId", task.timeId}});
        if (qryTask.asInteger("id") == task.taskId) {
            ShowPlayerOptions();
            return;
        }
    }
    FClassTask.reset();
    show({});
    ShowPlayerOptions();
}

void TTasksDataModule::ShowPlayerOptions()
{
    TPlayersDataModule &players = *PlayersDataModule;
    SelectById(qrySpeech,
               players.PlayerOption(players.qryPlayers.asInteger("id"), TPlayersDataModule::SpeechOption, DefSpeechId));
    SelectById(qrySpaced,
               players.PlayerOption(players.qryPlayers.asInteger("id"), TPlayersDataModule::SpacedOption,
                                    TPlayersDataModule::DefSpaced));
}

void TTasksDataModule::SaveGameSettings()
{
    TPlayersDataModule &players = *PlayersDataModule;
    const int32_t id = players.qryPlayers.asInteger("id");
    SelectById(players.qryPlayers, id);
    // With every player removed there is no record to store the choices in.
    if (players.qryPlayers.isEmpty())
        return;
    players.qryPlayers.edit();
    for (const Setting &setting : settingsTable(*this, players)) {
        if (setting.list != &players.qryPlayers2)
            players.qryPlayers.setField(setting.column, setting.list->asInteger("id"));
    }
    players.qryPlayers.setField("player2Id", players.qryPlayers2.asInteger("id"));
    players.qryPlayers.post();
    // Written only when changed: most choices are not this one.
    const int32_t speech = qrySpeech.asInteger("id");
    if (players.PlayerOption(id, TPlayersDataModule::SpeechOption, DefSpeechId) != speech)
        players.SetPlayerOption(id, TPlayersDataModule::SpeechOption, speech);
    const int32_t spaced = qrySpaced.asInteger("id");
    if (players.PlayerOption(id, TPlayersDataModule::SpacedOption, TPlayersDataModule::DefSpaced) != spaced)
        players.SetPlayerOption(id, TPlayersDataModule::SpacedOption, spaced);
    SelectById(players.qryPlayers, id);
}

int32_t TTasksDataModule::ListedCategoryOf(int32_t ATaskId) const
{
    const int id = qryScoreTasks.fieldIndex("id");
    const int category = qryScoreTasks.fieldIndex("categoryId");
    const int deleted = qryScoreTasks.fieldIndex("isDeleted");
    for (int row = 0; row < qryScoreTasks.recordCount(); ++row) {
        if (ATaskId > 0 && qryScoreTasks.value(row, id).asInteger() == ATaskId
            && qryScoreTasks.value(row, deleted).asInteger() == 0)
            return qryScoreTasks.value(row, category).asInteger();
    }
    return 0;
}

bool TTasksDataModule::IsCorrectTarget()
{
    return qryTargeType.asInteger("id") == 1;
}

int32_t TTasksDataModule::TimeToSearchInSec()
{
    return qryTimeToSearch.asInteger("id");
}

bool TTasksDataModule::IsSoundOk()
{
    return qrySound.asInteger("id") > 0;
}

bool TTasksDataModule::IsSpeechOk()
{
    return qrySpeech.asInteger("id") > 0;
}

bool TTasksDataModule::IsSpacedOk()
{
    return qrySpaced.asInteger("id") > 0;
}

std::string TTasksDataModule::GetThem()
{
    SelectById(qryThem, qryThem.asInteger("id"));
    return qryThem.asString("shortKey");
}
