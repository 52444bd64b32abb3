#pragma once

// std
#include <atomic>
#include <mutex>
#include <thread>

namespace testdata {

// A loopback TCP relay in front of a server, which a test can cut like a network cable: cut()
// drops every connection and refuses new ones (the server seems away), restore() listens again
// on the same port.
class TcpProxy
{
public:
    explicit TcpProxy(int targetPort);
    ~TcpProxy();
    TcpProxy(const TcpProxy &) = delete;
    TcpProxy &operator=(const TcpProxy &) = delete;

    int port() const { return m_port; }
    void cut();
    void restore();

private:
    void listen();
    void run();
    void wake();

    int m_targetPort;
    int m_port = 0;
    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::mutex m_mutex;
    bool m_cut = false;
    bool m_dropAll = false;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace testdata
