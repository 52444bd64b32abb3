#pragma once

// std
#include <cstdint>
#include <string>
#include <vector>

// The tables of the players database, once for the game, quillomar-admin and the tests: the text
// that makes players.db as it is delivered (data/players.sql, built into the program), the same
// tables on a PostgreSQL server, and each table's columns with the statements that write them.
class TPlayersSchema
{
public:
    using Columns = std::vector<const char *>;

    // One table, its names as the program writes them (a server keeps them in lower case).
    struct Table {
        const char *name;
        Columns columns; // every column, in the order of data/players.sql
        Columns key; // the columns that name one row
    };
    static const Table &Players();
    static const Table &TaskStates();
    static const Table &OwnCategories();
    static const Table &OwnTasks();
    // A player's options added after the first files: one row per player and option.
    static const Table &PlayerOptions();
    static const Table &Classes();
    static const Table &ClassMembers();
    static const Table &ClassTasks();
    // Keyed by the game: player, task and the moment it began.
    static const Table &GameHistory();
    // When each item of a task comes back to a player: keyed by player, task and item.
    static const Table &ItemSchedules();
    // The settings of the whole players' store, by name (the teacher's password).
    static const Table &Settings();
    // The columns a new player is stored with; the others keep their defaults until chosen.
    static const Columns &NewPlayerColumns();

    // "a, b, c".
    static std::string ColumnList(const Columns &AColumns);
    // The columns of ATable that are not its key.
    static Columns ValueColumns(const Table &ATable);
    // INSERT INTO table (a, b) VALUES (:a, :b), of AColumns (every column of ATable when empty).
    static std::string InsertSql(const Table &ATable, const Columns &AColumns = {});
    // UPDATE table SET a=:a, ... WHERE key=:key: every column but the key.
    static std::string UpdateSql(const Table &ATable);
    // InsertSql that changes the row of the same key instead, where there is one (the key must
    // be unique).
    static std::string UpsertSql(const Table &ATable);

    // data/players.sql: makes an empty players.db as delivered, with its first player.
    static const std::string &FileSql();
    // The statement of FileSql() that makes the table or index AName (as it is written there,
    // without the semicolon); "" when there is none.
    static std::string FileStatement(const std::string &AName);

    // One table or index of the players database on a server, in the order they are made: the
    // statements of data/players.sql made to leave what exists alone, the players' ids given by
    // an identity.
    struct ServerObject {
        std::string name; // as PostgreSQL names it (lower case)
        const char *description; // Russian, for the administrator
        std::string sql; // makes it when missing
    };
    static const std::vector<ServerObject> &ServerObjects();

    // The teacher's lock built into a server, made anew by its owner with every
    // `quillomar-admin server init`: the password is checked by the server itself (pgcrypto's
    // crypt(), the text kept where only the owner reads it), wrong passwords in a row make the
    // next try wait, and what the lock guards (players' names and removal, classes, their pupils
    // and tasks) is written only in a transaction the password let through. ACryptoSchema: the
    // schema pgcrypto's functions are in, quoted, when it is not public.
    static std::vector<std::string> ServerLockSql(const std::string &ACryptoSchema);
    // The lock's functions the game calls, as GRANT EXECUTE names them.
    static const std::vector<std::string> &GameLockFunctions();
    // The tables whose every write the lock guards on a server (lower case).
    static const std::vector<std::string> &GuardedTables();

    // A text column the game writes, with the most characters the program itself ever puts
    // there: a server refuses longer texts from any program.
    struct TextLimit {
        const char *table; // lower case
        const char *column; // lower case
        int64_t maxChars;
    };
    static const std::vector<TextLimit> &TextLimits();
    // The longest player's name, in letters.
    static constexpr int64_t MaxPlayerNameChars = 255;
};
