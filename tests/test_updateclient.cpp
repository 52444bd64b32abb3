// The update client on its own: the HTTP layer against servers of the test's own on
// 127.0.0.1, the service's address, and the file steps of a replacement.

// own
#include "modules/setup.h"
#include "testdata.h"
#include "updateservers.h"
// Qt
#include <QElapsedTimer>
#include <QTemporaryDir>
// third-party
#include <gtest/gtest.h>
#include <httplib.h>
// std
#include <chrono>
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

// ---- the client on its own ----

class ClientTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_GT(server.port(), 0); }
    std::string url(const std::string &path = "/file") const { return LocalAddress(server.port()) + path; }

    LocalServer server;
    TSetupDataModule setup;
};

struct Answer {
    const char *name;
    int status;
    std::string body;
    bool returned;
};

void PrintTo(const Answer &c, std::ostream *out)
{
    *out << c.name;
}

std::string AllByteValues(size_t size)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7919u + i / 256u) & 0xff);
    return bytes;
}

class ClientAnswerTest : public ClientTest, public ::testing::WithParamInterface<Answer>
{
};

TEST_P(ClientAnswerTest, onlyA200BringsTheBodyByteForByte)
{
    const Answer &c = GetParam();
    server.respond([c](LocalServer &, const httplib::Request &, httplib::Response &response) {
        response.status = c.status;
        if (c.status == 302)
            response.set_header("Location", "/moved");
        response.set_content(c.body, "application/octet-stream");
    });
    const std::string body = setup.GetFromURL(url());
    if (c.returned) {
        EXPECT_TRUE(body == c.body) << "got " << body.size() << " bytes of " << c.body.size();
    } else {
        EXPECT_EQ(body, "");
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, ClientAnswerTest,
                         ::testing::Values(Answer{"okBinary", 200, AllByteValues(4096), true},
                                           Answer{"okLarge", 200, AllByteValues(3 << 20), true},
                                           Answer{"okEmpty", 200, "", true},
                                           Answer{"notFound", 404, "2 page not found", false},
                                           Answer{"serverError", 500, "2 internal error", false},
                                           Answer{"redirectNotFollowed", 302, "2 moved", false},
                                           Answer{"noContent", 204, "", false}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ClientTest, aSlowButSteadyTransferIsNotCutOff)
{
    // One byte every 300 ms for nearly two seconds, with a one-second stall limit: the
    // transfer is never a second without a byte, so it must arrive whole.
    server.respond([](LocalServer &, const httplib::Request &, httplib::Response &response) {
        response.set_content_provider(6, "application/octet-stream", [](size_t offset, size_t, httplib::DataSink &sink) {
            if (offset > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            static const char bytes[] = "abcdef";
            return sink.write(bytes + offset, 1);
        });
    });
    setup.StallSeconds = 1;
    EXPECT_EQ(setup.GetFromURL(url()), "abcdef");
}

TEST_F(ClientTest, requestsGoToTheUpdateApiAtTheConfiguredAddress)
{
    testdata::Folder folder;
    execSql(folder.optionsDb(), "UPDATE tSettings SET stringValue='" + LocalAddress(server.port())
                                    + "/' WHERE name='UpdateServiceUrl'");
    testdata::Modules modules(folder.path());
    modules.options.Connect();
    server.respond([](LocalServer &, const httplib::Request &, httplib::Response &response) {
        response.set_content("1", "text/plain");
    });
    EXPECT_EQ(setup.GetRemoteVersionInfo("12"), "1");
    EXPECT_EQ(setup.GetRemoteTasksDb(), "1");
    EXPECT_EQ(server.targets(), (std::vector<std::string>{"/quillomar/api/update.php?a=check&versionId=12",
                                                          "/quillomar/api/update.php?a=update"}));
}

struct AddressCase {
    const char *name;
    const char *sql; // run on the delivered options.db
    std::string address;
};

void PrintTo(const AddressCase &c, std::ostream *out)
{
    *out << c.name;
}

class ServiceAddressTest : public ::testing::TestWithParam<AddressCase>
{
};

TEST_P(ServiceAddressTest, comesFromTheOptionOrTheBuiltInDefault)
{
    testdata::Folder folder;
    if (*GetParam().sql)
        execSql(folder.optionsDb(), GetParam().sql);
    testdata::Modules modules(folder.path());
    modules.options.Connect();
    TSetupDataModule setup;
    EXPECT_EQ(setup.ServiceAddress(), GetParam().address);
}

INSTANTIATE_TEST_SUITE_P(
    Options, ServiceAddressTest,
    ::testing::Values(
        AddressCase{"delivered", "", "http://update.quillomar.example"},
        AddressCase{"rowMissing", "DELETE FROM tSettings WHERE name='UpdateServiceUrl'", "http://update.quillomar.example"},
        AddressCase{"empty", "UPDATE tSettings SET stringValue='' WHERE name='UpdateServiceUrl'",
                    "http://update.quillomar.example"},
        AddressCase{"null", "UPDATE tSettings SET stringValue=NULL WHERE name='UpdateServiceUrl'",
                    "http://update.quillomar.example"},
        AddressCase{"schoolServer", "UPDATE tSettings SET stringValue='http://192.0.2.10:8080' WHERE name='UpdateServiceUrl'",
                    "http://192.0.2.10:8080"},
        AddressCase{"trailingSlash", "UPDATE tSettings SET stringValue='http://192.0.2.10/' WHERE name='UpdateServiceUrl'",
                    "http://192.0.2.10"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- the file steps of the replacement ----

class FileStepsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    std::string path(const std::string &name) const { return dir.path().toStdString() + "/" + name; }
    static void write(const std::string &path, const std::string &bytes)
    {
        ASSERT_TRUE(TSetupDataModule::WriteFileSynced(path, bytes));
    }

    QTemporaryDir dir;
};

TEST_F(FileStepsTest, writingReplacesTheWholeFileOrReportsFailure)
{
    const std::string big = AllByteValues(200000);
    write(path("a.db"), big);
    EXPECT_TRUE(readFile(path("a.db")) == big);
    write(path("a.db"), "short");
    EXPECT_EQ(readFile(path("a.db")), "short") << "an older, longer file is truncated";

    EXPECT_FALSE(TSetupDataModule::WriteFileSynced(path("no/such/folder/a.db"), big));
    // A device that takes no byte: the write does not take the whole body.
    if (fs::exists("/dev/full")) {
        EXPECT_FALSE(TSetupDataModule::WriteFileSynced("/dev/full", big));
    }
}

TEST_F(FileStepsTest, theReplacementIsAllOrNothing)
{
    write(path("new.db"), "new");
    write(path("tasks.db"), "old");
    // A reader that has the old file open keeps reading the old bytes.
    const int reader = ::open(path("tasks.db").c_str(), O_RDONLY);
    ASSERT_GE(reader, 0);
    ASSERT_TRUE(TSetupDataModule::ReplaceFile(path("new.db"), path("tasks.db")));
    EXPECT_EQ(readFile(path("tasks.db")), "new");
    EXPECT_FALSE(fs::exists(path("new.db")));
    char old[4] = {};
    EXPECT_EQ(::read(reader, old, 3), 3);
    EXPECT_STREQ(old, "old");
    ::close(reader);

    // A folder in the way, or no new file: nothing moves.
    write(path("new.db"), "newer");
    fs::create_directory(path("folder.db"));
    write(path("folder.db/inside"), "x");
    EXPECT_FALSE(TSetupDataModule::ReplaceFile(path("new.db"), path("folder.db")));
    EXPECT_EQ(readFile(path("new.db")), "newer");
    EXPECT_EQ(readFile(path("folder.db/inside")), "x");
    EXPECT_FALSE(TSetupDataModule::ReplaceFile(path("missing.db"), path("tasks.db")));
    EXPECT_EQ(readFile(path("tasks.db")), "new");
}


} // namespace
