// own
#include "pgversionrelay.h"
#include "loopback.h"
// std
#include <arpa/inet.h>
#include <cstdint>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace testdata {

namespace {

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

uint32_t readLength(const std::string &buffer, size_t at)
{
    uint32_t length;
    std::memcpy(&length, buffer.data() + at, 4);
    return ntohl(length);
}

} // namespace

PgVersionRelay::PgVersionRelay(int targetPort, std::string version)
    : m_targetPort(targetPort)
    , m_version(std::move(version))
{
    if (pipe(m_wake) != 0)
        throw std::runtime_error("pipe");
    m_listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(0);
    if (bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || listen(m_listener, 16) != 0)
        throw std::runtime_error("the relay cannot listen");
    socklen_t length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { run(); });
}

PgVersionRelay::~PgVersionRelay()
{
    const char byte = 1;
    (void)!write(m_wake[1], &byte, 1);
    m_thread.join();
    close(m_listener);
    close(m_wake[0]);
    close(m_wake[1]);
}

std::string PgVersionRelay::uri(const std::string &database, const std::string &user) const
{
    return "postgresql://" + user + "@127.0.0.1:" + std::to_string(m_port) + "/" + database
        + "?sslmode=disable&gssencmode=disable";
}

void PgVersionRelay::run()
{
    for (;;) {
        pollfd fds[] = {{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0 || fds[0].revents)
            return;
        const int client = accept(m_listener, nullptr, nullptr);
        if (client >= 0) {
            relay(client);
            close(client);
        }
    }
}

// One connection at a time, to its end: the client's bytes go on as they are; the server's
// are cut into messages (a type byte and a length), and the version message is written anew.
void PgVersionRelay::relay(int client)
{
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = loopback(m_targetPort);
    if (connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        close(server);
        return;
    }
    std::string fromServer;
    for (;;) {
        pollfd fds[] = {{client, POLLIN, 0}, {server, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (poll(fds, 3, -1) < 0 || fds[2].revents)
            break;
        char buffer[16384];
        if (fds[0].revents) {
            const ssize_t n = read(client, buffer, sizeof buffer);
            if (n <= 0 || !writeAll(server, buffer, static_cast<size_t>(n)))
                break;
        }
        if (fds[1].revents) {
            const ssize_t n = read(server, buffer, sizeof buffer);
            if (n <= 0)
                break;
            fromServer.append(buffer, static_cast<size_t>(n));
            size_t at = 0;
            std::string out;
            while (fromServer.size() - at >= 5 && fromServer.size() - at >= 1 + readLength(fromServer, at + 1)) {
                const uint32_t length = readLength(fromServer, at + 1);
                std::string message = fromServer.substr(at, 1 + length);
                static const std::string versionName("server_version\0", 15);
                if (message[0] == 'S' && message.compare(5, versionName.size(), versionName) == 0) {
                    const std::string body = versionName + m_version + '\0';
                    const uint32_t newLength = htonl(static_cast<uint32_t>(4 + body.size()));
                    message = std::string(1, 'S') + std::string(reinterpret_cast<const char *>(&newLength), 4) + body;
                }
                out += message;
                at += 1 + length;
            }
            fromServer.erase(0, at);
            if (!writeAll(client, out.data(), out.size()))
                break;
        }
    }
    close(server);
}

} // namespace testdata
