#pragma once

// Servers on 127.0.0.1 for the tests of the online update: a misbehaving HTTP server of the
// test's own, the real update-server as a child process, and sockets that never answer.

// own
#include "platform/signature.h"
#include "testdata.h"
// third-party
#include <httplib.h>
// Qt
#include <QElapsedTimer>
#include <QProcess>
// std
#include <arpa/inet.h>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <csignal>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testservers {

// The tests' own publisher: a key pair made for the run. The catalogues the tests serve are
// signed with its secret half, and the program under test trusts its public half.
inline const platform::signature::KeyPair &TestPublisher()
{
    static const platform::signature::KeyPair pair = platform::signature::NewKeyPair();
    return pair;
}

inline std::string SignedByTestPublisher(const std::string &bytes)
{
    return platform::signature::Sign(bytes, TestPublisher().secretKey);
}

// The update-server built beside the tests (the test target defines UPDATE_SERVER_PATH).
inline std::string UpdateServerPath()
{
    return UPDATE_SERVER_PATH;
}

// A port on 127.0.0.1 that nothing listens on: connecting is refused at once.
inline int UnusedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    ::close(fd);
    return ntohs(address.sin_port);
}

// A listening socket on 127.0.0.1 whose queue of waiting connections is full and never served:
// the system drops further connection attempts silently, so a client waits until its own
// connect time-out.
class FullBacklog
{
public:
    FullBacklog()
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        // A backlog of 0 holds one connection; the others wait in vain.
        for (int i = 0; i < 3; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
            m_fillers.push_back(fd);
        }
        port = ntohs(address.sin_port);
    }
    ~FullBacklog()
    {
        for (int fd : m_fillers)
            ::close(fd);
        ::close(m_listener);
    }
    FullBacklog(const FullBacklog &) = delete;
    FullBacklog &operator=(const FullBacklog &) = delete;

    int port = -1;

private:
    int m_listener = -1;
    std::vector<int> m_fillers;
};

// How long the update tests let a client wait on a server before they take it as hanging: a
// held or endless answer ends then, whatever the client does, so that a client that never lets
// go fails its test instead of hanging it.
constexpr std::chrono::seconds HangGuard{60};

// An HTTP server on 127.0.0.1 in a thread of the test, answering every GET with the current
// responder and recording each request's target. It stops with the object.
class LocalServer
{
public:
    using Responder = std::function<void(LocalServer &, const httplib::Request &, httplib::Response &)>;

    LocalServer()
        : m_started(std::chrono::steady_clock::now())
    {
        m_server.Get(".*", [this](const httplib::Request &request, httplib::Response &response) {
            Responder responder;
            const bool signature = request.get_param_value("a") == "signature";
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (signature && m_signDownloads) {
                    // As an honest publisher's service: the signature of what was downloaded.
                    response.set_content(SignedByTestPublisher(m_lastBody), "text/plain");
                    return;
                }
                m_targets.push_back(request.target);
                responder = m_responder;
            }
            if (responder)
                responder(*this, request, response);
            else
                response.status = 404;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_lastBody = response.body;
        });
        m_port = m_server.bind_to_any_port("127.0.0.1");
        if (m_port <= 0)
            return;
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
        // stop() only works on a running server: wait (bounded) until it accepts.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_server.is_running() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
    }
    ~LocalServer()
    {
        release();
        if (m_thread.joinable()) {
            m_server.stop();
            m_thread.join();
        }
    }
    LocalServer(const LocalServer &) = delete;
    LocalServer &operator=(const LocalServer &) = delete;

    int port() const { return m_port; }
    // The responder answers the signature requests too, with whatever the test wants.
    void answerSignaturesItself()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_signDownloads = false;
    }
    void respond(Responder responder)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_responder = std::move(responder);
    }
    std::vector<std::string> targets() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_targets;
    }
    // Keeps a stalled answer hanging until the server stops, or until the hang guard.
    void holdUntilReleased()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_releasedChanged.wait_until(lock, m_started + HangGuard, [this] { return m_released; });
    }
    // Whether the hang guard has passed since the server started: an endless answer stops
    // then, and a client that ended only when the server let go was held past it.
    bool pastHangGuard() const { return std::chrono::steady_clock::now() >= m_started + HangGuard; }

private:
    void release()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_released = true;
        }
        m_releasedChanged.notify_all();
    }

    const std::chrono::steady_clock::time_point m_started;
    httplib::Server m_server;
    std::thread m_thread;
    int m_port = -1;
    mutable std::mutex m_mutex;
    std::condition_variable m_releasedChanged;
    bool m_released = false;
    Responder m_responder;
    std::vector<std::string> m_targets;
    // Signature requests are answered with the signature of the last body served (and not
    // recorded among the targets) unless the responder is to answer them itself.
    bool m_signDownloads = true;
    std::string m_lastBody;
};

// The real update-server as a child process on a free port of 127.0.0.1; stopped with the
// object, and by the system should the test process die first.
class ServiceProcess
{
public:
    // host: the --host argument, none when empty (the service's own default).
    explicit ServiceProcess(const std::string &catalogue, const std::string &host = "127.0.0.1")
    {
        m_process.setProgram(QString::fromStdString(UpdateServerPath()));
        QStringList arguments = {QStringLiteral("--catalogue"), QString::fromStdString(catalogue),
                                 QStringLiteral("--port"), QStringLiteral("0")};
        if (!host.empty())
            arguments << QStringLiteral("--host") << QString::fromStdString(host);
        m_process.setArguments(arguments);
        m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        m_process.start();
        QElapsedTimer waited;
        waited.start();
        while (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning && waited.elapsed() < 10000)
            m_process.waitForReadyRead(1000);
        const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
        if (line.startsWith(QStringLiteral("listening on ")))
            port = line.mid(13).toInt();
    }
    ~ServiceProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    ServiceProcess(const ServiceProcess &) = delete;
    ServiceProcess &operator=(const ServiceProcess &) = delete;

    int port = 0;
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
};

inline std::string LocalAddress(int port)
{
    return "http://127.0.0.1:" + std::to_string(port);
}

// ---- catalogues to serve ----

// The version of the delivered catalogue (the highest id in tVersions).
constexpr int DeliveredVersion = 4;

inline const std::string NewSubject = "Астрономия";
// The delivered catalogue plus one subject with one task, as version 99; the subject comes last.
inline const std::string NewerCatalogueSql = "INSERT INTO tCategories (id, name, isDeleted, orderNumber) VALUES (7, '"
    + NewSubject + "', 0, 100);"
    + testdata::taskInsert(1000, 7, 1, "Планеты по порядку", "1|2|3|4|5|6|7|8",
                           "Меркурий|Венера|Земля|Марс|Юпитер|Сатурн|Уран|Нептун")
    + "INSERT INTO tVersions (id) VALUES (99);";

// Makes the file at path from the delivered catalogue (the one the build made) and extraSql;
// returns its bytes.
inline std::string MakeCatalogue(const std::string &path, const std::string &extraSql)
{
    std::filesystem::remove(path);
    std::filesystem::copy_file(testdata::appPath("tasks.db"), path);
    if (!extraSql.empty())
        testdata::execSql(path, extraSql);
    // Signed beside it, as quillomar-admin catalogue sign does, for the update-server to serve.
    const std::string bytes = testdata::readFile(path);
    std::ofstream(path + ".sig") << SignedByTestPublisher(bytes) << "\n";
    return bytes;
}

} // namespace testservers
