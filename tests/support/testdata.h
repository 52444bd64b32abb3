#pragma once

// own
#include "modules/dboptions.h"
#include "modules/dbplayers.h"
#include "modules/dbtasks.h"
// Qt
#include <QTemporaryDir>
// std
#include <string>

struct sqlite3;

namespace testdata {

// A file of the source tree or of the built program folder.
std::string sourcePath(const std::string &relative);
std::string appPath(const std::string &relative);
std::string readFile(const std::string &path);
// The most memory this process has held so far, in KiB.
long PeakMemoryKb();

// While alive, the working directory is the given folder (the built program folder, whose
// ./images/ holds the pictures, unless told otherwise); the one before comes back with the
// object, also when an assertion ends the test early.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const std::string &path = appPath(""));
    ~WorkingDirectory();
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

private:
    QString m_previous;
};

// While alive, this process writes no file beyond maxBytes, as on a disk that fills up part way:
// a write beyond fails (EFBIG) instead of ending the process. The limit before comes back with
// the object.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(long maxBytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    long m_previousCurrent = 0;
    void (*m_previousHandler)(int) = nullptr;
};

// Runs sql on the file at path (created when missing); throws std::runtime_error on failure.
void execSql(const std::string &path, const std::string &sql);
// One integer the query returns on the file at path.
long long queryInt(const std::string &path, const std::string &sql);
std::string queryText(const std::string &path, const std::string &sql);

// A second program's connection to the file at path that has run sql (say "BEGIN IMMEDIATE"
// to hold the write lock) and keeps it until destroyed.
class ConnectionHolder
{
public:
    ConnectionHolder(const std::string &path, const std::string &sql);
    ~ConnectionHolder();
    ConnectionHolder(const ConnectionHolder &) = delete;
    ConnectionHolder &operator=(const ConnectionHolder &) = delete;

private:
    ::sqlite3 *m_db = nullptr;
};

// SQL text for a task row.
std::string taskInsert(int id, int categoryId, int orderNumber, const std::string &name, const std::string &questions,
                       const std::string &answers);

// A temporary program folder with the three databases made from the delivered SQL sources;
// the task catalogue holds only the lookup rows and the subjects and tasks the test adds, or
// (Catalogue::Delivered) is a copy of the catalogue the build made.
class Folder
{
public:
    enum class Catalogue { Empty, Delivered };
    explicit Folder(Catalogue catalogue = Catalogue::Empty);

    std::string path() const { return m_dir.path().toStdString() + "/"; }
    std::string tasksDb() const { return path() + "tasks.db"; }
    std::string playersDb() const { return path() + "players.db"; }
    std::string optionsDb() const { return path() + "options.db"; }

private:
    QTemporaryDir m_dir;
};

// The three data modules over a folder, installed as the program-wide instances.
class Modules
{
public:
    explicit Modules(const std::string &folder);
    ~Modules();
    Modules(const Modules &) = delete;
    Modules &operator=(const Modules &) = delete;

    // Connects in start-up order and shows the current player's settings.
    void connect();

    TdtmOptions options;
    TPlayersDataModule players;
    TTasksDataModule tasks;
};

} // namespace testdata
