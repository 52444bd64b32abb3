// The update service for the task catalogue: a small HTTP server a school runs on a computer
// that every copy of the game can reach.
//
//   update-server --catalogue PATH/tasks.db [--port N] [--host ADDRESS]
//
// GET /quillomar/api/update.php?a=check&versionId=V
//     "2" and a message when the catalogue's version (the highest id of tVersions) is above V,
//     otherwise "1" and a message. A V that is missing or not a number counts as 0.
// GET /quillomar/api/update.php?a=update
//     the catalogue file itself.
// Anything else is answered 404. The catalogue is read afresh for every request, so a newer
// one can be put in place (copied beside it, then renamed over it) while the server runs.
//
// Port 0 takes a free port. Once listening, the server prints "listening on PORT".

// third-party
#include <httplib.h>
#include <sqlite3.h>
// std
#include <charconv>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

const char *const Usage = "usage: update-server --catalogue PATH/tasks.db [--port N] [--host ADDRESS]\n";

std::optional<long long> ParseInteger(const std::string &text)
{
    long long value = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// The catalogue's version, read-only; nothing when the file cannot be read.
std::optional<long long> CatalogueVersion(const std::string &path)
{
    sqlite3 *db = nullptr;
    std::optional<long long> version;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, 5000);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT max(id) FROM tVersions", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            version = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return version;
}

std::optional<std::string> ReadWholeFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return bytes.str();
}

void AnswerCheck(const std::string &catalogue, const httplib::Request &request, httplib::Response &response)
{
    const std::optional<long long> version = CatalogueVersion(catalogue);
    if (!version) {
        response.status = 500;
        return;
    }
    const long long clientVersion = ParseInteger(request.get_param_value("versionId")).value_or(0);
    std::string body;
    if (*version > clientVersion)
        body = "2Доступна новая версия каталога заданий: " + std::to_string(*version)
            + ".\nНажмите «Обновить», чтобы установить её.";
    else
        body = "1У вас самая новая версия каталога заданий.";
    response.set_content(body, "text/plain; charset=utf-8");
}

void AnswerUpdate(const std::string &catalogue, httplib::Response &response)
{
    const std::optional<std::string> bytes = ReadWholeFile(catalogue);
    if (!bytes) {
        response.status = 500;
        return;
    }
    response.set_content(*bytes, "application/octet-stream");
}

} // namespace

int main(int argc, char **argv)
{
    std::string catalogue;
    std::string host = "0.0.0.0";
    int port = 8080;
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        const bool hasValue = i + 1 < args.size();
        if (args[i] == "--catalogue" && hasValue) {
            catalogue = args[++i];
        } else if (args[i] == "--host" && hasValue) {
            host = args[++i];
        } else if (args[i] == "--port" && hasValue) {
            const std::optional<long long> value = ParseInteger(args[++i]);
            if (!value || *value < 0 || *value > 65535) {
                std::cerr << "update-server: bad port " << args[i] << "\n" << Usage;
                return 2;
            }
            port = static_cast<int>(*value);
        } else {
            std::cerr << Usage;
            return 2;
        }
    }
    if (catalogue.empty()) {
        std::cerr << Usage;
        return 2;
    }
    if (!CatalogueVersion(catalogue)) {
        std::cerr << "update-server: " << catalogue << " is not a task catalogue\n";
        return 1;
    }

    httplib::Server server;
    server.Get("/quillomar/api/update.php", [&](const httplib::Request &request, httplib::Response &response) {
        const std::string action = request.get_param_value("a");
        if (action == "check")
            AnswerCheck(catalogue, request, response);
        else if (action == "update")
            AnswerUpdate(catalogue, response);
        else
            response.status = 404;
    });

    if (port == 0) {
        port = server.bind_to_any_port(host);
        if (port < 0) {
            std::cerr << "update-server: cannot listen on " << host << "\n";
            return 1;
        }
    } else if (!server.bind_to_port(host, port)) {
        std::cerr << "update-server: cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    std::cout << "listening on " << port << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
