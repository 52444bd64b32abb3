// The reference update service (tools/update-server) as a child process: its answers, and
// its answers to a normal client while slow and oversized clients press on it.

// own
#include "modules/setup.h"
#include "testdata.h"
#include "platform/signature.h"
#include "update-server/answers.h"
#include "updateservers.h"
// Qt
#include <QProcess>
#include <QTemporaryDir>
// third-party
#include <gtest/gtest.h>
#include <httplib.h>
// std
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <ostream>
#include <thread>
#include <unistd.h>
#include <vector>

using testdata::execSql;
using testdata::readFile;
using namespace testservers;

namespace fs = std::filesystem;

namespace {

// ---- the update-server's answers ----

struct ServiceAnswer {
    const char *name;
    const char *target;
    int status;
    std::string body; // "" with catalogue: the catalogue's bytes
    bool catalogue = false;
};

void PrintTo(const ServiceAnswer &c, std::ostream *out)
{
    *out << c.name;
}

class UpdateServerTest : public ::testing::TestWithParam<ServiceAnswer>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        catalogue = MakeCatalogue(dir.path().toStdString() + "/tasks.db", NewerCatalogueSql);
        service = std::make_unique<ServiceProcess>(dir.path().toStdString() + "/tasks.db");
        ASSERT_GT(service->port, 0);
    }

    QTemporaryDir dir;
    std::string catalogue;
    std::unique_ptr<ServiceProcess> service;
};

TEST_P(UpdateServerTest, answersTheApi)
{
    const ServiceAnswer &c = GetParam();
    httplib::Client client("127.0.0.1", service->port);
    const httplib::Result result = client.Get(c.target);
    ASSERT_TRUE(result) << httplib::to_string(result.error());
    EXPECT_EQ(result->status, c.status);
    if (c.catalogue) {
        EXPECT_TRUE(result->body == catalogue) << "got " << result->body.size() << " bytes";
        EXPECT_EQ(result->get_header_value("Content-Type"), "application/octet-stream");
    } else if (c.status == 200) {
        EXPECT_EQ(result->body, c.body);
    }
    // Every check names the version on offer, which the client installs nothing above.
    if (std::string(c.target).find("a=check") != std::string::npos) {
        EXPECT_EQ(result->get_header_value("X-Catalogue-Version"), "99");
    }
}

// The signature lies beside the catalogue; until it is there, the service says it has none.
TEST_F(UpdateServerTest, servesTheSignatureBesideTheCatalogue)
{
    httplib::Client client("127.0.0.1", service->port);
    httplib::Result result = client.Get("/quillomar/api/update.php?a=signature");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
    EXPECT_TRUE(platform::signature::Verify(catalogue, result->body, TestPublisher().publicKey)) << result->body;
    fs::remove(dir.path().toStdString() + "/tasks.db.sig");
    result = client.Get("/quillomar/api/update.php?a=signature");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 404);
}

const std::string Offered = updateanswers::Newer(99);
const std::string Newest = updateanswers::Newest;

INSTANTIATE_TEST_SUITE_P(
    Requests, UpdateServerTest,
    ::testing::Values(ServiceAnswer{"older", "/quillomar/api/update.php?a=check&versionId=1", 200, Offered},
                      ServiceAnswer{"olderByOne", "/quillomar/api/update.php?a=check&versionId=98", 200, Offered},
                      ServiceAnswer{"same", "/quillomar/api/update.php?a=check&versionId=99", 200, Newest},
                      ServiceAnswer{"newer", "/quillomar/api/update.php?a=check&versionId=100", 200, Newest},
                      ServiceAnswer{"notANumber", "/quillomar/api/update.php?a=check&versionId=abc", 200, Offered},
                      ServiceAnswer{"numberWithTail", "/quillomar/api/update.php?a=check&versionId=100x", 200, Offered},
                      ServiceAnswer{"empty", "/quillomar/api/update.php?a=check&versionId=", 200, Offered},
                      ServiceAnswer{"missing", "/quillomar/api/update.php?a=check", 200, Offered},
                      ServiceAnswer{"download", "/quillomar/api/update.php?a=update", 200, "", true},
                      ServiceAnswer{"otherAction", "/quillomar/api/update.php?a=delete", 404, ""},
                      ServiceAnswer{"noAction", "/quillomar/api/update.php", 404, ""},
                      ServiceAnswer{"otherPath", "/quillomar/api/other.php?a=update", 404, ""}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- what is no catalogue file ----

// A pipe in the catalogue's place would keep whoever opens it waiting for a writer that never
// comes. Given at the start, it is refused there.
TEST(UpdateServerFiles, aPipeGivenAsTheCatalogueIsRefusedAtTheStart)
{
    QTemporaryDir dir;
    const std::string pipe = dir.path().toStdString() + "/tasks.db";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    QProcess service;
    service.start(QString::fromStdString(UpdateServerPath()),
                  {"--catalogue", QString::fromStdString(pipe), "--port", "0"});
    ASSERT_TRUE(service.waitForFinished(10000)) << "the service waits on the pipe";
    EXPECT_EQ(service.exitCode(), 1);
    const std::string said = service.readAllStandardError().toStdString();
    EXPECT_NE(said.find("не обычный файл"), std::string::npos) << said;
}

// Put in the place of the catalogue or of its signature while the service runs, a pipe is
// answered as an error, and the service goes on answering.
TEST_F(UpdateServerTest, aPipePutInPlaceOfTheCatalogueIsAnsweredAsAnError)
{
    const std::string path = dir.path().toStdString() + "/tasks.db";
    const std::string pipe = dir.path().toStdString() + "/pipe";
    httplib::Client client("127.0.0.1", service->port);
    client.set_read_timeout(10, 0);
    const auto status = [&](const std::string &action) {
        const httplib::Result result = client.Get("/quillomar/api/update.php?a=" + action);
        return result ? result->status : -1;
    };
    struct Case {
        std::string replaced;
        int check, update, signature;
    };
    for (const Case &c : {Case{path, 500, 500, 200}, Case{path + ".sig", 200, 200, 500}}) {
        SCOPED_TRACE(c.replaced);
        ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
        fs::rename(pipe, c.replaced);
        ASSERT_EQ(status("check"), c.check);
        ASSERT_EQ(status("update"), c.update);
        ASSERT_EQ(status("signature"), c.signature);
        fs::remove(c.replaced);
        MakeCatalogue(path, NewerCatalogueSql);
        ASSERT_EQ(status("check"), 200);
        ASSERT_EQ(status("update"), 200);
        ASSERT_EQ(status("signature"), 200);
    }
}

// ---- under pressure from slow and oversized clients ----

// A client socket to 127.0.0.1:port, or -1.
int ConnectTo(int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool SendText(int fd, const std::string &text)
{
    return ::send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// Whether the connection fd is still open and unanswered: the service has neither answered
// nor closed it.
bool StillWaiting(int fd)
{
    char byte;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
}

// The resident memory of a process, in bytes.
long long ResidentMemory(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stoll(line.substr(6)) * 1024;
    }
    return -1;
}

class ServicePressureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        MakeCatalogue(dir.path().toStdString() + "/tasks.db", NewerCatalogueSql);
        service = std::make_unique<ServiceProcess>(dir.path().toStdString() + "/tasks.db");
        ASSERT_GT(service->port, 0);
    }
    void TearDown() override
    {
        stop = true;
        for (std::thread &thread : pressers)
            thread.join();
    }
    // A normal check, as the game sends it, is answered while a slow client that came just
    // before it still waits: the answer waited neither for that client nor for the service
    // to drop it at its limit.
    void expectANormalRequestAnsweredAheadOfASlowClient()
    {
        const int slow = ConnectTo(service->port);
        ASSERT_GE(slow, 0);
        ASSERT_TRUE(SendText(slow, "GET /quillomar/api/update.php?a=check HTTP/1.1\r\n"));
        httplib::Client client("127.0.0.1", service->port);
        client.set_connection_timeout(HangGuard.count());
        client.set_read_timeout(HangGuard.count());
        const httplib::Result result = client.Get("/quillomar/api/update.php?a=check&versionId=1");
        const bool slowStillWaits = StillWaiting(slow);
        ::close(slow);
        ASSERT_TRUE(result) << httplib::to_string(result.error());
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->body.substr(0, 1), "2");
        EXPECT_TRUE(slowStillWaits) << "the answer came only once the slow client was dropped";
    }

    QTemporaryDir dir;
    std::unique_ptr<ServiceProcess> service;
    std::atomic<bool> stop{false};
    std::vector<std::thread> pressers;
};

TEST_F(ServicePressureTest, slowClientsSendingOneHeaderLineAtATimeKeepNoOneWaiting)
{
    // More slow clients than the service holds at once; each sends a header line every
    // 300 ms and never ends its request.
    const int slowClients = 300;
    std::atomic<int> connected{0};
    pressers.emplace_back([&] {
        std::vector<int> fds;
        for (int i = 0; i < slowClients && !stop; ++i) {
            const int fd = ConnectTo(service->port);
            if (fd >= 0 && SendText(fd, "GET /quillomar/api/update.php?a=check HTTP/1.1\r\n"))
                fds.push_back(fd);
            ++connected;
        }
        for (int line = 0; !stop; ++line) {
            for (int fd : fds)
                SendText(fd, "X-Slow-" + std::to_string(line) + ": 1\r\n");
            for (int i = 0; i < 30 && !stop; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        for (int fd : fds)
            ::close(fd);
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (connected < slowClients && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ(connected, slowClients);
    for (int i = 0; i < 3; ++i) {
        expectANormalRequestAnsweredAheadOfASlowClient();
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
    }
}

TEST_F(ServicePressureTest, clientsSendingEndlessHeadersAreCutOffAndMemoryStaysFlat)
{
    const long long before = ResidentMemory(service->pid());
    ASSERT_GT(before, 0);
    std::atomic<int> cutOff{0};
    for (int client = 0; client < 4; ++client) {
        pressers.emplace_back([&] {
            const int fd = ConnectTo(service->port);
            if (fd < 0)
                return;
            SendText(fd, "GET /quillomar/api/update.php?a=check HTTP/1.1\r\n");
            std::string lines;
            for (int i = 0; i < 1000; ++i)
                lines += "X-Many: header line of a client that never ends its request\r\n";
            // A million lines, or until the service closes the connection.
            for (int batch = 0; batch < 1000 && !stop; ++batch) {
                if (!SendText(fd, lines)) {
                    ++cutOff;
                    break;
                }
            }
            ::close(fd);
        });
    }
    for (int i = 0; i < 3; ++i) {
        expectANormalRequestAnsweredAheadOfASlowClient();
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (cutOff < 4 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(cutOff, 4) << "the service kept reading endless headers";
    EXPECT_LT(ResidentMemory(service->pid()) - before, 16ll * 1024 * 1024);
    expectANormalRequestAnsweredAheadOfASlowClient();
}

TEST_F(ServicePressureTest, oversizedOrOddRequestsGetAnErrorAnswer)
{
    struct Case {
        std::string request;
        std::string status;
    };
    const std::vector<Case> cases = {
        {"GET /quillomar/api/update.php?a=check HTTP/1.1\r\nX-Long: " + std::string(20000, 'x') + "\r\n\r\n", "431"},
        {"GET /quillomar/api/update.php?a=update HTTP/1.1\r\nContent-Length: 1000000\r\n\r\n", "413"},
        {"POST /quillomar/api/update.php?a=update HTTP/1.1\r\nContent-Length: 0\r\n\r\n", "405"},
        {"nonsense\r\n\r\n", "400"},
    };
    for (const Case &c : cases) {
        const int fd = ConnectTo(service->port);
        ASSERT_GE(fd, 0);
        SendText(fd, c.request);
        ::shutdown(fd, SHUT_WR);
        std::string answer;
        char buffer[4096];
        ssize_t n;
        while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
            answer.append(buffer, static_cast<size_t>(n));
        ::close(fd);
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 " + c.status) << c.request.substr(0, 60);
    }
    expectANormalRequestAnsweredAheadOfASlowClient();
}

TEST(UpdateServerHost, listensOnTheLoopbackAddressUnlessToldOtherwise)
{
    QTemporaryDir dir;
    MakeCatalogue(dir.path().toStdString() + "/tasks.db", "");
    ServiceProcess service(dir.path().toStdString() + "/tasks.db", "");
    ASSERT_GT(service.port, 0);
    // /proc/net/tcp: local address and port in hex, state 0A = listening.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    char port[8];
    std::snprintf(port, sizeof port, "%04X", service.port);
    std::vector<std::string> listening;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        if (state == "0A" && local.size() > 5 && local.substr(local.size() - 4) == port)
            listening.push_back(local.substr(0, 8));
    }
    EXPECT_EQ(listening, std::vector<std::string>{"0100007F"});
}

} // namespace
