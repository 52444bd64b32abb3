// own
#include "sqliteengine.h"
#include "dberror.h"
// third-party
#include <sqlite3.h>
// std
#include <algorithm>
#include <cctype>
#include <filesystem>

namespace platform {

namespace {

SqlValue columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return SqlValue(static_cast<int64_t>(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return SqlValue(sqlite3_column_double(stmt, column));
    case SQLITE_NULL:
        return SqlValue();
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return SqlValue(std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(stmt, column))));
    }
    }
}

int bindValue(sqlite3_stmt *stmt, int index, const SqlValue &value)
{
    if (value.isNull())
        return sqlite3_bind_null(stmt, index);
    if (value.isInteger())
        return sqlite3_bind_int64(stmt, index, value.asInt64());
    if (value.isReal())
        return sqlite3_bind_double(stmt, index, value.asDouble());
    const std::string text = value.asString();
    return sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

// The parameter's name without its leading ':', '@' or '$'.
std::string paramName(sqlite3_stmt *stmt, int index)
{
    const char *name = sqlite3_bind_parameter_name(stmt, index);
    if (!name || !*name)
        return {};
    return std::string(name + 1);
}

} // namespace

SqliteEngine::SqliteEngine(std::string path, int busyTimeoutMs)
    : m_path(std::move(path))
    , m_busyTimeoutMs(busyTimeoutMs)
{
}

SqliteEngine::~SqliteEngine()
{
    close();
}

void SqliteEngine::open()
{
    // Without SQLITE_OPEN_CREATE a missing file is reported instead of being made empty.
    openFile(SQLITE_OPEN_READWRITE);
}

void SqliteEngine::create()
{
    std::error_code error;
    if (std::filesystem::exists(m_path, error))
        fail("файл уже есть");
    openFile(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
}

void SqliteEngine::openFile(int flags)
{
    close();
    sqlite3 *db = nullptr;
    int rc = sqlite3_open_v2(m_path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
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

void SqliteEngine::useRollbackJournal()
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

void SqliteEngine::close()
{
    for (auto &[sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    m_statements.clear();
    if (!m_db)
        return;
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

std::function<bool()> SqliteEngine::answersCheck() const
{
    // A file's failures are told at once, never kept waiting for.
    return [] { return true; };
}

void SqliteEngine::fail(const std::string &message, int code) const
{
    throw DbError(m_path, message, code);
}

void SqliteEngine::failWith(int rc) const
{
    fail(m_db ? sqlite3_errmsg(m_db) : sqlite3_errstr(rc), rc);
}

sqlite3_stmt *SqliteEngine::prepare(const std::string &sql)
{
    if (!m_db)
        fail("база данных не открыта");
    if (const auto found = m_statements.find(sql); found != m_statements.end())
        return found->second;
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), static_cast<int>(sql.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        failWith(rc);
    }
    return m_statements.emplace(sql, stmt).first->second;
}

void SqliteEngine::bind(sqlite3_stmt *stmt, const SqlParams &params)
{
    const int count = sqlite3_bind_parameter_count(stmt);
    for (int i = 1; i <= count; ++i) {
        if (const int rc = bindValue(stmt, i, params(paramName(stmt, i))); rc != SQLITE_OK) {
            sqlite3_clear_bindings(stmt);
            failWith(rc);
        }
    }
}

SqlRows SqliteEngine::query(const std::string &sql, const SqlParams &params)
{
    sqlite3_stmt *stmt = prepare(sql);
    bind(stmt, params);
    SqlRows result;
    const int columnCount = sqlite3_column_count(stmt);
    for (int c = 0; c < columnCount; ++c)
        result.columns.emplace_back(sqlite3_column_name(stmt, c));

    // The busy timeout waits inside sqlite3_step; a read that still meets a writer's lock
    // starts over a few times before it gives up.
    int rc = SQLITE_BUSY;
    for (int attempt = 0; attempt <= BusyRetries && rc == SQLITE_BUSY; ++attempt) {
        result.rows.clear();
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            std::vector<SqlValue> row;
            row.reserve(static_cast<size_t>(columnCount));
            for (int c = 0; c < columnCount; ++c)
                row.push_back(columnValue(stmt, c));
            result.rows.push_back(std::move(row));
        }
        sqlite3_reset(stmt);
    }
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE)
        failWith(rc);
    return result;
}

void SqliteEngine::write(const std::string &sql, const SqlParams &params)
{
    sqlite3_stmt *stmt = prepare(sql);
    bind(stmt, params);
    const int rc = sqlite3_step(stmt);
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        failWith(rc);
}

void SqliteEngine::execute(const std::string &sql)
{
    if (!m_db)
        fail("база данных не открыта");
    char *error = nullptr;
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error);
    if (rc != SQLITE_OK) {
        std::string message = error ? error : sqlite3_errstr(rc);
        sqlite3_free(error);
        fail(message, rc);
    }
}

void SqliteEngine::stepBusyAware(const char *sql)
{
    int rc = SQLITE_BUSY;
    for (int attempt = 0; attempt <= BusyRetries; ++attempt) {
        rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_BUSY)
            break;
    }
    if (rc != SQLITE_OK)
        failWith(rc);
}

void SqliteEngine::begin(Transaction kind)
{
    if (!m_db)
        fail("база данных не открыта");
    // A deferred transaction takes the file's read lock at its first read and keeps it: the
    // reads after it see the same file.
    stepBusyAware(kind == Transaction::Write ? "BEGIN IMMEDIATE" : "BEGIN DEFERRED");
}

void SqliteEngine::commit()
{
    try {
        stepBusyAware("COMMIT");
    } catch (...) {
        rollback();
        throw;
    }
}

void SqliteEngine::rollback()
{
    if (m_db && !sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

} // namespace platform
