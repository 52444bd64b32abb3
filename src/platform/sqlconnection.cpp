// own
#include "sqlconnection.h"
#include "dataset.h"
#include "dberror.h"
// third-party
#include <sqlite3.h>
// std
#include <algorithm>
#include <cctype>

namespace platform {

SqlConnection::~SqlConnection()
{
    try {
        close();
    } catch (...) {
        // Closing never throws in practice; a destructor must not.
    }
}

void SqlConnection::setServerUri(const std::string &uri)
{
    m_serverUri = uri;
    m_path = PgSession::DisplayName(uri);
}

void SqlConnection::open()
{
    close();
    if (isServer()) {
        m_warning.clear();
        auto server = std::make_unique<PgSession>(m_serverUri);
        server->connect();
        m_server = std::move(server);
        return;
    }
    // Without SQLITE_OPEN_CREATE a missing file is reported instead of being made empty.
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(m_path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        if (rc == SQLITE_CANTOPEN)
            message = "файл не найден или недоступен (" + message + ")";
        throw DbError(m_path, message, rc & 0xff);
    }
    m_db = db;
    sqlite3_extended_result_codes(m_db, 0);
    sqlite3_busy_timeout(m_db, m_busyTimeoutMs);
    // Reading the schema makes a file that is not a database fail here rather than later.
    char *error = nullptr;
    rc = sqlite3_exec(m_db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        sqlite3_close(m_db);
        m_db = nullptr;
        throw DbError(m_path, message, rc);
    }
    useRollbackJournal();
}

void SqlConnection::useRollbackJournal()
{
    // Write-ahead logging needs shared memory that a network folder does not give: a file
    // left in that mode by another program is put back to the rollback journal.
    m_warning.clear();
    sqlite3_stmt *stmt = nullptr;
    int rc = sqlite3_prepare_v2(m_db, "PRAGMA journal_mode=DELETE", -1, &stmt, nullptr);
    std::string mode;
    if (rc == SQLITE_OK && (rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const unsigned char *text = sqlite3_column_text(stmt, 0);
        mode = text ? reinterpret_cast<const char *>(text) : "";
    }
    const std::string engine = rc == SQLITE_ROW || rc == SQLITE_DONE ? std::string() : sqlite3_errmsg(m_db);
    sqlite3_finalize(stmt);
    std::transform(mode.begin(), mode.end(), mode.begin(), [](unsigned char c) { return std::tolower(c); });
    if (mode != "delete" && mode != "memory")
        m_warning = "Файл «" + m_path + "» работает в режиме журнала «" + (mode.empty() ? engine : mode)
            + "», а не в обычном, и перевести его не удалось. В общей сетевой папке это опасно для данных: "
              "закройте другие программы, открывшие файл, и запустите игру снова.";
}

void SqlConnection::close()
{
    // Copy: closing a list may detach it.
    const std::vector<Dataset *> datasets = m_datasets;
    for (Dataset *dataset : datasets)
        dataset->releaseConnection();
    if (m_server) {
        m_server.reset(); // an unfinished transaction ends with the connection
        m_transactionDepth = 0;
    }
    if (m_db) {
        if (m_transactionDepth > 0)
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_transactionDepth = 0;
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqlConnection::fail(int rc) const
{
    fail(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc), rc);
}

void SqlConnection::fail(const std::string &message, int rc) const
{
    if (isServer())
        throw DbError(m_path, ServerFault::Other, message);
    throw DbError(m_path, message, rc);
}

void SqlConnection::ensureServerConnection()
{
    if (!m_server)
        fail("база данных не открыта");
    if (m_transactionDepth == 0)
        m_server->dropIfBroken();
    if (m_server->isConnected())
        return;
    // A transaction does not go on over a new connection: the server dropped its start.
    if (m_transactionDepth > 0)
        throw DbError(m_path, ServerFault::ConnectionLost, "связь с сервером прервалась посреди записи");
    m_server->connect();
}

PgSession::Result SqlConnection::runOnServer(const std::string &sql,
                                             const std::function<SqlValue(const std::string &)> &value)
{
    ensureServerConnection();
    if (m_transactionDepth > 0)
        return m_server->run(sql, value);
    try {
        return m_server->run(sql, value);
    } catch (const DbError &error) {
        // Outside a transaction nothing is half-done: a read, or a single statement that the
        // server never took, runs again on a new connection once.
        if (error.serverFault() != ServerFault::ConnectionLost)
            throw;
    }
    m_server->connect();
    return m_server->run(sql, value);
}

void SqlConnection::writeOnServer(const std::string &sql, const std::function<SqlValue(const std::string &)> &value)
{
    ensureServerConnection();
    if (m_transactionDepth > 0)
        m_server->queue(sql, value);
    else
        m_server->run(sql, value);
}

void SqlConnection::execute(const std::string &sql)
{
    if (m_server) {
        ensureServerConnection();
        m_server->execute(sql);
        return;
    }
    if (!m_db)
        fail("база данных не открыта");
    char *error = nullptr;
    int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        fail(message, rc);
    }
}

void SqlConnection::stepBusyAware(const char *sql)
{
    // The busy timeout waits inside each attempt; a few attempts more ride out a peer
    // that holds the file longer (a slow network share).
    int rc = SQLITE_BUSY;
    for (int attempt = 0; attempt <= BusyRetries; ++attempt) {
        rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_BUSY)
            break;
    }
    if (rc != SQLITE_OK)
        fail(rc);
}

void SqlConnection::beginWrite()
{
    if (m_server) {
        if (m_transactionDepth > 0) {
            ++m_transactionDepth;
            return;
        }
        ensureServerConnection();
        // Sent with the transaction's first read or at its commit, in one exchange.
        m_server->queue("BEGIN");
        m_transactionDepth = 1;
        return;
    }
    if (!m_db)
        fail("база данных не открыта");
    if (m_transactionDepth++ > 0)
        return;
    try {
        stepBusyAware("BEGIN IMMEDIATE");
    } catch (...) {
        m_transactionDepth = 0;
        throw;
    }
}

void SqlConnection::commitWrite()
{
    if (m_transactionDepth == 0 || --m_transactionDepth > 0)
        return;
    if (m_server) {
        try {
            m_server->queue("COMMIT");
            m_server->flush();
        } catch (const DbError &) {
            if (m_server->isConnected())
                rollbackServer();
            throw;
        }
        return;
    }
    try {
        stepBusyAware("COMMIT");
    } catch (...) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

void SqlConnection::rollbackWrite()
{
    if (m_transactionDepth == 0)
        return;
    // A failure inside a joined transaction spoils the whole of it.
    m_transactionDepth = 0;
    if (m_server) {
        rollbackServer();
        return;
    }
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void SqlConnection::rollbackServer()
{
    if (m_server->discardQueue())
        return; // the transaction never reached the server
    if (!m_server->isConnected())
        return; // the server drops an unfinished transaction with its connection
    try {
        m_server->execute("ROLLBACK");
    } catch (const DbError &) {
        // The connection broke on the way: the transaction is gone with it.
    }
}

void SqlConnection::writeTransaction(const std::function<void()> &write)
{
    beginWrite();
    try {
        write();
    } catch (...) {
        rollbackWrite();
        throw;
    }
    commitWrite();
}

void SqlConnection::attach(Dataset *dataset)
{
    if (std::find(m_datasets.begin(), m_datasets.end(), dataset) == m_datasets.end())
        m_datasets.push_back(dataset);
}

void SqlConnection::detach(Dataset *dataset)
{
    m_datasets.erase(std::remove(m_datasets.begin(), m_datasets.end(), dataset), m_datasets.end());
}

SqlTransaction::SqlTransaction(SqlConnection &connection)
    : m_connection(connection)
{
    m_connection.beginWrite();
}

SqlTransaction::~SqlTransaction()
{
    if (m_active)
        m_connection.rollbackWrite();
}

void SqlTransaction::commit()
{
    if (!m_active)
        return;
    m_active = false;
    m_connection.commitWrite();
}

} // namespace platform
