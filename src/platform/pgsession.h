#pragma once

// own
#include "dberror.h"
#include "sqlvalue.h"
// std
#include <map>
#include <string>
#include <vector>

struct pg_conn;
struct pg_result;

namespace platform {

// One connection to a PostgreSQL server on libpq, named by a connection URI
// ("postgresql://user@host:port/database?sslmode=require"). The password is never part of what
// the program stores: libpq finds it in ~/.pgpass, PGPASSFILE or a service file.
//
// Statements come as the program writes them (SQLite's dialect, :name parameters); they are
// adapted once (AdaptForServer) and prepared on the server on first use. Values always travel
// as parameters. Failures throw DbError with a ServerFault.
class PgSession
{
public:
    // The oldest server the players' tables and statements run on (identity columns, upserts).
    static constexpr int MinServerVersion = 100000;
    // How long an attempt to connect waits for an answer when the URI does not say.
    static constexpr int DefaultConnectTimeoutSec = 5;

    struct Result {
        std::vector<std::string> columns;
        std::vector<std::vector<SqlValue>> rows;
    };

    explicit PgSession(std::string uri);
    ~PgSession();
    PgSession(const PgSession &) = delete;
    PgSession &operator=(const PgSession &) = delete;

    // The server as the user knows it: user@host:port/database, from the URI, without a password.
    static std::string DisplayName(const std::string &uri);
    // True when the URI carries a password of its own (which the program must not store).
    static bool HasPassword(const std::string &uri);
    // The problem with a server of this version (PQserverVersion's number), "" when none.
    static std::string VersionProblem(int serverVersion);

    const std::string &displayName() const { return m_displayName; }

    // Connects (again); throws DbError: Unreachable, WrongPassword, OldServer.
    void connect();
    void disconnect();
    bool isConnected() const;
    // Reads what the server sent while the connection was idle (a restarting server says
    // goodbye) and lets go of a connection found broken; does not wait.
    void dropIfBroken();
    int serverVersion() const;

    // Runs one statement with its parameters, the value of each :name given by value().
    template <typename ValueOf> Result run(const std::string &sql, ValueOf value)
    {
        const Prepared &prepared = prepare(sql);
        std::vector<SqlValue> values;
        values.reserve(prepared.paramNames.size());
        for (const std::string &name : prepared.paramNames)
            values.push_back(value(name));
        return runPrepared(prepared, values);
    }
    // Runs statements without parameters or results (several separated by semicolons).
    void execute(const std::string &sql);

    // The fault a failed statement's SQLSTATE stands for (public for the tests).
    static ServerFault ClassifySqlState(const std::string &sqlState);

private:
    struct Prepared {
        std::string name;
        std::vector<std::string> paramNames;
    };
    const Prepared &prepare(const std::string &sql);
    Result runPrepared(const Prepared &prepared, const std::vector<SqlValue> &values);
    // Throws DbError for a failed result (consumed) or a broken connection.
    [[noreturn]] void fail(pg_result *result, const std::string &context);

    std::string m_uri;
    std::string m_displayName;
    pg_conn *m_conn = nullptr;
    std::map<std::string, Prepared> m_prepared;
};

} // namespace platform
