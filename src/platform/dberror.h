#pragma once

// std
#include <stdexcept>
#include <string>

namespace platform {

// A failure of the database engine or of a database file, with the file it concerns.
// what() is the message shown to the user: in Russian, what happened to the named file and what
// to do about it, then the engine's own text on a second line.
class DbError : public std::runtime_error
{
public:
    DbError(std::string fileName, std::string engineMessage, int code = 0);

    const std::string &fileName() const { return m_fileName; }
    const std::string &engineMessage() const { return m_engineMessage; }
    // The engine's primary result code (SQLITE_*), 0 when the failure is the program's own.
    int code() const { return m_code; }

private:
    std::string m_fileName;
    std::string m_engineMessage;
    int m_code;
};

} // namespace platform
