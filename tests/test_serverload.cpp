// A computer room on one players' server: thirty processes, each a computer, play fifty turns
// at once, three of them for each player on the same task. Every turn must arrive exactly once,
// also when the server restarts in the middle.

// own
#include "gameplay/taskstate.h"
#include "pgtest.h"
#include "platform/dberror.h"
#include "testdata.h"
// third-party
#include <gtest/gtest.h>
// std
#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using testdata::execSql;

namespace {

constexpr int Computers = 30;
constexpr int Turns = 50;
constexpr int Players = 10;
// Each player plays on three computers at once, all on the one task; each computer answers
// items of its own, so that every turn adds an item to the player's row.
constexpr int ComputersPerPlayer = Computers / Players;
constexpr int Items = 200;
static_assert(Items / ComputersPerPlayer >= Turns);

std::string question(int item)
{
    return "в" + std::to_string(item);
}

// The pipes between the test and its computers.
struct Signals {
    int halfway[2]; // a computer writes a byte when half its turns are saved, then waits for go
    int go[2]; // the test lets each computer go on, some before the server stops, some after
    int serverUp[2]; // the test writes bytes once a restarted server answers again
    int faults[2]; // a computer writes a byte for each save the server did not take
};

// One computer: plays its player's task turn after turn, every answer right, on boards whose
// target is one of its own items not answered yet. A turn the server did not take is kept and
// saved again once the server is back; a save that did arrive before the break counts once.
int playComputer(const std::string &folder, int computer, Signals *signals)
{
    const int player = computer % Players + 1;
    const int seat = computer / Players;
    std::set<std::string> own;
    for (int item = 1; item <= Items; ++item) {
        if (item % ComputersPerPlayer == seat)
            own.insert(question(item));
    }
    testdata::Modules modules(folder);
    modules.connect();
    TTasksDataModule::SelectById(modules.tasks.qryTask, 1);
    TTaskState state;
    state.LoadFromDatabase(player, 1);
    int faults = 0;
    for (int turn = 1; turn <= Turns; ++turn) {
        for (int board = 0;; ++board) {
            if (board == 100000)
                throw std::runtime_error("no board shows an item of this computer");
            state.GenerateDeskStage();
            const std::string target = state.GetDeskTaskQuestion(state.GetCorrectTaskIndex());
            if (own.count(target) && state.LeftTasks.IndexOf(target) >= 0)
                break;
        }
        state.ApplyCurrentTask(true);
        for (;;) {
            try {
                state.SaveToDatabase();
                break;
            } catch (const platform::DbError &error) {
                if (!signals || !error.isConnectionFault())
                    throw;
                // Waits for the test to say the server is back: no sleeping, no spinning.
                ++faults;
                const char fault = 1;
                (void)!write(signals->faults[1], &fault, 1);
                char byte;
                if (read(signals->serverUp[0], &byte, 1) != 1 || faults > 10)
                    throw;
            }
        }
        if (signals && turn == Turns / 2) {
            char byte = 1;
            (void)!write(signals->halfway[1], &byte, 1);
            if (read(signals->go[0], &byte, 1) != 1)
                throw std::runtime_error("no signal to go on");
        }
    }
    return 0;
}

class ServerLoadTest : public ::testing::Test
{
protected:
    // The folder of every computer: the catalogue with one task, and the options that put the
    // players on the server at uri.
    void prepare(const std::string &uri, const std::function<void(const std::string &)> &execOnDb)
    {
        std::string questions, answers;
        for (int item = 1; item <= Items; ++item) {
            questions += (item > 1 ? "|" : "") + question(item);
            answers += (item > 1 ? "|" : "") + std::string("о") + std::to_string(item);
        }
        execSql(folder.tasksDb(),
                "INSERT INTO tCategories VALUES (1, 'Предмет', 0, 1);"
                    + testdata::taskInsert(1, 1, 1, "Задание", questions, answers));
        pgtest::usePlayersServer(folder.optionsDb(), uri);
        std::string players = "INSERT INTO tPlayers (name, soundId) VALUES ";
        for (int player = 1; player <= Players; ++player)
            players += std::string(player > 1 ? ", " : "") + "('Ученик " + std::to_string(player) + "', 0)";
        execOnDb(players);
    }

    // Starts the computers at one moment; returns their pids.
    std::vector<pid_t> startComputers(Signals *signals)
    {
        int start[2];
        EXPECT_EQ(pipe(start), 0);
        std::vector<pid_t> children;
        for (int computer = 0; computer < Computers; ++computer) {
            std::fflush(nullptr);
            const pid_t pid = fork();
            if (pid == 0) {
                close(start[1]);
                char go;
                (void)!read(start[0], &go, 1);
                int code = 1;
                try {
                    code = playComputer(folder.path(), computer, signals);
                } catch (const std::exception &error) {
                    std::fprintf(stderr, "computer %d: %s\n", computer, error.what());
                }
                std::fflush(nullptr);
                _exit(code);
            }
            children.push_back(pid);
        }
        close(start[0]);
        close(start[1]); // every computer starts now
        return children;
    }

    void expectAllSucceeded(const std::vector<pid_t> &children)
    {
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a computer failed; see its message above";
        }
    }

    // Every turn once: one row per player holding the answers of its three computers, and the
    // records count them all.
    void expectEveryTurnOnce(const std::function<long long(const std::string &)> &queryInt)
    {
        EXPECT_EQ(queryInt("SELECT count(*) FROM tTaskStates"), Players);
        EXPECT_EQ(queryInt("SELECT count(*) FROM tTaskStates WHERE rightItemsCount = "
                           + std::to_string(ComputersPerPlayer * Turns)),
                  Players);
        EXPECT_EQ(queryInt("SELECT sum(rightItemsCount) FROM tTaskStates"), Computers * Turns);
        // The list agrees with its count: no answer written twice.
        EXPECT_EQ(queryInt("SELECT count(*) FROM tTaskStates WHERE length(rightItems) - "
                           "length(replace(rightItems, '|', '')) + 1 <> rightItemsCount"),
                  0);

        testdata::Modules modules(folder.path());
        modules.connect();
        auto &score = modules.players.qryScore;
        score.setParam("id", -1);
        score.refresh();
        EXPECT_EQ(score.recordCount(), Players);
        const int expected = 1000 * ComputersPerPlayer * Turns / Items;
        for (score.first(); !score.eof(); score.next())
            EXPECT_EQ(score.asInteger("score"), expected) << score.asString("shortName");
    }

    testdata::Folder folder;
};

TEST_F(ServerLoadTest, thirtyComputersSaveEveryTurnOnceWithoutAnError)
{
    pgtest::Database db;
    prepare(db.uri(), [&](const std::string &sql) { db.exec(sql); });
    expectAllSucceeded(startComputers(nullptr));
    expectEveryTurnOnce([&](const std::string &sql) { return db.queryInt(sql); });
}

// A server of this test's own, restarted while the computers play.
TEST_F(ServerLoadTest, aServerRestartedMidwayStillGetsEveryTurnOnce)
{
    pgtest::PrivateServer server;
    const std::string uri = server.baseUri() + "/postgres";
    pgtest::makePlayersTables(uri);
    prepare(uri, [&](const std::string &sql) { pgtest::execOn(uri, sql); });

    // A computer that finished before the restart leaves a pipe without readers. The pipes are
    // closed on exec: the restarted server must not hold them open.
    std::signal(SIGPIPE, SIG_IGN);
    Signals signals;
    ASSERT_EQ(pipe2(signals.halfway, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(signals.serverUp, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(signals.faults, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(signals.go, O_CLOEXEC), 0);
    const std::vector<pid_t> children = startComputers(&signals);
    close(signals.halfway[1]);
    close(signals.serverUp[0]);
    close(signals.go[0]);
    // Every computer halfway.
    char halfway[Computers];
    for (size_t got = 0; got < sizeof halfway;) {
        const ssize_t n = read(signals.halfway[0], halfway + got, sizeof halfway - got);
        ASSERT_GT(n, 0);
        got += static_cast<size_t>(n);
    }
    // Half the computers go on while the server stops under them, the others once it is away;
    // then it starts again.
    auto letGo = [&](int computers) {
        const std::string go(static_cast<size_t>(computers), '1');
        ASSERT_EQ(write(signals.go[1], go.data(), go.size()), static_cast<ssize_t>(go.size()));
    };
    letGo(Computers / 2);
    server.halt();
    letGo(Computers - Computers / 2);
    server.resume();
    // Computers that met the restart wait for this before they try again.
    const std::string up(Computers * 12, '1');
    (void)!write(signals.serverUp[1], up.data(), up.size());
    expectAllSucceeded(children);
    close(signals.serverUp[1]);
    close(signals.halfway[0]);
    close(signals.faults[1]);
    char faults[Computers * 16];
    fcntl(signals.faults[0], F_SETFL, O_NONBLOCK);
    const ssize_t faulted = read(signals.faults[0], faults, sizeof faults);
    close(signals.faults[0]);
    close(signals.go[1]);
    EXPECT_GT(faulted, 0) << "the restart came while the computers were saving";
    expectEveryTurnOnce([&](const std::string &sql) { return pgtest::queryIntOn(uri, sql); });
}

} // namespace
