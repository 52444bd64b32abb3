// own
#include "wholefile.h"
// std
#include <cerrno>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string ReasonOf(int AErrno)
{
    switch (AErrno) {
    case ENOENT:
    case ENOTDIR:
        return "такой папки нет";
    case EACCES:
    case EPERM:
        return "нет прав на запись в эту папку";
    case EROFS:
        return "диск доступен только для чтения";
    case ENOSPC:
    case EDQUOT:
        return "на диске нет места";
    case EFBIG:
        return "файл больше, чем позволено записать";
    case EISDIR:
        return "под этим именем папка";
    case ENAMETOOLONG:
        return "слишком длинное имя файла";
    default:
        return "ошибка записи (код " + std::to_string(AErrno) + ")";
    }
}

// A new empty file beside APath under a name no one else uses, "APath.XXXXXX.part": its
// descriptor, or -1 with errno.
int CreateBeside(const std::string &APath, std::string &ATemporary)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device device;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix;
        for (int i = 0; i < 6; ++i)
            suffix += Letters[device() % (sizeof Letters - 1)];
        ATemporary = APath + "." + suffix + ".part";
        const int fd = ::open(ATemporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

// The new name must outlive a power cut too; a folder that cannot be synced is no failure.
void SyncFolderOf(const std::string &APath)
{
    const size_t slash = APath.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : APath.substr(0, slash);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

bool WriteWholeThrough(const std::string &APath, const std::function<bool(const std::string &ATemporary)> &AWrite,
                       std::string *AWhy)
{
    const auto fail = [&](int error) {
        if (AWhy)
            *AWhy = ReasonOf(error);
        return false;
    };
    std::string temporary;
    const int fd = CreateBeside(APath, temporary);
    if (fd < 0)
        return fail(errno);
    struct stat existing {
    };
    if (::stat(APath.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(fd, existing.st_mode & 07777);
    ::close(fd);

    if (!AWrite(temporary)) {
        ::unlink(temporary.c_str());
        return false;
    }
    // On the disk before it takes the name: after a power cut the name holds the old file or the new.
    const int written = ::open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const bool synced = written >= 0 && ::fsync(written) == 0;
    const int syncError = errno;
    if (written >= 0)
        ::close(written);
    if (!synced) {
        ::unlink(temporary.c_str());
        return fail(syncError);
    }
    if (::rename(temporary.c_str(), APath.c_str()) != 0) {
        const int renameError = errno;
        ::unlink(temporary.c_str());
        return fail(renameError);
    }
    SyncFolderOf(APath);
    return true;
}

bool WriteWhole(const std::string &APath, const std::string &ABytes, std::string *AWhy)
{
    int error = 0;
    const bool written = WriteWholeThrough(
        APath,
        [&](const std::string &temporary) {
            const int fd = ::open(temporary.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0) {
                error = errno;
                return false;
            }
            size_t done = 0;
            while (done < ABytes.size()) {
                const ssize_t n = ::write(fd, ABytes.data() + done, ABytes.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0) {
                    error = n < 0 ? errno : ENOSPC;
                    break;
                }
                done += static_cast<size_t>(n);
            }
            if (::close(fd) != 0 && error == 0)
                error = errno;
            return error == 0;
        },
        AWhy);
    if (!written && error != 0 && AWhy)
        *AWhy = ReasonOf(error);
    return written;
}

} // namespace platform
