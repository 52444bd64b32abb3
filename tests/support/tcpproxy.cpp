// own
#include "tcpproxy.h"
#include "loopback.h"
// std
#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testdata {

TcpProxy::TcpProxy(int targetPort)
    : m_targetPort(targetPort)
{
    if (pipe(m_wake) != 0)
        throw std::runtime_error("pipe");
    listen();
    m_thread = std::thread([this] { run(); });
}

TcpProxy::~TcpProxy()
{
    m_stop = true;
    wake();
    m_thread.join();
    if (m_listener >= 0)
        close(m_listener);
    close(m_wake[0]);
    close(m_wake[1]);
}

void TcpProxy::listen()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int yes = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address = loopback(m_port);
    if (bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        close(fd);
        throw std::runtime_error("the proxy cannot listen");
    }
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_listener = fd;
}

void TcpProxy::wake()
{
    const char byte = 1;
    (void)!write(m_wake[1], &byte, 1);
}

void TcpProxy::cut()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_cut = true;
        m_dropAll = true;
    }
    wake();
    // Wait until the relay has let go of the port: a connection attempt is refused from now on.
    for (int i = 0; i < 1000; ++i) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_listener < 0 && !m_dropAll)
                return;
        }
        std::this_thread::yield();
        usleep(1000);
    }
}

void TcpProxy::restore()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_listener < 0)
        listen();
    m_cut = false;
    wake();
}

void TcpProxy::stall(std::chrono::milliseconds atMost)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stalled = true;
        m_stallEnds = std::chrono::steady_clock::now() + atMost;
    }
    wake();
}

void TcpProxy::resume()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stalled = false;
    }
    wake();
}

bool TcpProxy::stalled()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stalled && std::chrono::steady_clock::now() < m_stallEnds;
}

void TcpProxy::run()
{
    std::vector<std::pair<int, int>> pairs; // client, server
    while (!m_stop) {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_dropAll) {
                for (auto [client, server] : pairs) {
                    close(client);
                    close(server);
                }
                pairs.clear();
                if (m_listener >= 0) {
                    close(m_listener);
                    m_listener = -1;
                }
                m_dropAll = false;
            }
        }
        std::vector<pollfd> fds;
        fds.push_back({m_wake[0], POLLIN, 0});
        int listener;
        int timeoutMs = 1000;
        bool stalled;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            listener = m_cut ? -1 : m_listener;
            const auto now = std::chrono::steady_clock::now();
            if (m_stalled && now >= m_stallEnds)
                m_stalled = false;
            stalled = m_stalled;
            if (stalled)
                timeoutMs = static_cast<int>(std::min<long long>(
                    1000, std::chrono::duration_cast<std::chrono::milliseconds>(m_stallEnds - now).count() + 1));
        }
        fds.push_back({listener, POLLIN, 0});
        for (auto [client, server] : pairs) {
            fds.push_back({client, POLLIN, 0});
            fds.push_back({server, POLLIN, 0});
        }
        // Stalled, nothing is read or accepted: the kernel keeps what comes meanwhile.
        if (stalled)
            for (size_t i = 1; i < fds.size(); ++i)
                fds[i].fd = -1;
        if (poll(fds.data(), fds.size(), timeoutMs) < 0 && errno != EINTR)
            break;
        if (fds[0].revents) {
            char buffer[64];
            (void)!read(m_wake[0], buffer, sizeof buffer);
            continue;
        }
        // Only the pairs that were polled are read now; a new one joins the next round.
        const size_t polled = pairs.size();
        if (listener >= 0 && (fds[1].revents & POLLIN)) {
            const int client = accept(listener, nullptr, nullptr);
            const int server = socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in address = loopback(m_targetPort);
            if (client >= 0 && connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                pairs.emplace_back(client, server);
            } else {
                if (client >= 0)
                    close(client);
                close(server);
            }
        }
        std::vector<std::pair<int, int>> alive(pairs.begin() + static_cast<std::ptrdiff_t>(polled), pairs.end());
        for (size_t i = 0; i < polled; ++i) {
            bool open = true;
            for (int side = 0; side < 2 && open; ++side) {
                const pollfd &fd = fds[2 + 2 * i + static_cast<size_t>(side)];
                if (!(fd.revents & (POLLIN | POLLHUP | POLLERR)))
                    continue;
                char buffer[16384];
                const ssize_t n = read(fd.fd, buffer, sizeof buffer);
                const int to = side == 0 ? pairs[i].second : pairs[i].first;
                if (n <= 0 || write(to, buffer, static_cast<size_t>(n)) != n)
                    open = false;
            }
            if (open) {
                alive.push_back(pairs[i]);
            } else {
                close(pairs[i].first);
                close(pairs[i].second);
            }
        }
        pairs = std::move(alive);
    }
    for (auto [client, server] : pairs) {
        close(client);
        close(server);
    }
}

} // namespace testdata
