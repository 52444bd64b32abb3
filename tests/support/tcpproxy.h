#pragma once

// std
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace testdata {

// A loopback TCP relay in front of a server, which a test can cut like a network cable: cut()
// drops every connection and refuses new ones (the server seems away), restore() listens again
// on the same port. stall() stops it as a stopped server process is stopped: what clients send
// is taken and nothing answers, new connections wait unanswered; resume() relays again, what
// was sent meanwhile first.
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
    // The stall ends by itself after atMost, so that a client that never gives up is not held
    // for ever.
    void stall(std::chrono::milliseconds atMost);
    void resume();
    // Whether a stall is on: neither resumed nor ended by itself.
    bool stalled();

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
    bool m_stalled = false;
    std::chrono::steady_clock::time_point m_stallEnds;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

} // namespace testdata
