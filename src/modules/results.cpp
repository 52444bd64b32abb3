// own
#include "results.h"
#include "taskfile.h"
#include "platform/dataset.h"
#include "platform/text.h"
// std
#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace {

using platform::Dataset;

struct Player {
    int32_t id;
    std::string name;
};

std::vector<Player> ListedPlayers(platform::SqlConnection &players)
{
    Dataset list(players, "qryResultPlayers");
    list.setSql("SELECT id, CAST( name as VARCHAR) as shortName FROM tPlayers WHERE isDeleted = 0 ORDER BY id");
    list.open();
    std::vector<Player> out;
    out.reserve(static_cast<size_t>(list.recordCount()));
    const int id = list.fieldIndex("id"), name = list.fieldIndex("shortName");
    for (int r = 0; r < list.recordCount(); ++r)
        out.push_back({list.value(r, id).asInteger(), list.value(r, name).asString()});
    return out;
}

TResults::Row RowOf(const Player &player, const TResults::TaskInfo &task)
{
    TResults::Row row;
    row.playerId = player.id;
    row.player = player.name;
    row.taskId = task.id;
    row.task = task.name;
    row.total = task.items;
    return row;
}

// The progress columns of the list's row r put into row.
void TakeProgress(const Dataset &list, int r, TResults::Row &row)
{
    row.played = true;
    row.right = list.value(r, list.fieldIndex("rightItemsCount")).asInteger();
    row.wrong = list.value(r, list.fieldIndex("wrongItemsCount")).asInteger();
    row.total = list.value(r, list.fieldIndex("totalItemsCount")).asInteger();
}

bool ByName(const TResults::Row &a, const TResults::Row &b)
{
    return a.player != b.player ? platform::NameKey(a.player) < platform::NameKey(b.player) : a.playerId < b.playerId;
}

} // namespace

std::string TResults::Row::ScoreText() const
{
    return std::to_string(right) + " из " + std::to_string(total) + " верно";
}

TResults::TResults(platform::SqlConnection &APlayers)
    : m_players(APlayers)
{
}

int32_t TResults::ItemCount(const std::string &AQuestions)
{
    const std::vector<std::string> pieces = platform::SplitPieces(AQuestions);
    return static_cast<int32_t>(std::unordered_set<std::string>(pieces.begin(), pieces.end()).size());
}

std::vector<TResults::TaskInfo> TResults::ListedTasks(platform::SqlConnection *ACatalogue,
                                                      platform::SqlConnection &APlayers)
{
    std::vector<TaskInfo> tasks;
    auto read = [&](platform::SqlConnection &connection, const char *sql) {
        Dataset list(connection, "qryResultTasks");
        list.setSql(sql);
        list.open();
        const int id = list.fieldIndex("id"), name = list.fieldIndex("shortName"),
                  questions = list.fieldIndex("questions");
        for (int r = 0; r < list.recordCount(); ++r)
            tasks.push_back({list.value(r, id).asInteger(), list.value(r, name).asString(),
                             ItemCount(list.value(r, questions).asString())});
    };
    if (ACatalogue && ACatalogue->isOpen())
        read(*ACatalogue,
             "SELECT id, CAST( name as VARCHAR) as shortName, questions FROM tTasks\n"
             "WHERE isDeleted=0 ORDER BY categoryId, orderNumber");
    read(APlayers,
         "SELECT id, CAST( name as VARCHAR) as shortName, questions FROM tOwnTasks\n"
         "WHERE isDeleted=0 ORDER BY categoryId, orderNumber, id");
    return tasks;
}

TResults::Task TResults::ForTask(const TaskInfo &ATask, size_t AMaxWrong)
{
    Dataset list(m_players, "qryResultTask");
    list.setSql("SELECT p.id AS playerId, CAST( p.name as VARCHAR) as shortName,\n"
                "  ts.rightItemsCount, ts.wrongItemsCount, ts.totalItemsCount, ts.wrongItems, ts.taskId\n"
                "FROM tPlayers p\n"
                "LEFT JOIN tTaskStates ts ON ts.playerId = p.id AND ts.taskId = :taskId\n"
                "WHERE p.isDeleted = 0\n"
                "ORDER BY p.id");
    list.setParam("taskId", ATask.id);
    list.open();
    Task task;
    task.children.reserve(static_cast<size_t>(list.recordCount()));
    std::unordered_map<std::string, int32_t> wrongCounts;
    const int playerId = list.fieldIndex("playerId"), name = list.fieldIndex("shortName"),
              taskId = list.fieldIndex("taskId"), wrongItems = list.fieldIndex("wrongItems");
    for (int r = 0; r < list.recordCount(); ++r) {
        Row row = RowOf({list.value(r, playerId).asInteger(), list.value(r, name).asString()}, ATask);
        if (!list.value(r, taskId).isNull()) {
            TakeProgress(list, r, row);
            const std::string wrong = list.value(r, wrongItems).asString();
            if (!wrong.empty())
                for (const std::string &item : platform::SplitPieces(wrong))
                    ++wrongCounts[item];
        }
        task.children.push_back(std::move(row));
    }
    std::stable_sort(task.children.begin(), task.children.end(), [](const Row &a, const Row &b) {
        // Best first; those who never played last.
        if (a.played != b.played)
            return a.played;
        if (a.Score() != b.Score())
            return a.Score() > b.Score();
        return ByName(a, b);
    });
    for (const auto &[question, children] : wrongCounts)
        task.mostOftenWrong.push_back({question, children});
    std::sort(task.mostOftenWrong.begin(), task.mostOftenWrong.end(), [](const WrongItem &a, const WrongItem &b) {
        return a.children != b.children ? a.children > b.children : a.question < b.question;
    });
    if (task.mostOftenWrong.size() > AMaxWrong)
        task.mostOftenWrong.resize(AMaxWrong);
    return task;
}

std::vector<TResults::Row> TResults::ForPlayer(int32_t APlayerId, const std::vector<TaskInfo> &ATasks)
{
    Dataset list(m_players, "qryResultPlayer");
    list.setSql("SELECT CAST( p.name as VARCHAR) as shortName, ts.taskId,\n"
                "  ts.rightItemsCount, ts.wrongItemsCount, ts.totalItemsCount\n"
                "FROM tPlayers p\n"
                "LEFT JOIN tTaskStates ts ON ts.playerId = p.id\n"
                "WHERE p.id = :playerId");
    list.setParam("playerId", APlayerId);
    list.open();
    std::unordered_map<int32_t, int> rowOfTask;
    const int taskId = list.fieldIndex("taskId");
    for (int r = 0; r < list.recordCount(); ++r)
        if (!list.value(r, taskId).isNull())
            rowOfTask[list.value(r, taskId).asInteger()] = r;
    const Player player{APlayerId, list.value(0, list.fieldIndex("shortName")).asString()};
    std::vector<Row> rows;
    rows.reserve(ATasks.size());
    for (const TaskInfo &task : ATasks) {
        Row row = RowOf(player, task);
        if (const auto it = rowOfTask.find(task.id); it != rowOfTask.end())
            TakeProgress(list, it->second, row);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TResults::Row> TResults::All(const std::vector<TaskInfo> &ATasks)
{
    std::vector<Player> players = ListedPlayers(m_players);
    Dataset list(m_players, "qryResultAll");
    list.setSql("SELECT playerId, taskId, rightItemsCount, wrongItemsCount, totalItemsCount FROM tTaskStates");
    list.open();
    std::map<std::pair<int32_t, int32_t>, int> rowOf;
    const int playerId = list.fieldIndex("playerId"), taskId = list.fieldIndex("taskId");
    for (int r = 0; r < list.recordCount(); ++r)
        rowOf[{list.value(r, playerId).asInteger(), list.value(r, taskId).asInteger()}] = r;
    std::stable_sort(players.begin(), players.end(), [](const Player &a, const Player &b) {
        return platform::NameKey(a.name) < platform::NameKey(b.name);
    });
    std::vector<Row> rows;
    rows.reserve(players.size() * ATasks.size());
    for (const Player &player : players) {
        for (const TaskInfo &task : ATasks) {
            Row row = RowOf(player, task);
            if (const auto it = rowOf.find({player.id, task.id}); it != rowOf.end())
                TakeProgress(list, it->second, row);
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::string TResults::Csv(const std::vector<Row> &ARows)
{
    std::string out = "\xEF\xBB\xBF"
                      "Ученик;Задание;Верно;Неверно;Ещё не отвечено;Всего;Итог\r\n";
    for (const Row &row : ARows) {
        out += TTaskFile::CsvField(row.player) + ";" + TTaskFile::CsvField(row.task) + ";" + std::to_string(row.right)
            + ";" + std::to_string(row.wrong) + ";" + std::to_string(row.NotYet()) + ";" + std::to_string(row.total)
            + ";" + (row.played ? row.ScoreText() : std::string("не начато")) + "\r\n";
    }
    return out;
}
