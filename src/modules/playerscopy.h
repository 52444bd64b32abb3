#pragma once

// own
#include "platform/sqlconnection.h"
// std
#include <string>

// The rows of the players database copied from one store to another: a players.db to a server
// (quillomar-admin server import), a server to a new players.db (server export), or between
// two files. The tables and their columns are those of TPlayersSchema.
class TPlayersCopy
{
public:
    // Every row of the players' tables of one store, with the tables' columns.
    struct Rows {
        platform::SqlRows players;
        platform::SqlRows taskStates;
        platform::SqlRows ownCategories;
        platform::SqlRows ownTasks;
        // False for a store made before the teacher's own tasks: the two lists above are empty.
        bool hasOwnTasks = false;
        // The players' options; empty for a store made before them.
        platform::SqlRows playerOptions;
        platform::SqlRows classes;
        platform::SqlRows classMembers;
        platform::SqlRows gameHistory;
        // False for a store made before classes, or before the history of games.
        bool hasClasses = false;
        bool hasHistory = false;
        // The items' review days; hasSchedules false for a store made before them.
        platform::SqlRows itemSchedules;
        bool hasSchedules = false;
        // The teachers' tasks for classes; hasClassTasks false for a store made before them.
        platform::SqlRows classTasks;
        bool hasClassTasks = false;
        // The store's own settings: the teacher's password (its hash), so that the lock travels
        // with the players; hasSettings false for a store made before them.
        platform::SqlRows settings;
        bool hasSettings = false;
    };

    // True when the store has the tables of the teacher's own subjects and tasks.
    static bool HasOwnTables(platform::SqlConnection &AStore);
    // True when the store has the table of the players' options.
    static bool HasPlayerOptions(platform::SqlConnection &AStore);
    // True when the store has the classes' tables, and the history of games.
    static bool HasClassTables(platform::SqlConnection &AStore);
    static bool HasHistoryTable(platform::SqlConnection &AStore);
    // True when the store has the items' review days.
    static bool HasScheduleTable(platform::SqlConnection &AStore);
    // True when the store has the teachers' tasks for classes.
    static bool HasClassTaskTable(platform::SqlConnection &AStore);
    // True when the store has its own settings (the teacher's password).
    static bool HasSettingsTable(platform::SqlConnection &AStore);
    // Reads every row of ASource, all of one moment. Players come by id, progress rows by player
    // and task; an old file may hold several rows of one player and task: the most answered one
    // comes last (among equals, the file's later one), so that writing them all leaves it.
    static Rows Read(platform::SqlConnection &ASource);
    // Writes the rows into ATarget's tables, with their ids, inside the caller's transaction: the
    // teacher's own subjects and tasks when AWithOwnTasks, the players, then their progress (a
    // later row of the same player and task takes the place of the earlier one), their options
    // (ATarget must have their table when there are any), then the classes and the history
    // where ARows has them and AWithClasses, AWithHistory say the target has their tables, and
    // the items' review days likewise with AWithSchedules, and the classes' tasks with
    // AWithClassTasks (the classes with them), and the store's settings with AWithSettings (a
    // setting of the same name takes the target's place).
    static void Write(platform::SqlConnection &ATarget, const Rows &ARows, bool AWithOwnTasks,
                      bool AWithClasses = false, bool AWithHistory = false, bool AWithSchedules = false,
                      bool AWithClassTasks = false, bool AWithSettings = false);
    // Makes the new players.db APath, as delivered but for its first player, with the rows in it:
    // written beside it and renamed at the end, so that a failure leaves no half-made file.
    // Throws DbError, also when APath exists already.
    static void WriteNewFile(const std::string &APath, const Rows &ARows);
};
