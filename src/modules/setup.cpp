// own
#include "setup.h"
#include "modules/dboptions.h"
#include "modules/dbtasks.h"
#include "platform/signature.h"
#include "runtimelibraries.h"
// Qt
#include <QByteArray>
// std
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

TSetupDataModule *SetupDataModule = nullptr;

namespace {

const char *const CheckPath = "/quillomar/api/update.php?a=check&versionId=";
const char *const DownloadPath = "/quillomar/api/update.php?a=update";
const char *const SignaturePath = "/quillomar/api/update.php?a=signature";

std::string FolderOf(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string SystemError(int error)
{
    return std::strerror(error);
}

bool WriteAll(int fd, const char *data, size_t size, std::string *error)
{
    size_t written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, size - written);
        if (n > 0) {
            written += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            if (error)
                *error = n < 0 ? SystemError(errno) : "нет места на диске";
            return false;
        }
    }
    return true;
}

// Makes AKeep another name of ASource (a hard link), or a copy where the file system has no
// links (some network shares).
bool KeepCopy(const std::string &ASource, const std::string &AKeep, std::string &AError)
{
    struct stat info {
    };
    if (::lstat(AKeep.c_str(), &info) == 0) {
        if (!S_ISREG(info.st_mode)) {
            AError = "на месте «" + AKeep + "» лежит не файл";
            return false;
        }
        ::unlink(AKeep.c_str());
    }
    if (::link(ASource.c_str(), AKeep.c_str()) == 0)
        return true;
    const int in = ::open(ASource.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (in < 0) {
        AError = "«" + ASource + "»: " + SystemError(errno);
        return false;
    }
    const int out = TSetupDataModule::CreateOwnFile(AKeep, &AError);
    bool ok = out >= 0;
    char buffer[65536];
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            AError = "«" + ASource + "»: " + SystemError(errno);
            ok = false;
            break;
        }
        ok = WriteAll(out, buffer, static_cast<size_t>(n), &AError);
    }
    ::close(in);
    if (out >= 0) {
        ok = ::fsync(out) == 0 && ok;
        ok = ::close(out) == 0 && ok;
    }
    if (!ok && out >= 0)
        ::unlink(AKeep.c_str());
    return ok;
}

// The option AName of options.db read afresh (an administrator may have changed it while the
// game runs); empty when options.db is not open or has no such row: the built-in value serves.
std::string StringOptionNow(const char *AName)
{
    if (!dtmOptions)
        return {};
    try {
        if (dtmOptions->qrySettings.isOpen())
            dtmOptions->qrySettings.refresh();
        return dtmOptions->GetStringSetting(AName);
    } catch (const std::exception &) {
        return {};
    }
}

std::string Megabytes(int64_t bytes)
{
    return std::to_string(bytes / (1024 * 1024)) + " МБ";
}

} // namespace

std::string TSetupDataModule::TransferFailure(const platform::HttpGet::Result &AResult, int64_t AMaxBytes)
{
    using Outcome = platform::HttpGet::Outcome;
    switch (AResult.outcome) {
    case Outcome::Ok:
        return {};
    case Outcome::NoLibrary:
        return "Не удалось загрузить библиотеку libcurl, без неё обновление через интернет невозможно. "
               "Установите пакет "
            + std::string(CurlLibrary.package) + " (" + AResult.error + ").";
    case Outcome::HttpStatus:
        return "Сервис обновления ответил ошибкой (код " + std::to_string(AResult.status) + ").";
    case Outcome::TooLarge:
        return "Ответ сервиса обновления больше допустимых "
            + (AMaxBytes >= 1024 * 1024 ? Megabytes(AMaxBytes) : std::to_string(AMaxBytes) + " байт")
            + "; загрузка прервана.";
    case Outcome::Stalled:
        return "Сервис обновления перестал присылать данные; загрузка прервана.";
    case Outcome::TimedOut:
        return "Загрузка длилась слишком долго и прервана.";
    case Outcome::Cancelled:
        return "Загрузка отменена.";
    case Outcome::Certificate:
        return "Сертификат сервиса обновления не прошёл проверку: это может быть не тот сервис, за который он себя "
               "выдаёт. Соединение прервано"
            + (AResult.error.empty() ? "" : " (" + AResult.error + ")") + ".";
    case Outcome::Failed:
        break;
    }
    return "Сервис обновления недоступен или связь прервалась"
        + (AResult.error.empty() ? "" : " (" + AResult.error + ")") + ".";
}

std::string TSetupDataModule::Fetch(const std::string &AURL, int64_t AMaxBytes, platform::HttpGet::Progress *AProgress,
                                    std::string *AError, platform::HttpGet::Result *AResult)
{
    std::string body;
    platform::HttpGet::Limits limits;
    limits.maxBytes = AMaxBytes;
    limits.connectTimeoutMs = ConnectTimeoutMs;
    limits.stallSeconds = StallSeconds;
    limits.totalSeconds = AMaxBytes <= MaxCheckAnswerBytes ? CheckTotalSeconds : DownloadTotalSeconds;
    limits.caFile = CaFile;
    platform::HttpGet::Result result = platform::HttpGet::Get(
        AURL, limits,
        [&body](const char *data, size_t size) {
            body.append(data, size);
            return true;
        },
        AProgress);
    const bool ok = result.outcome == platform::HttpGet::Outcome::Ok;
    if (!ok && AError)
        *AError = TransferFailure(result, AMaxBytes);
    if (AResult)
        *AResult = std::move(result);
    return ok ? body : std::string();
}

std::string TSetupDataModule::GetFromURL(const std::string &AURL, int64_t AMaxBytes,
                                         platform::HttpGet::Progress *AProgress, std::string *AError)
{
    return Fetch(AURL, AMaxBytes, AProgress, AError);
}

TSetupDataModule::CheckAnswer TSetupDataModule::CheckService(const std::string &AServiceAddress,
                                                             const std::string &AVersionId,
                                                             platform::HttpGet::Progress *AProgress)
{
    CheckAnswer answer;
    platform::HttpGet::Result result;
    answer.body =
        Fetch(CheckUrlAt(AServiceAddress, AVersionId), MaxCheckAnswerBytes, AProgress, &answer.error, &result);
    if (!answer.body.empty())
        answer.offeredVersion = result.header(OfferedVersionHeader);
    return answer;
}

std::vector<std::string> TSetupDataModule::TrustedKeysFrom(const std::string &AOption)
{
    std::vector<std::string> keys{CataloguePublisherKey};
    for (const std::string &key : platform::signature::ParseKeyList(AOption))
        keys.push_back(key);
    return keys;
}

std::vector<std::string> TSetupDataModule::TrustedKeysNow()
{
    return TrustedKeysFrom(StringOptionNow(TrustedKeysSetting));
}

std::string TSetupDataModule::ServiceAddressFrom(std::string AOption)
{
    while (!AOption.empty() && AOption.back() == '/')
        AOption.pop_back();
    // Options files made before the service spoke https name its old plain address.
    if (AOption.empty() || AOption == "http://update.quillomar.example")
        return DefaultServiceUrl;
    return AOption;
}

std::string TSetupDataModule::ServiceAddress()
{
    return ServiceAddressFrom(StringOptionNow(ServiceUrlSetting));
}

std::string TSetupDataModule::CheckUrlAt(const std::string &AServiceAddress, const std::string &AVersionId)
{
    const QByteArray version = QByteArray::fromStdString(AVersionId).toPercentEncoding();
    return AServiceAddress + CheckPath + version.toStdString();
}

std::string TSetupDataModule::DownloadUrlAt(const std::string &AServiceAddress)
{
    return AServiceAddress + DownloadPath;
}

std::string TSetupDataModule::SignatureUrlAt(const std::string &AServiceAddress)
{
    return AServiceAddress + SignaturePath;
}

std::string TSetupDataModule::CheckUrl(const std::string &AVersionId)
{
    return CheckUrlAt(ServiceAddress(), AVersionId);
}

std::string TSetupDataModule::DownloadUrl()
{
    return DownloadUrlAt(ServiceAddress());
}

std::string TSetupDataModule::GetRemoteVersionInfo(const std::string &AVersionId,
                                                   platform::HttpGet::Progress *AProgress, std::string *AError)
{
    return GetFromURL(CheckUrl(AVersionId), MaxCheckAnswerBytes, AProgress, AError);
}

std::string TSetupDataModule::GetRemoteTasksDb()
{
    return GetFromURL(DownloadUrl());
}

TSetupDataModule::Outcome TSetupDataModule::DownloadTasksDb(const std::string &ANewPath,
                                                            platform::HttpGet::Progress *AProgress)
{
    return DownloadTasksDbFrom(ServiceAddress(), ANewPath, AProgress);
}

TSetupDataModule::Outcome TSetupDataModule::DownloadTasksDbFrom(const std::string &AServiceAddress,
                                                                const std::string &ANewPath,
                                                                platform::HttpGet::Progress *AProgress)
{
    const std::string url = DownloadUrlAt(AServiceAddress);
    Outcome outcome;
    std::string error;
    const int fd = CreateOwnFile(ANewPath, &error);
    if (fd < 0) {
        outcome.message = "Не удалось создать файл «" + ANewPath + "»: " + error;
        return outcome;
    }
    platform::HttpGet::Limits limits;
    limits.maxBytes = MaxTasksDbBytes;
    limits.connectTimeoutMs = ConnectTimeoutMs;
    limits.stallSeconds = StallSeconds;
    limits.totalSeconds = DownloadTotalSeconds;
    limits.caFile = CaFile;
    int64_t received = 0;
    std::string writeError;
    // The body goes straight to the file: memory stays flat whatever the service sends.
    const platform::HttpGet::Result result = platform::HttpGet::Get(
        url, limits,
        [&](const char *data, size_t size) {
            received += static_cast<int64_t>(size);
            return WriteAll(fd, data, size, &writeError);
        },
        AProgress);
    bool written = writeError.empty();
    if (result.outcome == platform::HttpGet::Outcome::Ok && written) {
        if (::fsync(fd) != 0) {
            writeError = SystemError(errno);
            written = false;
        }
    }
    if (::close(fd) != 0 && written) {
        writeError = SystemError(errno);
        written = false;
    }

    if (!written) {
        outcome.message = "Не удалось записать файл «" + ANewPath + "»: " + writeError;
    } else if (result.outcome != platform::HttpGet::Outcome::Ok) {
        outcome.cancelled = result.outcome == platform::HttpGet::Outcome::Cancelled;
        outcome.message = TransferFailure(result, MaxTasksDbBytes);
    } else if (received < MinTasksDbSize) {
        outcome.message = "Сервис обновления прислал " + std::to_string(received) + " байт: это не каталог заданий.";
    } else if (IsSigned(ANewPath, SignatureUrlAt(AServiceAddress), AProgress, outcome)) {
        // Only a file that comes from a trusted publisher is opened at all.
        outcome.reasons = CheckTasksDb(ANewPath);
        if (outcome.reasons.empty() && IsNewerVersion(ANewPath, outcome)) {
            outcome.ok = true;
            return outcome;
        }
        if (outcome.message.empty())
            outcome.message = "Скачанный каталог заданий не подходит.";
    }
    // The file is ours (created above), so removing it cannot remove anyone else's.
    ::unlink(ANewPath.c_str());
    return outcome;
}

std::string TSetupDataModule::CatalogueVersion(const std::string &APath)
{
    try {
        TTasksDataModule tasks;
        tasks.ConnectTo(APath);
        std::string version = tasks.qryVersion.asString("dbVersion");
        tasks.conTasks.close();
        return version;
    } catch (const std::exception &) {
        return {};
    }
}

bool TSetupDataModule::IsNewerVersion(const std::string &ANewPath, Outcome &AOutcome) const
{
    if (InstalledVersion.empty() && !OfferedVersion)
        return true;
    const std::string offered = CatalogueVersion(ANewPath);
    const auto number = [](const std::string &text) -> long long {
        try {
            size_t used = 0;
            const long long value = std::stoll(text, &used);
            return used == text.size() ? value : -1;
        } catch (const std::exception &) {
            return -1;
        }
    };
    const long long installed = InstalledVersion.empty() ? -1 : number(InstalledVersion);
    if (installed >= 0 && number(offered) <= installed) {
        AOutcome.message = "Скачанный каталог заданий (версия " + offered + ") не новее установленного (версия "
            + InstalledVersion + "): он не установлен.";
        return false;
    }
    if (!OfferedVersion)
        return true;
    if (number(*OfferedVersion) < 0) {
        AOutcome.message = "Сервис обновления не сообщил, какую версию каталога он предлагает"
            + (OfferedVersion->empty() ? std::string()
                                       : " (вместо номера версии: «" + OfferedVersion->substr(0, 40) + "»)")
            + "; каталог не установлен.";
        return false;
    }
    if (number(offered) > number(*OfferedVersion)) {
        AOutcome.message = "Скачанный каталог заданий (версия " + offered
            + ") новее, чем предлагал сервис обновления (версия " + *OfferedVersion + "): он не установлен.";
        return false;
    }
    return true;
}

bool TSetupDataModule::IsSigned(const std::string &APath, const std::string &ASignatureUrl,
                                platform::HttpGet::Progress *AProgress, Outcome &AOutcome)
{
    std::string error;
    const std::string signature = Fetch(ASignatureUrl, MaxSignatureBytes, AProgress, &error);
    if (signature.empty()) {
        AOutcome.cancelled = AProgress && AProgress->cancel;
        AOutcome.message = "Сервис обновления не прислал подпись каталога заданий, а без подписи каталог не "
                           "устанавливается. "
            + error;
        return false;
    }
    std::ifstream in(APath, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    for (const std::string &key : TrustedKeys)
        if (platform::signature::Verify(bytes.str(), signature, key))
            return true;
    AOutcome.message = "Подпись скачанного каталога заданий не подходит ни к одному из доверенных ключей: файл мог "
                       "быть подменён по дороге или подписан не тем, кого вы знаете. Каталог не установлен.";
    return false;
}

std::vector<std::string> TSetupDataModule::CheckTasksDb(const std::string &APath) const
{
    return TCatalogueCheck(PicturesDir.empty() ? TCatalogueCheck::DefaultPicturesDir() : PicturesDir).Check(APath);
}

int TSetupDataModule::CreateOwnFile(const std::string &APath, std::string *AError)
{
    struct stat info {
    };
    if (::lstat(APath.c_str(), &info) == 0) {
        // Left over from an earlier attempt: ours to remove, but only a plain file. A link
        // planted here could point at any file the user may write.
        if (!S_ISREG(info.st_mode)) {
            if (AError)
                *AError = "на этом месте лежит не обычный файл (ссылка, папка или устройство); удалите его";
            return -1;
        }
        if (::unlink(APath.c_str()) != 0) {
            if (AError)
                *AError = SystemError(errno);
            return -1;
        }
    }
    const int fd = ::open(APath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0 && AError)
        *AError = SystemError(errno);
    return fd;
}

bool TSetupDataModule::WriteFileSynced(const std::string &APath, const std::string &AData)
{
    const int fd = CreateOwnFile(APath);
    if (fd < 0)
        return false;
    bool ok = WriteAll(fd, AData.data(), AData.size(), nullptr);
    if (ok && ::fsync(fd) != 0)
        ok = false;
    if (::close(fd) != 0)
        ok = false;
    if (!ok)
        ::unlink(APath.c_str());
    return ok;
}

bool TSetupDataModule::ReplaceFile(const std::string &AFrom, const std::string &ATo)
{
    if (std::rename(AFrom.c_str(), ATo.c_str()) != 0)
        return false;
    // The new name must outlive a power cut too; a folder that cannot be synced is no failure.
    const int dir = ::open(FolderOf(ATo).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

TSetupDataModule::InstallResult
TSetupDataModule::InstallTasksDb(const std::string &ANewDb, const std::string &ATasksDb,
                                 const std::function<void()> &AClose, const std::function<void()> &AReopen,
                                 const std::function<bool(const std::string &, const std::string &)> &AReplace,
                                 std::string &AError)
{
    const std::string oldDb = FolderOf(ATasksDb) + "/tasks.old.db";
    auto reopenOld = [&]() {
        try {
            AReopen();
            return InstallResult::NotReplaced;
        } catch (const std::exception &error) {
            AError = error.what();
            return InstallResult::Broken;
        }
    };

    AClose();
    // tasks.db stays in place all along; tasks.old.db is a second name for it until the
    // new catalogue has been read. A folder that has lost its catalogue simply gets one.
    struct stat info {
    };
    const bool hadOld = ::lstat(ATasksDb.c_str(), &info) == 0 || errno != ENOENT;
    if (hadOld && !KeepCopy(ATasksDb, oldDb, AError)) {
        ::unlink(ANewDb.c_str());
        return reopenOld();
    }
    if (!AReplace(ANewDb, ATasksDb)) {
        if (AError.empty())
            AError = SystemError(errno);
        ::unlink(oldDb.c_str());
        ::unlink(ANewDb.c_str());
        return reopenOld();
    }
    try {
        AReopen();
        ::unlink(oldDb.c_str());
        return InstallResult::Installed;
    } catch (const std::exception &error) {
        AError = error.what();
    }
    AClose();
    if (!hadOld || !ReplaceFile(oldDb, ATasksDb))
        return InstallResult::Broken;
    try {
        AReopen();
        return InstallResult::RestoredOld;
    } catch (const std::exception &error) {
        AError += std::string("\n") + error.what();
        return InstallResult::Broken;
    }
}
