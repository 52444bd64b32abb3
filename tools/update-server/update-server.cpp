// The update service for the task catalogue: a small HTTP server a school runs on a computer
// that every copy of the game can reach.
//
//   update-server --catalogue PATH/tasks.db [--port N] [--host ADDRESS]
//
// GET /quillomar/api/update.php?a=check&versionId=V
//     "2" and a message when the catalogue's version (the highest id of tVersions) is above V,
//     otherwise "1" and a message. A V that is missing or not a number counts as 0.
//     Both answers name the catalogue's version in the header X-Catalogue-Version.
// GET /quillomar/api/update.php?a=update
//     the catalogue file itself.
// GET /quillomar/api/update.php?a=signature
//     the catalogue's signature: the file PATH/tasks.db.sig that quillomar-admin catalogue
//     sign writes beside it (404 while there is none).
// Anything else is answered 404 (405 for other methods). The catalogue is read afresh for
// every request, so a newer one can be put in place (copied beside it, then renamed over it)
// while the server runs. A catalogue or signature that is no regular file (a pipe, a device) is
// answered 500, never waited on.
//
// It listens on 127.0.0.1 unless --host names another address (0.0.0.0 for every one). Port 0
// takes a free port. Once listening, the server prints "listening on PORT".
//
// One thread serves every connection through poll(): a client that sends its request slowly,
// or never finishes it, holds one table slot and no thread, and is dropped at the limits below.
// (The HTTP library of Debian 12 is built without limits on the number of header lines or
// on the time a whole request may take, and serves every connection on a thread of a small
// pool, so a few slow clients could keep every other one waiting.)

// own
#include "answers.h"
// third-party
#include <sqlite3.h>
// std
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <memory>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <poll.h>
#include <string>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A signature file is one line of base64; a longer file is no signature.
constexpr size_t MaxSignatureBytes = 1024;
// Connections held at once; when full, the one that has waited longest for its request is
// dropped to make room.
constexpr size_t MaxConnections = 256;
// The request line and headers together, and the number of header lines.
constexpr size_t MaxRequestHeadBytes = 16 * 1024;
constexpr size_t MaxHeaderLines = 64;
// The whole request head must arrive within this time after the connection is taken.
constexpr auto RequestHeadTimeout = std::chrono::seconds(10);
// A client that takes no byte of the answer for this long is dropped...
constexpr auto SendStallTimeout = std::chrono::seconds(30);
// ...and so is one whose answer takes longer than this in all.
constexpr auto SendTimeout = std::chrono::seconds(600);
// One request per connection: every answer says "Connection: close".
constexpr int ListenBacklog = 128;
// The catalogue may be locked briefly while it is being replaced.
constexpr int CatalogueBusyTimeoutMs = 1000;

const char *const Usage =
    "Использование: update-server --catalogue ПУТЬ/tasks.db [--port N] [--host АДРЕС]\n"
    "  --host: адрес, на котором ждать запросов; по умолчанию 127.0.0.1 (только этот компьютер),\n"
    "          0.0.0.0 — все адреса компьютера\n";

std::optional<long long> ParseInteger(const std::string &text)
{
    long long value = 0;
    const char *end = text.data() + text.size();
    const auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// The regular file at path, opened for reading without waiting on what is not one: opening a
// pipe (FIFO) waits for ever for a writer, and a device may never end. -1 when it cannot be
// opened, with errno; EINVAL when it is no regular file.
int OpenRegular(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat info {
    };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

// The catalogue's version, read-only; nothing when the file cannot be read.
std::optional<long long> CatalogueVersion(const std::string &path)
{
    // SQLite opens the file by its name and would wait on a pipe: it is looked at first.
    const int file = OpenRegular(path);
    if (file < 0)
        return std::nullopt;
    sqlite3 *db = nullptr;
    std::optional<long long> version;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(db, CatalogueBusyTimeoutMs);
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT max(id) FROM tVersions", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            version = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    ::close(file);
    return version;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(const std::string &text)
{
    std::string decoded;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() + 0 && HexDigit(text[i + 1]) >= 0 && HexDigit(text[i + 2]) >= 0) {
            decoded += static_cast<char>(HexDigit(text[i + 1]) * 16 + HexDigit(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i] == '+' ? ' ' : text[i];
        }
    }
    return decoded;
}

// The value of the first query parameter name, empty when it is missing.
std::string QueryParam(const std::string &query, const std::string &name)
{
    size_t start = 0;
    while (start <= query.size()) {
        size_t end = query.find('&', start);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(start, end - start);
        const size_t equals = pair.find('=');
        if (PercentDecode(pair.substr(0, equals)) == name)
            return equals == std::string::npos ? std::string() : PercentDecode(pair.substr(equals + 1));
        start = end + 1;
    }
    return {};
}

struct Connection {
    int fd = -1;
    Clock::time_point accepted;
    Clock::time_point lastProgress;
    std::string request;
    bool answering = false;
    std::string head; // the answer's status line and headers, then a small body
    size_t headSent = 0;
    int file = -1; // the catalogue, sent after head
    off_t fileOffset = 0;
    off_t fileSize = 0;

    ~Connection()
    {
        if (file >= 0)
            ::close(file);
        if (fd >= 0)
            ::close(fd);
    }
};

std::string StatusLine(int status)
{
    switch (status) {
    case 200:
        return "200 OK";
    case 400:
        return "400 Bad Request";
    case 404:
        return "404 Not Found";
    case 405:
        return "405 Method Not Allowed";
    case 413:
        return "413 Content Too Large";
    case 431:
        return "431 Request Header Fields Too Large";
    default:
        return "500 Internal Server Error";
    }
}

void Answer(Connection &connection, int status, const std::string &body = {},
            const std::string &type = "text/plain; charset=utf-8", off_t fileSize = -1,
            const std::string &extraHeaders = {})
{
    const off_t length = fileSize >= 0 ? fileSize : static_cast<off_t>(body.size());
    connection.head = "HTTP/1.1 " + StatusLine(status) + "\r\nContent-Type: " + type
        + "\r\nContent-Length: " + std::to_string(length) + "\r\n" + extraHeaders + "Connection: close\r\n\r\n" + body;
    connection.headSent = 0;
    connection.answering = true;
    connection.lastProgress = Clock::now();
}

class Service
{
public:
    explicit Service(std::string catalogue)
        : m_catalogue(std::move(catalogue))
    {
    }

    // The answer to a complete request head.
    void Respond(Connection &connection)
    {
        const std::string &request = connection.request;
        const size_t lineEnd = request.find('\n');
        std::string line = request.substr(0, lineEnd);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t space1 = line.find(' ');
        const size_t space2 = space1 == std::string::npos ? std::string::npos : line.find(' ', space1 + 1);
        if (space2 == std::string::npos || line.compare(space2 + 1, 5, "HTTP/") != 0)
            return Answer(connection, 400);
        const std::string method = line.substr(0, space1);
        const std::string target = line.substr(space1 + 1, space2 - space1 - 1);
        if (HasBody(request))
            return Answer(connection, 413);
        if (method != "GET")
            return Answer(connection, 405);
        const size_t question = target.find('?');
        const std::string path = target.substr(0, question);
        const std::string query = question == std::string::npos ? std::string() : target.substr(question + 1);
        if (path != "/quillomar/api/update.php")
            return Answer(connection, 404);
        const std::string action = QueryParam(query, "a");
        if (action == "check")
            return AnswerCheck(connection, QueryParam(query, "versionId"));
        if (action == "update")
            return AnswerUpdate(connection);
        if (action == "signature")
            return AnswerSignature(connection);
        return Answer(connection, 404);
    }

private:
    static bool HasBody(const std::string &request)
    {
        std::string lower(request);
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        return lower.find("\ntransfer-encoding:") != std::string::npos
            || (lower.find("\ncontent-length:") != std::string::npos
                && lower.find("\ncontent-length: 0\r") == std::string::npos
                && lower.find("\ncontent-length:0\r") == std::string::npos);
    }

    void AnswerCheck(Connection &connection, const std::string &clientVersionText)
    {
        const std::optional<long long> version = CatalogueVersion(m_catalogue);
        if (!version)
            return Answer(connection, 500);
        const long long clientVersion = ParseInteger(clientVersionText).value_or(0);
        // The client installs nothing above the version named here.
        const std::string offered = "X-Catalogue-Version: " + std::to_string(*version) + "\r\n";
        if (*version > clientVersion)
            return Answer(connection, 200, updateanswers::Newer(*version), "text/plain; charset=utf-8", -1, offered);
        Answer(connection, 200, updateanswers::Newest, "text/plain; charset=utf-8", -1, offered);
    }

    // The catalogue's signature, the file beside it with ".sig" added (one line of text).
    void AnswerSignature(Connection &connection)
    {
        const int file = OpenRegular(m_catalogue + ".sig");
        if (file < 0)
            return Answer(connection, errno == EINVAL ? 500 : 404);
        char buffer[MaxSignatureBytes];
        const ssize_t n = ::read(file, buffer, sizeof buffer);
        ::close(file);
        if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer)
            return Answer(connection, 500);
        Answer(connection, 200, std::string(buffer, static_cast<size_t>(n)));
    }

    void AnswerUpdate(Connection &connection)
    {
        // Opened now: a catalogue renamed over this one later does not change this answer.
        const int file = OpenRegular(m_catalogue);
        struct stat info {
        };
        if (file < 0 || ::fstat(file, &info) != 0) {
            if (file >= 0)
                ::close(file);
            return Answer(connection, 500);
        }
        connection.file = file;
        connection.fileOffset = 0;
        connection.fileSize = info.st_size;
        Answer(connection, 200, {}, "application/octet-stream", info.st_size);
    }

    std::string m_catalogue;
};

// Reads what has arrived; true while the connection lives.
bool ReadRequest(Connection &connection, Service &service)
{
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::recv(connection.fd, buffer, sizeof buffer, 0);
        if (n == 0)
            return false;
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        connection.request.append(buffer, static_cast<size_t>(n));
        size_t end = connection.request.find("\r\n\r\n");
        if (end == std::string::npos)
            end = connection.request.find("\n\n");
        const size_t headBytes = end == std::string::npos ? connection.request.size() : end;
        const size_t lines = static_cast<size_t>(
            std::count(connection.request.begin(), connection.request.begin() + static_cast<long>(headBytes), '\n'));
        if (headBytes > MaxRequestHeadBytes || lines > MaxHeaderLines + 1) {
            connection.request.clear();
            Answer(connection, 431);
            return true;
        }
        if (end != std::string::npos) {
            connection.request.resize(end + 2);
            service.Respond(connection);
            return true;
        }
    }
}

// Sends what the socket takes; true while there is more to send.
bool WriteAnswer(Connection &connection)
{
    while (connection.headSent < connection.head.size()) {
        const ssize_t n = ::send(connection.fd, connection.head.data() + connection.headSent,
                                 connection.head.size() - connection.headSent, MSG_NOSIGNAL);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        connection.headSent += static_cast<size_t>(n);
        connection.lastProgress = Clock::now();
    }
    while (connection.file >= 0 && connection.fileOffset < connection.fileSize) {
        const ssize_t n = ::sendfile(connection.fd, connection.file, &connection.fileOffset,
                                     static_cast<size_t>(connection.fileSize - connection.fileOffset));
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        if (n == 0)
            return false; // the file shrank under us: the client sees a short answer
        connection.lastProgress = Clock::now();
    }
    return false;
}

int Listen(const std::string &host, int port, int &boundPort)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo *addresses = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &addresses) != 0)
        return -1;
    int fd = -1;
    for (addrinfo *address = addresses; address && fd < 0; address = address->ai_next) {
        fd = ::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, address->ai_protocol);
        if (fd < 0)
            continue;
        const int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(fd, address->ai_addr, address->ai_addrlen) != 0 || ::listen(fd, ListenBacklog) != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(addresses);
    if (fd < 0)
        return -1;
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&bound), &length);
    boundPort = bound.ss_family == AF_INET6 ? ntohs(reinterpret_cast<sockaddr_in6 *>(&bound)->sin6_port)
                                            : ntohs(reinterpret_cast<sockaddr_in *>(&bound)->sin_port);
    return fd;
}

void Serve(int listener, Service &service)
{
    std::vector<std::unique_ptr<Connection>> connections;
    std::vector<pollfd> fds;
    for (;;) {
        const auto now = Clock::now();
        // Drop those over their time.
        connections.erase(std::remove_if(connections.begin(), connections.end(),
                                         [now](const std::unique_ptr<Connection> &c) {
                                             return c->answering ? (now - c->lastProgress > SendStallTimeout
                                                                    || now - c->accepted > SendTimeout)
                                                                 : now - c->accepted > RequestHeadTimeout;
                                         }),
                          connections.end());

        fds.clear();
        fds.push_back({listener, POLLIN, 0});
        for (const auto &connection : connections)
            fds.push_back({connection->fd, static_cast<short>(connection->answering ? POLLOUT : POLLIN), 0});
        if (::poll(fds.data(), fds.size(), 1000) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }

        std::vector<bool> alive(connections.size(), true);
        for (size_t i = 0; i < connections.size(); ++i) {
            const short events = fds[i + 1].revents;
            if (!events)
                continue;
            Connection &connection = *connections[i];
            if (!connection.answering && (events & (POLLIN | POLLHUP | POLLERR)))
                alive[i] = ReadRequest(connection, service);
            if (alive[i] && connection.answering)
                alive[i] = WriteAnswer(connection);
        }
        size_t kept = 0;
        for (size_t i = 0; i < connections.size(); ++i) {
            if (alive[i])
                connections[kept++] = std::move(connections[i]);
        }
        connections.resize(kept);

        if (fds[0].revents & POLLIN) {
            for (;;) {
                const int fd = ::accept4(listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0)
                    break;
                if (connections.size() >= MaxConnections) {
                    // Make room by dropping the connection that has waited longest for its
                    // request; when every one is being answered, the newcomer waits its turn.
                    auto oldest = connections.end();
                    for (auto it = connections.begin(); it != connections.end(); ++it) {
                        if (!(*it)->answering && (oldest == connections.end() || (*it)->accepted < (*oldest)->accepted))
                            oldest = it;
                    }
                    if (oldest == connections.end()) {
                        ::close(fd);
                        continue;
                    }
                    connections.erase(oldest);
                }
                auto connection = std::make_unique<Connection>();
                connection->fd = fd;
                connection->accepted = connection->lastProgress = Clock::now();
                connections.push_back(std::move(connection));
            }
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    std::string catalogue;
    std::string host = "127.0.0.1";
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
                std::cerr << "update-server: неверный порт «" << args[i] << "»\n" << Usage;
                return 2;
            }
            port = static_cast<int>(*value);
        } else if (args[i] == "--help" || args[i] == "-h") {
            std::cout << Usage;
            return 0;
        } else {
            std::cerr << "update-server: непонятный аргумент «" << args[i] << "»\n" << Usage;
            return 2;
        }
    }
    if (catalogue.empty()) {
        std::cerr << Usage;
        return 2;
    }
    const int file = OpenRegular(catalogue);
    if (file < 0) {
        const char *why = "не открывается для чтения";
        if (errno == EINVAL)
            why = "— не обычный файл (канал, устройство или папка)";
        else if (errno == ENOENT)
            why = "не найден";
        std::cerr << "update-server: файл «" << catalogue << "» " << why << "\n";
        return 1;
    }
    ::close(file);
    if (!CatalogueVersion(catalogue)) {
        std::cerr << "update-server: файл «" << catalogue
                  << "» не является каталогом заданий (нет таблицы tVersions)\n";
        return 1;
    }
    std::signal(SIGPIPE, SIG_IGN);

    int boundPort = 0;
    const int listener = Listen(host, port, boundPort);
    if (listener < 0) {
        std::cerr << "update-server: не удалось ждать запросов на " << host << ":" << port
                  << " (адрес неверен или порт занят)\n";
        return 1;
    }
    std::cout << "listening on " << boundPort << std::endl;
    Service service(catalogue);
    Serve(listener, service);
    return 1;
}
