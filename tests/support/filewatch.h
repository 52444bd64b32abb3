#pragma once

// std
#include <string>

namespace testdata {

// While alive, notes whether the file at path is opened or read by anyone (inotify): a test
// shows with it that a picture named in markup is never read.
class FileWatch
{
public:
    // Throws std::runtime_error when the file cannot be watched.
    explicit FileWatch(const std::string &path);
    ~FileWatch();
    FileWatch(const FileWatch &) = delete;
    FileWatch &operator=(const FileWatch &) = delete;

    // Whether the file was opened or read since the watch began or since the last call.
    bool touched() const;

private:
    int m_fd;
};

} // namespace testdata
