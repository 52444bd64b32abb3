// The reference update service (tools/update-server) as a child process: its answers, and
// its answers to a normal client while slow and oversized clients press on it.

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
}

const std::string Offered =
    "2Доступна новая версия каталога заданий: 99.\nНажмите «Обновить», чтобы установить её.";
const std::string Newest = "1У вас самая новая версия каталога заданий.";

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


} // namespace
