// own
#include "filewatch.h"
// std
#include <stdexcept>
// POSIX
#include <sys/inotify.h>
#include <unistd.h>

namespace testdata {

FileWatch::FileWatch(const std::string &path)
    : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_fd < 0 || inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_ACCESS) < 0) {
        if (m_fd >= 0)
            ::close(m_fd);
        throw std::runtime_error("cannot watch " + path);
    }
}

FileWatch::~FileWatch()
{
    ::close(m_fd);
}

bool FileWatch::touched() const
{
    char events[4096];
    return ::read(m_fd, events, sizeof events) > 0;
}

} // namespace testdata
