#pragma once

// own
#include "pgsession.h"
// std
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

class Dataset;

// A connection to one SQLite file, or to a PostgreSQL server, that stays open for the program's run.
//
// The lists of a connection run the same statements on either engine (see AdaptForServer for
// the few words PostgreSQL wants otherwise); every value goes as a parameter.
//
// The file is opened for reading and writing but never created: a missing file is an error.
// Every write runs in a short transaction begun with BEGIN IMMEDIATE and committed at once,
// and no read keeps a transaction open, so several computers can share the file through a
// network folder (rollback journal, busy timeout with retry).
class SqlConnection
{
public:
    // A turn's save takes milliseconds; a lock held longer than about six seconds in all is
    // another program's, and the user is told instead of the window waiting on.
    static constexpr int BusyTimeoutMs = 2000;
    static constexpr int BusyRetries = 2;

    SqlConnection() = default;
    ~SqlConnection();
    SqlConnection(const SqlConnection &) = delete;
    SqlConnection &operator=(const SqlConnection &) = delete;

    // The next open() opens this SQLite file.
    void setDatabasePath(const std::string &path)
    {
        m_path = path;
        m_serverUri.clear();
    }
    // The next open() connects to this PostgreSQL server (a libpq connection URI); databasePath()
    // then names the server without a password.
    void setServerUri(const std::string &uri);
    bool isServer() const { return !m_serverUri.empty(); }
    const std::string &serverUri() const { return m_serverUri; }
    // How long a statement waits for another program's lock, from the next open() on.
    void setBusyTimeoutMs(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    const std::string &databasePath() const { return m_path; }

    // Opens the file; throws DbError naming it when it is missing or not a database.
    void open();
    // Closes every list of this connection, then the file.
    void close();
    bool isOpen() const { return m_db != nullptr || m_server != nullptr; }
    // Set by open() when the file could not be put into the rollback-journal mode (a file in
    // write-ahead-log mode held by another program): a Russian message for the user.
    const std::string &warning() const { return m_warning; }
    sqlite3 *handle() const { return m_db; }
    // The server session of an open server connection, else nullptr.
    PgSession *server() const { return m_server.get(); }

    // Runs one statement on the server, its :name parameters taken from value(name). A read
    // outside a transaction that finds the connection broken connects again and runs once more.
    PgSession::Result runOnServer(const std::string &sql, const std::function<SqlValue(const std::string &)> &value);
    // Runs one statement on the server whose answer is not read (a write, a lock): inside a
    // transaction of this connection it joins it and is sent with the next read or the commit,
    // in one exchange with the server; otherwise it is a transaction of its own. Never run
    // twice: a connection that breaks on the way throws DbError (ConnectionLost), and what
    // reached the server is unknown.
    void writeOnServer(const std::string &sql, const std::function<SqlValue(const std::string &)> &value);
    // Runs statements without results (several may be separated by semicolons).
    void execute(const std::string &sql);

    // Runs writes as one transaction: BEGIN IMMEDIATE, write(), COMMIT; rolled back when
    // write() throws. Inside another transaction of this connection write() just joins it.
    void writeTransaction(const std::function<void()> &write);
    bool inTransaction() const { return m_transactionDepth > 0; }

    // Throws DbError with the engine's message for rc on this file.
    [[noreturn]] void fail(int rc) const;
    [[noreturn]] void fail(const std::string &message, int rc = 0) const;

    // Lists register themselves so that closing the connection closes them first.
    void attach(Dataset *dataset);
    void detach(Dataset *dataset);

    // Internal, for SqlTransaction: begin and end a transaction that writeTransaction joins.
    void beginWrite();
    void commitWrite();
    void rollbackWrite();

private:
    void stepBusyAware(const char *sql);
    void useRollbackJournal();
    // Connects again when the server connection broke while idle (a restarted server).
    void ensureServerConnection();
    void rollbackServer();

    std::string m_path;
    std::string m_serverUri;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<PgSession> m_server;
    std::vector<Dataset *> m_datasets;
    int m_transactionDepth = 0;
    int m_busyTimeoutMs = BusyTimeoutMs;
    std::string m_warning;
};

// Groups several writes into one transaction; rolls back if destroyed before commit().
class SqlTransaction
{
public:
    explicit SqlTransaction(SqlConnection &connection);
    ~SqlTransaction();
    SqlTransaction(const SqlTransaction &) = delete;
    SqlTransaction &operator=(const SqlTransaction &) = delete;

    void commit();

private:
    SqlConnection &m_connection;
    bool m_active = true;
};

} // namespace platform
