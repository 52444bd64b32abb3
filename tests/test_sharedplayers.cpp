// Several computers share players.db through a network folder. Here several processes write
// into one file at once: every write must arrive, none may fail as locked, the file stays sound.

// own
#include "gameplay/taskstate.h"
#include "platform/dberror.h"
#include "testdata.h"
// third-party
#include <gtest/gtest.h>
// std
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

using testdata::execSql;
using testdata::queryInt;
using testdata::queryText;

namespace {

constexpr int Processes = 4;
constexpr int Rounds = 25;
constexpr int SharedTasks = 3;

// One process's share: add players, play and save a turn for each, and save the shared
// player's progress on the same few tasks as every other process.
void work(const std::string &folder, int process)
{
    testdata::Modules modules(folder);
    modules.connect();
    TTaskState state;
    for (int round = 0; round < Rounds; ++round) {
        const std::string name = "Ученик " + std::to_string(process) + "-" + std::to_string(round);
        if (modules.players.CheckIfPlayerExists(name))
            throw std::runtime_error("name taken before it was added: " + name);
        modules.players.AddNewPlayer(name);
        const int id = modules.players.qryPlayers.asInteger("id");
        if (modules.players.qryPlayers.asString("shortName") != name)
            throw std::runtime_error("the new player is not current: " + name);

        TTasksDataModule::SelectById(modules.tasks.qryTask, 1);
        state.LoadFromDatabase(id, 1);
        state.GenerateDeskStage();
        state.ApplyCurrentTask(round % 2 == 0);
        state.SaveToDatabase();

        const int sharedTask = round % SharedTasks + 1;
        TTasksDataModule::SelectById(modules.tasks.qryTask, sharedTask);
        state.LoadFromDatabase(1, sharedTask);
        state.GenerateDeskStage();
        state.ApplyCurrentTask(true);
        state.SaveToDatabase();
    }
}

TEST(SharedPlayersTest, concurrentWritersLoseNothingAndNeverFailAsLocked)
{
    testdata::Folder folder;
    std::string tasks = "INSERT INTO tCategories VALUES (1, 'Предмет', 0, 1);";
    for (int task = 1; task <= SharedTasks; ++task)
        tasks += testdata::taskInsert(task, 1, task, "Задание", "a|b|c|d|e|f|g|h", "1|2|3|4|5|6|7|8");
    execSql(folder.tasksDb(), tasks);

    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> children;
    for (int process = 0; process < Processes; ++process) {
        std::fflush(nullptr);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(start[1]);
            char go;
            // Every process starts writing at the same moment.
            (void)!read(start[0], &go, 1);
            int code = 0;
            try {
                work(folder.path(), process);
            } catch (const std::exception &error) {
                std::fprintf(stderr, "process %d: %s\n", process, error.what());
                code = 1;
            }
            std::fflush(nullptr);
            _exit(code);
        }
        children.push_back(pid);
    }
    close(start[0]);
    close(start[1]);

    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a writer failed; see its message above";
    }

    const std::string players = folder.playersDb();
    EXPECT_EQ(queryText(players, "PRAGMA integrity_check"), "ok");
    EXPECT_EQ(queryInt(players, "SELECT count(*) FROM tPlayers"), 1 + Processes * Rounds);
    EXPECT_EQ(queryInt(players, "SELECT count(DISTINCT name) FROM tPlayers"), 1 + Processes * Rounds);
    EXPECT_EQ(queryInt(players, "SELECT count(*) FROM tTaskStates WHERE playerId > 1"), Processes * Rounds);
    EXPECT_EQ(queryInt(players, "SELECT count(*) FROM tTaskStates WHERE playerId = 1"), SharedTasks)
        << "one row per player and task, however many computers saved it first at once";
    EXPECT_EQ(queryInt(players, "SELECT min(totalItemsCount) FROM tTaskStates"), 8);
}

// One child on one task, loaded by two computers before either saved.
class OneChildOnTwoComputersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        execSql(folder.tasksDb(),
                "INSERT INTO tCategories VALUES (1, 'Предмет', 0, 1);"
                    + testdata::taskInsert(1, 1, 1, "Задание", "a|b|c|d|e|f|g|h", "1|2|3|4|5|6|7|8"));
        modules.connect();
        TTasksDataModule::SelectById(modules.tasks.qryTask, 1);
        first.LoadFromDatabase(1, 1);
        second.LoadFromDatabase(1, 1);
    }

    // Draws a board for state; returns the item to hit.
    static std::string drawBoard(TTaskState &state)
    {
        state.GenerateDeskStage();
        return state.GetDeskTaskQuestion(state.GetCorrectTaskIndex());
    }
    // Draws boards for state until the item to hit is another than item.
    static void drawBoardNotFor(TTaskState &state, const std::string &item)
    {
        while (drawBoard(state) == item) { }
    }

    testdata::Folder folder;
    testdata::Modules modules{folder.path()};
    TTaskState first, second;
};

// Each computer answered another item; both answers must stay in the one row.
TEST_F(OneChildOnTwoComputersTest, bothAnswersAreKept)
{
    const std::string firstItem = drawBoard(first);
    drawBoardNotFor(second, firstItem);
    first.ApplyCurrentTask(true);
    first.SaveToDatabase();
    second.ApplyCurrentTask(false);
    second.SaveToDatabase();

    const std::string players = folder.playersDb();
    EXPECT_EQ(queryInt(players, "SELECT count(*) FROM tTaskStates WHERE playerId = 1 AND taskId = 1"), 1);
    EXPECT_EQ(queryInt(players, "SELECT rightItemsCount FROM tTaskStates WHERE playerId = 1 AND taskId = 1"), 1)
        << "the first computer's right answer is kept";
    EXPECT_EQ(queryInt(players, "SELECT wrongItemsCount FROM tTaskStates WHERE playerId = 1 AND taskId = 1"), 1);
}

// A save that takes another computer's answer and then fails leaves this computer's state as it
// was: saved again, every answer is in the row once, and the other computer's answer counts once.
TEST_F(OneChildOnTwoComputersTest, aFailedSaveAfterTakingTheOtherComputersAnswerIsSavedOnceLater)
{
    TTaskState &here = first;
    TTaskState &there = second;
    const std::string theirItem = drawBoard(there);
    there.ApplyCurrentTask(true);
    there.SaveToDatabase();
    drawBoardNotFor(here, theirItem);
    here.ApplyCurrentTask(false);

    const std::string players = folder.playersDb();
    execSql(players, "CREATE TRIGGER refuse BEFORE UPDATE ON tTaskStates BEGIN SELECT RAISE(ABORT, 'refused'); END");
    EXPECT_THROW(here.SaveToDatabase(), platform::DbError);
    EXPECT_EQ(here.GetRightItems(), 0) << "the answer from the other computer was taken back";
    EXPECT_EQ(here.GetWrongItems(), 1);
    EXPECT_EQ(here.LeftTasks.IndexOf(theirItem) >= 0, true);

    execSql(players, "DROP TRIGGER refuse");
    here.SaveToDatabase();
    EXPECT_EQ(here.GetRightItems(), 1) << "the other computer's answer is taken into this state";
    EXPECT_EQ(here.GetTotalItems(), 8);
    EXPECT_EQ(queryText(players, "SELECT rightItems || '/' || wrongItems FROM tTaskStates"),
              theirItem + "/" + here.WrongTasks.Keys(0));
    EXPECT_EQ(queryInt(players, "SELECT rightItemsCount + wrongItemsCount FROM tTaskStates"), 2);
}

} // namespace
