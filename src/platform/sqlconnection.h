#pragma once

// std
#include <functional>
#include <string>
#include <vector>

struct sqlite3;

namespace platform {

class Dataset;

// A connection to one SQLite file that stays open for the program's run.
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

    void setDatabasePath(const std::string &path) { m_path = path; }
    // How long a statement waits for another program's lock, from the next open() on.
    void setBusyTimeoutMs(int milliseconds) { m_busyTimeoutMs = milliseconds; }
    const std::string &databasePath() const { return m_path; }

    // Opens the file; throws DbError naming it when it is missing or not a database.
    void open();
    // Closes every list of this connection, then the file.
    void close();
    bool isOpen() const { return m_db != nullptr; }
    // Set by open() when the file could not be put into the rollback-journal mode (a file in
    // write-ahead-log mode held by another program): a Russian message for the user.
    const std::string &warning() const { return m_warning; }
    sqlite3 *handle() const { return m_db; }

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

    std::string m_path;
    sqlite3 *m_db = nullptr;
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
