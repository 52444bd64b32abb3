#pragma once

// own
#include "platform/pgsession.h"
// third-party
#include <gtest/gtest.h>
// std
#include <memory>
#include <string>

struct pg_conn;

// The suite's private PostgreSQL server (tests/pg/pgserver.sh, started once by ctest before the
// tests that need it and stopped after them) and fresh databases on it.
namespace pgtest {

// postgresql://postgres@127.0.0.1:PORT, without a database. Throws std::runtime_error saying
// how to start the server when it is not running: a test never passes without one.
std::string serverUri();
// The server's loopback port.
int serverPort();
// The folder where pgserver.sh keeps what it knows of the running server.
std::string stateDir();

// A new empty database, dropped (with any connections left to it) at destruction.
class Database
{
public:
    // withTables: the players' tables made as `quillomar-admin server init` makes them.
    explicit Database(bool withTables = true);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    const std::string &name() const { return m_name; }
    // The database's URI, for the superuser, or for another role.
    std::string uri(const std::string &user = "postgres") const;

    // Runs sql (several statements may be separated by semicolons); throws on failure.
    void exec(const std::string &sql) const;
    long long queryInt(const std::string &sql) const;
    std::string queryText(const std::string &sql) const;

private:
    std::string m_name;
};

// A new login role, named "qr_PID_N_" + what, dropped at destruction. Roles belong to the whole
// server: make one before the Database it gets rights in, so that the database goes first.
class Role
{
public:
    // attributes: as CREATE ROLE takes them after LOGIN ("SUPERUSER", "CREATEROLE").
    explicit Role(const std::string &what, const std::string &attributes = "");
    ~Role();
    Role(const Role &) = delete;
    Role &operator=(const Role &) = delete;

    const std::string &name() const { return m_name; }

private:
    std::string m_name;
};

// A PostgreSQL server of the caller's own (tests/pg/pgserver.sh in a temporary folder), for a
// test that stops it or needs it made otherwise, or for the bench; stopped and removed when the
// object goes.
class PrivateServer
{
public:
    enum class Connections {
        Plain,
        // TLS only, on a self-signed certificate for localhost that certificate() names.
        EncryptedOnly,
    };
    // Throws std::runtime_error when the server does not start.
    explicit PrivateServer(Connections connections = Connections::Plain);
    ~PrivateServer();
    PrivateServer(const PrivateServer &) = delete;
    PrivateServer &operator=(const PrivateServer &) = delete;

    // postgresql://postgres@127.0.0.1:PORT, without a database.
    const std::string &baseUri() const { return m_base; }
    int port() const { return m_port; }
    // The server's certificate, for sslrootcert (EncryptedOnly).
    std::string certificate() const;
    // Stops the server, keeping its cluster (the server goes away), and starts it again on the
    // same port.
    void halt();
    void resume();

private:
    void script(const std::string &command) const;

    std::string m_state;
    std::string m_base;
    int m_port = 0;
};

// Another program's connection to the database at uri that has run sql (say BEGIN and a lock)
// and keeps what it holds until release() or destruction.
class HeldSession
{
public:
    HeldSession(const std::string &uri, const std::string &sql);
    ~HeldSession();
    HeldSession(const HeldSession &) = delete;
    HeldSession &operator=(const HeldSession &) = delete;

    void release();

private:
    pg_conn *m_conn = nullptr;
};

// While alive, the program gives up on a silent server, a held lock or a long statement within
// a second or two (platform::PgSession::WaitLimits), so that a test that makes it wait is quick.
class ShortWaits
{
public:
    ShortWaits();
    ~ShortWaits();
    ShortWaits(const ShortWaits &) = delete;
    ShortWaits &operator=(const ShortWaits &) = delete;

    static constexpr int ConnectSec = 2; // libpq's least
    static constexpr int LockMs = 300;
    static constexpr int StatementMs = 800;
    static constexpr int AnswerMs = 1500;

private:
    platform::PgSession::WaitLimits m_previous;
};

// Makes the players' tables, keys and indexes, and the teacher's lock, as `quillomar-admin server
// init` makes them.
void makePlayersTables(const std::string &uri);

// A school's server as the README sets it up: a teacher's role owning a fresh database with the
// players' tables (holding what a new players.db holds) and the teacher's lock, and the
// classroom's role given the game's rights by the teacher.
class SchoolServer
{
public:
    SchoolServer();
    std::string teacherUri() const { return db.uri(teacher.name()); }
    std::string gameUri() const { return db.uri(game.name()); }

    Role teacher{"teacher"};
    Role game{"game"};
    Database db{false};
};

// Runs sql on the server's own "postgres" database (roles, databases).
void execOnServer(const std::string &sql);
// Runs sql on the database at uri (another server than the suite's, say).
void execOn(const std::string &uri, const std::string &sql);
long long queryIntOn(const std::string &uri, const std::string &sql);

// The two stores of the players' data a test runs on once each: players.db and the server; and
// the server as a pupil's computer meets it, through the classroom's role (SchoolServer).
enum class Engine { File, Server, School };

// "file", "server" or "school": the name of a test's case on that store.
inline std::string EngineName(const ::testing::TestParamInfo<Engine> &info)
{
    return info.param == Engine::File ? "file" : info.param == Engine::Server ? "server" : "school";
}

} // namespace pgtest

namespace pgtest {

// Points the program folder whose options.db is at optionsDb at the players' server at uri, as
// the window «Сеть» does.
void usePlayersServer(const std::string &optionsDb, const std::string &uri);
// A fresh database holding what a new players.db holds (the player "Игрок", id 1; new players
// come after), with the program folder whose options.db is at optionsDb pointed at it.
std::unique_ptr<Database> playersServerFor(const std::string &optionsDb);
// A school's server, with the program folder whose options.db is at optionsDb playing on it as
// the classroom's role, as a pupil's computer does.
std::unique_ptr<SchoolServer> schoolServerFor(const std::string &optionsDb);

} // namespace pgtest
