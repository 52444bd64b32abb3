#pragma once

// Qt
#include <QObject>
// std
#include <functional>
#include <memory>
#include <set>
#include <string>

class TTaskState;

namespace platform {
class GameTimer;
}

// Saves the seats' task states after their turns. The answer stays in the task state, which is
// saved whole: a turn that could not be saved goes into the players database with the next
// save that succeeds, and is counted once. When the players' server does not answer, the kept
// states are saved as soon as it answers again, asked after ServerRetryDelayMs.
class TTurnSaver
{
public:
    TTurnSaver();
    ~TTurnSaver();
    TTurnSaver(const TTurnSaver &) = delete;
    TTurnSaver &operator=(const TTurnSaver &) = delete;

    // What the saver tells the window; each may be left empty.
    // The database refused a save (the engine's words): the state waits for the next save.
    std::function<void(const std::string &error)> OnRefused;
    // The players' server does not answer: the game should not go on until it does. details
    // (the failure's text, empty on a failed new try) are for the teacher.
    std::function<void(const std::string &details)> OnServerLost;
    // The server answers again: saved when the kept states are in the database; when it refused
    // them, OnRefused follows.
    std::function<void(bool saved)> OnServerBack;

    // Saves the task state after a turn; false when it was not saved and is kept.
    bool SaveTurn(TTaskState *task);
    // Saves the task states whose last save failed; false when one still cannot be saved.
    bool SaveUnsavedTurns();
    bool HasUnsavedTurns() const { return !FUnsavedStates.empty(); }
    // True while a turn waits for the players' server to answer again.
    bool IsWaitingForServer() const { return FServerLost; }
    // How long the saver waits before the attempt-th new try to reach the players' server
    // (0 first): doubling from one second, never above four.
    static int ServerRetryDelayMs(int attempt);

private:
    // The players' server stopped answering: schedules the next try.
    void ServerLost(const std::string &details = std::string());
    // Asks whether the server answers again, and if so saves the kept turns.
    void RetryServer();
    void SaveKeptTurns();

    std::set<TTaskState *> FUnsavedStates;
    bool FServerLost = false;
    bool FServerProbing = false;
    int FServerRetries = 0;
    std::unique_ptr<platform::GameTimer> tmrServerRetry;
    // Lives as long as the saver: an answer of the server that comes after it is dropped.
    QObject FAlive;
};
