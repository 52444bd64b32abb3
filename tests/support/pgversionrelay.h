#pragma once

// std
#include <string>
#include <thread>

namespace testdata {

// A loopback relay in front of the suite's PostgreSQL server that tells each client another
// server version: the server's "server_version" parameter is replaced on its way to the
// client, everything else passes unchanged. So a test meets a server of an older major
// version on a real connection. Clients connect with sslmode=disable and gssencmode=disable
// (see uri()), so that the stream is the plain protocol from its first byte.
class PgVersionRelay
{
public:
    PgVersionRelay(int targetPort, std::string version);
    ~PgVersionRelay();
    PgVersionRelay(const PgVersionRelay &) = delete;
    PgVersionRelay &operator=(const PgVersionRelay &) = delete;

    // The URI of database on the relay, for user.
    std::string uri(const std::string &database, const std::string &user = "postgres") const;

private:
    void run();
    void relay(int client);

    int m_targetPort;
    std::string m_version;
    int m_listener = -1;
    int m_port = 0;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
};

} // namespace testdata
