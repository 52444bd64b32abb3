// own
#include "results.h"
#include "owntasks.h"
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
    row.subject = task.subject;
    row.grade = task.grade;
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
    const int wrongItems = list.fieldIndex("wrongItems");
    if (wrongItems >= 0 && !list.value(r, wrongItems).isNull()) {
        const std::string wrong = list.value(r, wrongItems).asString();
        if (!wrong.empty())
            row.wrongItems = platform::SplitPieces(wrong);
    }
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
    if (ACatalogue && ACatalogue->isOpen()) {
        // A catalogue made before the grades has no column for them. Only the named columns are
        // read: a column the program does not know may hold anything.
        Dataset grades(*ACatalogue, "qryGradeColumn");
        grades.setSql("SELECT count(*) AS n FROM pragma_table_info('tTasks') WHERE lower(name) = 'grade'");
        grades.open();
        const bool hasGrades = grades.asInteger("n") > 0;
        Dataset list(*ACatalogue, "qryResultTasks");
        list.setSql(std::string("SELECT t.id, t.questions, ") + (hasGrades ? "t.grade" : "0 AS grade")
                    + ", CAST( t.name as VARCHAR) as shortName, CAST( c.name as VARCHAR) as subjectName\n"
                      "FROM tTasks t LEFT JOIN tCategories c ON c.id = t.categoryId\n"
                      "WHERE t.isDeleted=0 ORDER BY t.categoryId, t.orderNumber");
        list.open();
        const int id = list.fieldIndex("id"), name = list.fieldIndex("shortName"),
                  questions = list.fieldIndex("questions"), subject = list.fieldIndex("subjectName"),
                  grade = list.fieldIndex("grade");
        for (int r = 0; r < list.recordCount(); ++r)
            tasks.push_back({list.value(r, id).asInteger(), list.value(r, name).asString(),
                             ItemCount(list.value(r, questions).asString()), list.value(r, subject).asString(),
                             grade < 0 ? 0 : list.value(r, grade).asInteger()});
    }
    // One's own tasks may stand in a subject of the catalogue.
    for (const TOwnTasks::Task &task : TOwnTasks(APlayers, ACatalogue).Tasks()) {
        const std::unordered_set<std::string> items(task.questions.begin(), task.questions.end());
        tasks.push_back({task.id, task.name, static_cast<int32_t>(items.size()), task.subject, 0});
    }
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
    std::vector<std::string> wrongLists;
    const int playerId = list.fieldIndex("playerId"), name = list.fieldIndex("shortName"),
              taskId = list.fieldIndex("taskId"), wrongItems = list.fieldIndex("wrongItems");
    for (int r = 0; r < list.recordCount(); ++r) {
        Row row = RowOf({list.value(r, playerId).asInteger(), list.value(r, name).asString()}, ATask);
        if (!list.value(r, taskId).isNull()) {
            TakeProgress(list, r, row);
            wrongLists.push_back(list.value(r, wrongItems).asString());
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
    task.mostOftenWrong = MostOftenWrong(wrongLists, AMaxWrong);
    return task;
}

std::vector<TResults::WrongItem> TResults::MostOftenWrong(const std::vector<std::string> &AWrongLists, size_t AMaxWrong)
{
    std::unordered_map<std::string, int32_t> wrongCounts;
    for (const std::string &wrong : AWrongLists)
        if (!wrong.empty())
            for (const std::string &item : platform::SplitPieces(wrong))
                ++wrongCounts[item];
    std::vector<WrongItem> items;
    items.reserve(wrongCounts.size());
    for (const auto &[question, children] : wrongCounts)
        items.push_back({question, children});
    const auto most = [](const WrongItem &a, const WrongItem &b) {
        return a.children != b.children ? a.children > b.children : a.question < b.question;
    };
    // Only the first few are wanted, out of a task's whole list.
    if (items.size() > AMaxWrong) {
        std::partial_sort(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(AMaxWrong), items.end(), most);
        items.resize(AMaxWrong);
    } else {
        std::sort(items.begin(), items.end(), most);
    }
    return items;
}

std::vector<std::string> TResults::WrongItemsOf(platform::SqlConnection &APlayers, int32_t APlayerId, int32_t ATaskId)
{
    const platform::SqlRows rows = APlayers.query(
        "SELECT wrongItems FROM tTaskStates WHERE playerId = :playerId AND taskId = :taskId",
        [&](const std::string &name) { return platform::SqlValue(name == "playerId" ? APlayerId : ATaskId); });
    if (rows.rows.empty() || rows.rows[0][0].asString().empty())
        return {};
    return platform::SplitPieces(rows.rows[0][0].asString());
}

std::vector<TResults::Row> TResults::ForPlayer(int32_t APlayerId, const std::vector<TaskInfo> &ATasks)
{
    Dataset list(m_players, "qryResultPlayer");
    list.setSql("SELECT CAST( p.name as VARCHAR) as shortName, ts.taskId,\n"
                "  ts.rightItemsCount, ts.wrongItemsCount, ts.totalItemsCount, ts.wrongItems\n"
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
    std::vector<Row> rows;
    if (list.isEmpty())
        return rows;
    const Player player{APlayerId, list.value(0, list.fieldIndex("shortName")).asString()};
    for (const TaskInfo &task : ATasks) {
        const auto it = rowOfTask.find(task.id);
        if (it == rowOfTask.end())
            continue;
        Row row = RowOf(player, task);
        TakeProgress(list, it->second, row);
        if (row.Begun())
            rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<TResults::Row> TResults::All(const std::vector<TaskInfo> &ATasks)
{
    std::vector<Player> players = ListedPlayers(m_players);
    Dataset list(m_players, "qryResultAll");
    list.setSql("SELECT playerId, taskId, rightItemsCount, wrongItemsCount, totalItemsCount, wrongItems\n"
                "FROM tTaskStates");
    list.open();
    std::map<std::pair<int32_t, int32_t>, int> rowOf;
    const int playerId = list.fieldIndex("playerId"), taskId = list.fieldIndex("taskId");
    for (int r = 0; r < list.recordCount(); ++r)
        rowOf[{list.value(r, playerId).asInteger(), list.value(r, taskId).asInteger()}] = r;
    std::stable_sort(players.begin(), players.end(), [](const Player &a, const Player &b) {
        return platform::NameKey(a.name) < platform::NameKey(b.name);
    });
    std::vector<Row> rows;
    for (const Player &player : players) {
        for (const TaskInfo &task : ATasks) {
            const auto it = rowOf.find({player.id, task.id});
            if (it == rowOf.end())
                continue;
            Row row = RowOf(player, task);
            TakeProgress(list, it->second, row);
            if (row.Begun())
                rows.push_back(std::move(row));
        }
    }
    return rows;
}

std::string TResults::Csv(const std::vector<Row> &ARows)
{
    // Commas, not semicolons: LibreOffice and Gnumeric split a file they open only at commas unless
    // asked, and a Russian Excel opens a comma file with a byte-order mark just as well.
    const auto field = [](const std::string &text) { return TTaskFile::CsvField(text, ','); };
    std::string out = "\xEF\xBB\xBF"
                      "Ученик,Предмет,Задание,Класс,Верно,Неверно,Ещё не отвечено,Всего,Итог\r\n";
    for (const Row &row : ARows) {
        out += field(row.player) + "," + field(row.subject) + "," + field(row.task) + ","
            + (row.grade > 0 ? std::to_string(row.grade) : std::string()) + "," + std::to_string(row.right) + ","
            + std::to_string(row.wrong) + "," + std::to_string(row.NotYet()) + "," + std::to_string(row.total) + ","
            + (row.played ? row.ScoreText() : std::string("не начато")) + "\r\n";
    }
    return out;
}
