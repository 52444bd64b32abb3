#pragma once

// own
#include "classes.h"
#include "platform/dataset.h"
#include "platform/sqlconnection.h"
// std
#include <cstdint>
#include <optional>
#include <string>

// The task catalogue in tasks.db and every list a game setting is chosen from. A choice is
// the current row of its list; the module carries the choices to and from the current
// player's record in players.db.
class TTasksDataModule
{
public:
    // Choices used when the player's column is NULL.
    static constexpr int8_t DefPlayer2Id = -1;
    static constexpr int8_t DefTimeId = 10;
    static constexpr int8_t DefSoundId = 1;
    static constexpr int8_t DefSpeedId = 10;
    static constexpr int8_t DefLevelId = 1;
    static constexpr int8_t DefCategoryId = 1;
    static constexpr int8_t DefTaskId = 1;
    static constexpr int8_t DefTargetTypeId = 1;
    static constexpr int8_t DefScreenId = 1;
    static constexpr int8_t DefThemId = 1;
    // "Озвучка" is off until a player turns it on.
    static constexpr int8_t DefSpeechId = 0;

    TTasksDataModule();

    platform::SqlConnection conTasks;
    platform::Dataset qryScoreCategories;
    platform::Dataset qryThem;
    platform::Dataset qryScreen;
    platform::Dataset qryTimeToSearch;
    platform::Dataset qryTask;
    platform::Dataset qrySpeed;
    platform::Dataset qryLevel;
    platform::Dataset qryExposition;
    platform::Dataset qryTime;
    platform::Dataset qrySound;
    // "Озвучка": off (0) or on (1). The list is the program's own, not the catalogue's, and the
    // choice is kept among the player's options.
    platform::Dataset qrySpeech;
    // "Повторение по дням": off (0) or on (1), kept among the player's options like "Озвучка".
    platform::Dataset qrySpaced;
    platform::Dataset qryCategory;
    platform::Dataset qryQuestionCount;
    platform::Dataset qryScoreTasks;
    platform::Dataset qryTargeType;
    platform::Dataset qryVersion;

    // Opens tasks.db beside the executable and every list; qryVersion stands on its last row.
    // The subject, task and records task lists show the teacher's own after the catalogue's.
    void Connect();
    // The same with the file at APath.
    void ConnectTo(const std::string &APath);
    // How many times the catalogue has been opened: reopened lists stand on their first rows.
    int ConnectCount() const { return FConnectCount; }
    // Re-reads AQuery and makes the row with id AId current; its last row when there is none.
    static void SelectById(platform::Dataset &AQuery, int32_t AId);
    // Moves every settings list to the current player's stored choice; where the teacher set a
    // task for the player's class, to the class's task, target kind and game time instead.
    void ShowGameSettings();
    // The task the teacher set for the first seat's class, as ShowGameSettings found it: none
    // when none is set or its task is no longer listed.
    const std::optional<TClasses::PupilTask> &ClassTask() const { return FClassTask; }
    // Stores every settings list's current row with the current player and commits.
    void SaveGameSettings();
    // True when the player must hit the target whose pair is right.
    bool IsCorrectTarget();
    // Seconds allowed to find the target.
    int32_t TimeToSearchInSec();
    bool IsSoundOk();
    // True when the board is read aloud.
    bool IsSpeechOk();
    // True when the first seat's player reviews by days.
    bool IsSpacedOk();
    // The key of the chosen colour theme; the board's pictures are named after it.
    std::string GetThem();

private:
    // Moves the lists of the player's options ("Озвучка", "Повторение по дням") to the first
    // seat's player's.
    void ShowPlayerOptions();
    // The category of the listed task ATaskId, 0 when it is not listed.
    int32_t ListedCategoryOf(int32_t ATaskId) const;

    int FConnectCount = 0;
    std::optional<TClasses::PupilTask> FClassTask;
};

extern TTasksDataModule *TasksDataModule;
