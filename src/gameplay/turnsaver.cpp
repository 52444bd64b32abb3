// own
#include "turnsaver.h"
#include "taskstate.h"
#include "modules/dbplayers.h"
#include "platform/dberror.h"
#include "platform/gameclock.h"
// std
#include <algorithm>

TTurnSaver::TTurnSaver() = default;

TTurnSaver::~TTurnSaver() = default;

bool TTurnSaver::SaveTurn(TTaskState *task)
{
    try {
        task->SaveToDatabase();
        FUnsavedStates.erase(task);
        return true;
    } catch (const platform::DbError &error) {
        FUnsavedStates.insert(task);
        if (error.isConnectionFault()) {
            ServerLost(error.what());
            return false;
        }
        if (OnRefused)
            OnRefused(error.what());
        return false;
    }
}

bool TTurnSaver::SaveUnsavedTurns()
{
    const std::set<TTaskState *> unsaved = FUnsavedStates;
    for (TTaskState *task : unsaved) {
        if (!SaveTurn(task))
            return false;
    }
    return true;
}

int TTurnSaver::ServerRetryDelayMs(int attempt)
{
    // Short enough that every computer of a room sees the server back within five seconds of
    // its first answer; a refused connection costs the server next to nothing.
    constexpr int FirstMs = 1000;
    constexpr int LongestMs = 4000;
    int delay = FirstMs;
    for (int i = 0; i < attempt && delay < LongestMs; ++i)
        delay *= 2;
    return std::min(delay, LongestMs);
}

void TTurnSaver::ServerLost(const std::string &details)
{
    if (!FServerLost) {
        FServerLost = true;
        FServerRetries = 0;
    }
    if (!tmrServerRetry)
        tmrServerRetry = platform::GameClock::current().createTimer([this] { RetryServer(); });
    tmrServerRetry->setInterval(ServerRetryDelayMs(FServerRetries));
    tmrServerRetry->setEnabled(true);
    if (OnServerLost)
        OnServerLost(details);
}

void TTurnSaver::RetryServer()
{
    tmrServerRetry->setEnabled(false);
    if (FServerProbing)
        return;
    // Whether the server answers is asked away from the window: a server whose network drops
    // packets keeps the question waiting up to the connect timeout, and the window stays alive.
    FServerProbing = true;
    auto answers = std::make_shared<bool>(false);
    platform::GameClock::current().runAside(
        [reachable = PlayersDataModule->StoreReachable(), answers] { *answers = reachable(); },
        [this, answers] {
            FServerProbing = false;
            if (!*answers) {
                ++FServerRetries;
                ServerLost();
                return;
            }
            SaveKeptTurns();
        },
        &FAlive);
}

void TTurnSaver::SaveKeptTurns()
{
    const std::set<TTaskState *> unsaved = FUnsavedStates;
    try {
        // The whole task state is saved: a turn whose first save did reach the server before
        // the connection broke is not counted twice.
        for (TTaskState *task : unsaved) {
            task->SaveToDatabase();
            FUnsavedStates.erase(task);
        }
    } catch (const platform::DbError &error) {
        if (error.isConnectionFault()) {
            ++FServerRetries;
            ServerLost(error.what());
            return;
        }
        // The server answers again but refuses the save: said as any failed save is.
        FServerLost = false;
        if (OnServerBack)
            OnServerBack(false);
        if (OnRefused)
            OnRefused(error.what());
        return;
    }
    FServerLost = false;
    FServerRetries = 0;
    if (OnServerBack)
        OnServerBack(true);
}
