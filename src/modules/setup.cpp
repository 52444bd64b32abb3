// own
#include "setup.h"
#include "modules/dboptions.h"
// Qt
#include <QByteArray>
// third-party
#include <curl/curl.h>
#include <sqlite3.h>
// std
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <exception>
#include <utility>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

TSetupDataModule *SetupDataModule = nullptr;

namespace {

void InitCurlOnce()
{
    static const bool initialized = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    (void)initialized;
}

struct Transfer {
    using Clock = std::chrono::steady_clock;

    std::string body;
    curl_off_t received = 0;
    Clock::time_point lastByte = Clock::now();
    long stallSeconds = 30;
};

size_t WriteBody(char *data, size_t size, size_t count, void *userData)
{
    auto *transfer = static_cast<Transfer *>(userData);
    try {
        transfer->body.append(data, size * count);
    } catch (const std::exception &) {
        return 0; // out of memory: a short count makes libcurl fail the transfer
    }
    return size * count;
}

// libcurl's low-speed check averages over a few seconds, so a stall that follows a burst of
// bytes is noticed late; this counts the time since the last byte itself. libcurl calls it
// about once a second even while nothing arrives.
int WatchStall(void *userData, curl_off_t, curl_off_t downloaded, curl_off_t, curl_off_t)
{
    auto *transfer = static_cast<Transfer *>(userData);
    const auto now = Transfer::Clock::now();
    if (downloaded != transfer->received) {
        transfer->received = downloaded;
        transfer->lastByte = now;
        return 0;
    }
    return now - transfer->lastByte >= std::chrono::seconds(transfer->stallSeconds) ? 1 : 0;
}

struct ReadOnlyDb {
    explicit ReadOnlyDb(const std::string &path)
    {
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            db = nullptr;
        }
    }
    ~ReadOnlyDb() { sqlite3_close(db); }
    ReadOnlyDb(const ReadOnlyDb &) = delete;
    ReadOnlyDb &operator=(const ReadOnlyDb &) = delete;

    sqlite3 *db = nullptr;
};

// The first column of every row sql gives for the text parameter; false on any error.
bool ReadColumn(sqlite3 *db, const char *sql, const std::string &param, std::vector<std::string> &values)
{
    sqlite3_stmt *stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK)
        return false;
    if (!param.empty())
        sqlite3_bind_text(stmt, 1, param.c_str(), -1, SQLITE_TRANSIENT);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        values.emplace_back(text ? text : "");
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

// Every table and column the program reads from the catalogue.
const std::vector<std::pair<const char *, std::vector<const char *>>> &CatalogueColumns()
{
    static const std::vector<std::pair<const char *, std::vector<const char *>>> columns = {
        {"tCategories", {"id", "name", "isDeleted", "orderNumber"}},
        {"tTasks", {"id", "name", "categoryId", "isDeleted", "orderNumber", "questions", "answers"}},
        {"tLevels", {"id", "name", "DefExpositionId", "DefTimeToSearchId", "DefQuestionCountId"}},
        {"tExpositions", {"id", "name"}},
        {"tTimeToSearchs", {"id", "name"}},
        {"tQuestionCounts", {"id", "name"}},
        {"tTimes", {"id", "name"}},
        {"tSounds", {"id", "name"}},
        {"tSpeeds", {"id", "name"}},
        {"tTargetTypes", {"id", "name"}},
        {"tThems", {"id", "name", "key"}},
        {"tScreens", {"id", "name", "key"}},
        {"tVersions", {"id"}},
    };
    return columns;
}

std::string FolderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

std::string TSetupDataModule::GetFromURL(const std::string &AURL)
{
    InitCurlOnce();
    CURL *curl = curl_easy_init();
    if (!curl)
        return {};
    Transfer transfer;
    transfer.stallSeconds = StallSeconds;
    curl_easy_setopt(curl, CURLOPT_URL, AURL.c_str());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, ConnectTimeoutMs);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, StallSeconds);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, WatchStall);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    const CURLcode rc = curl_easy_perform(curl);
    long status = 0;
    if (rc == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (rc != CURLE_OK || status != 200)
        return {};
    return std::move(transfer.body);
}

std::string TSetupDataModule::ServiceAddress()
{
    std::string address;
    if (dtmOptions) {
        try {
            address = dtmOptions->GetStringSetting(ServiceUrlSetting);
        } catch (const std::exception &) {
            address.clear(); // options.db not open: the built-in address still works
        }
    }
    while (!address.empty() && address.back() == '/')
        address.pop_back();
    return address.empty() ? std::string(DefaultServiceUrl) : address;
}

std::string TSetupDataModule::GetRemoteVersionInfo(const std::string &AVersionId)
{
    const QByteArray version = QByteArray::fromStdString(AVersionId).toPercentEncoding();
    return GetFromURL(ServiceAddress() + "/quillomar/api/update.php?a=check&versionId=" + version.toStdString());
}

std::string TSetupDataModule::GetRemoteTasksDb()
{
    return GetFromURL(ServiceAddress() + "/quillomar/api/update.php?a=update");
}

bool TSetupDataModule::WriteFileSynced(const std::string &APath, const std::string &AData)
{
    const int fd = ::open(APath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    bool ok = true;
    size_t written = 0;
    while (ok && written < AData.size()) {
        const ssize_t n = ::write(fd, AData.data() + written, AData.size() - written);
        if (n > 0)
            written += static_cast<size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            ok = false;
    }
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    return ok;
}

bool TSetupDataModule::IsValidTasksDb(const std::string &APath)
{
    ReadOnlyDb file(APath);
    if (!file.db)
        return false;
    std::vector<std::string> check;
    if (!ReadColumn(file.db, "PRAGMA quick_check", {}, check) || check != std::vector<std::string>{"ok"})
        return false;
    for (const auto &[table, wanted] : CatalogueColumns()) {
        std::vector<std::string> columns;
        if (!ReadColumn(file.db, "SELECT name FROM pragma_table_info(?1)", table, columns))
            return false;
        for (const char *column : wanted) {
            bool found = false;
            for (const std::string &present : columns)
                found = found || sqlite3_stricmp(present.c_str(), column) == 0;
            if (!found)
                return false;
        }
    }
    return true;
}

bool TSetupDataModule::ReplaceFile(const std::string &AFrom, const std::string &ATo)
{
    if (std::rename(AFrom.c_str(), ATo.c_str()) != 0)
        return false;
    // The new name must outlive a power cut too; a folder that cannot be synced is no failure.
    const int dir = ::open(FolderOf(ATo).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
