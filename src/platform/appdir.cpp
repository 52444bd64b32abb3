// own
#include "appdir.h"
// Qt
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>
// third-party
#include <sqlite3.h>
// std
#include <filesystem>

#ifndef QUILLOMAR_DATA_FROM_BINDIR
#define QUILLOMAR_DATA_FROM_BINDIR "../share/quillomar"
#endif

namespace platform {

namespace {

std::string &overrideDir()
{
    static std::string dir;
    return dir;
}

std::string &overridePictures()
{
    static std::string dir;
    return dir;
}

WritableProbe &writableProbe()
{
    static WritableProbe probe;
    return probe;
}

std::string withSlash(std::string dir)
{
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

QString q(const std::string &text)
{
    return QString::fromStdString(text);
}

std::string s(const QString &text)
{
    return text.toStdString();
}

bool exists(const std::string &path)
{
    return QFileInfo::exists(q(path));
}

bool probeWritable(const std::string &dir)
{
    if (writableProbe())
        return writableProbe()(dir);
    // A file made and removed again: permission bits do not tell a read-only mount or share.
    QTemporaryFile probe(q(dir) + QStringLiteral(".quillomar-probe-XXXXXX"));
    return probe.open();
}

// The catalogue's version, the highest id of tVersions; -1 when the file cannot be read.
long long catalogueVersion(const std::string &path)
{
    sqlite3 *db = nullptr;
    long long version = -1;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT max(id) FROM tVersions", -1, &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) != SQLITE_NULL)
            version = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return version;
}

// Copies an installed empty file to target, which must not exist yet. The copy is made under
// a temporary name and renamed into place without replacing: a second copy of the program
// starting at the same moment keeps the file the first one made.
void copyTemplate(const std::string &from, const std::string &target)
{
    const QString temporary = q(target) + QStringLiteral(".new");
    QFile::remove(temporary);
    if (!QFile::copy(q(from), temporary)) {
        QFile::remove(temporary);
        throw FilesError("Не удалось создать файл «" + target + "» из «" + from
                         + "». Проверьте, что на диске есть место и в папку можно записывать, и запустите игру снова.");
    }
    // The installed file is read-only; the user's own copy must take writes.
    QFile::setPermissions(temporary, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    if (!QFile::rename(temporary, q(target))) {
        QFile::remove(temporary);
        if (!exists(target))
            throw FilesError("Не удалось создать файл «" + target
                             + "». Проверьте, что в папку можно записывать, и запустите игру снова.");
    }
}

std::string reinstallHint()
{
    return " Установите программу заново (этот файл входит в её установку) и запустите игру снова.";
}

} // namespace

std::string ExecutableDir()
{
    if (!overrideDir().empty())
        return overrideDir();
    std::error_code error;
    const auto exe = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error)
        return "./";
    return withSlash(exe.parent_path().string());
}

void SetExecutableDir(const std::string &dir)
{
    overrideDir() = dir.empty() ? std::string() : withSlash(dir);
}

RunMode CurrentRunMode()
{
    const std::string dir = ExecutableDir();
    for (const char *name : {"tasks.db", "players.db", "options.db"}) {
        if (exists(dir + name))
            return RunMode::Portable;
    }
    return RunMode::Installed;
}

std::string InstalledDataDir()
{
    return withSlash(s(QDir::cleanPath(q(ExecutableDir()) + QStringLiteral(QUILLOMAR_DATA_FROM_BINDIR))));
}

std::string UserDataDir()
{
    // The application data location of a program named "quillomar", whatever name the running
    // process has given itself.
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (location.isEmpty())
        return {};
    return withSlash(s(location)) + "quillomar/";
}

std::string SettingsFileHint()
{
    return "~/.config/quillomar/quillomar.conf (для одного пользователя) или /etc/xdg/quillomar/quillomar.conf (для "
           "всего компьютера)";
}

std::string SharedPlayersDir()
{
    // The user's file first, then the computer's (/etc/xdg): QSettings falls back by itself.
    const QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("quillomar"),
                             QStringLiteral("quillomar"));
    const QString folder = settings.value(QLatin1String(PlayersFolderKey)).toString().trimmed();
    if (folder.isEmpty())
        return {};
    return withSlash(s(folder));
}

std::string TasksDbPath()
{
    if (CurrentRunMode() == RunMode::Portable)
        return ExecutableDir() + "tasks.db";
    const std::string installed = InstalledDataDir() + "tasks.db";
    const std::string updated = UpdatedTasksDbPath();
    // A newer catalogue that came with the program's own update takes over from an older
    // online one.
    if (exists(updated) && catalogueVersion(updated) >= catalogueVersion(installed))
        return updated;
    return installed;
}

std::string UpdatedTasksDbPath()
{
    return (CurrentRunMode() == RunMode::Portable ? ExecutableDir() : UserDataDir()) + "tasks.db";
}

std::string DownloadedTasksDbPath()
{
    const std::string tasksDb = UpdatedTasksDbPath();
    return tasksDb.substr(0, tasksDb.rfind('/') + 1) + "tasks.new.db";
}

std::string PlayersDbPath()
{
    if (CurrentRunMode() == RunMode::Portable)
        return ExecutableDir() + "players.db";
    const std::string shared = SharedPlayersDir();
    return (shared.empty() ? UserDataDir() : shared) + "players.db";
}

std::string OptionsDbPath()
{
    return (CurrentRunMode() == RunMode::Portable ? ExecutableDir() : UserDataDir()) + "options.db";
}

std::string PicturesDir()
{
    if (!overridePictures().empty())
        return overridePictures();
    return (CurrentRunMode() == RunMode::Portable ? ExecutableDir() : InstalledDataDir()) + "images/";
}

void SetPicturesDir(const std::string &dir)
{
    overridePictures() = dir.empty() ? std::string() : withSlash(dir);
}

std::string RunModeText()
{
    if (CurrentRunMode() == RunMode::Portable)
        return "Программа работает как переносная копия: её базы данных лежат рядом с ней, в папке «" + ExecutableDir()
            + "», и все свои файлы она ищет там.";
    std::string text = "Программа работает как установленная: рядом с ней, в папке «" + ExecutableDir()
        + "», нет баз данных, поэтому свои файлы она берёт из папки «" + InstalledDataDir()
        + "», а ваши данные хранит в папке «" + UserDataDir() + "»";
    const std::string shared = SharedPlayersDir();
    if (!shared.empty())
        text += ", список игроков — в общей папке «" + shared + "»";
    return text + ".";
}

std::string PicturesAdviceText()
{
    if (CurrentRunMode() == RunMode::Portable)
        return "Проверьте, что папка images лежит рядом с программой и в ней есть все картинки.";
    return "Установите программу заново: картинки входят в её установку.";
}

void PrepareUserFiles()
{
    if (CurrentRunMode() == RunMode::Portable)
        return;
    const std::string data = InstalledDataDir();
    const std::string user = UserDataDir();
    const std::string shared = SharedPlayersDir();
    const std::string playersTemplate = data + "players.db";
    const std::string optionsTemplate = data + "options.db";

    // Checked first, so that nothing is made when the copy cannot run anyway.
    if (user.empty())
        throw FilesError("Не удалось определить папку для ваших данных: не задана домашняя папка (переменная HOME). "
                         + RunModeText() + " Запустите игру от имени обычного пользователя с домашней папкой.");
    // Installed under ~/.local, the installed files would be the user's own, and a new
    // installation would overwrite a child's progress.
    if (QFileInfo(q(data)).canonicalFilePath() == QFileInfo(q(user)).canonicalFilePath() && QFileInfo::exists(q(data)))
        throw FilesError("Программа установлена так, что её папка «" + data
                         + "» совпадает с папкой ваших данных. Установите её с другим префиксом (например, "
                           "cmake --install build --prefix ~/opt/quillomar или в /usr/local) и запустите игру снова.");
    if (!exists(data + "tasks.db") && !exists(user + "tasks.db"))
        throw FilesError("Не найден каталог заданий «" + data + "tasks.db». " + RunModeText() + reinstallHint());
    if (!exists(user + "options.db") && !exists(optionsTemplate))
        throw FilesError("Не найден пустой файл настроек «" + optionsTemplate + "», из которого делается ваш файл «"
                         + user + "options.db». " + RunModeText() + reinstallHint());
    if (shared.empty()) {
        if (!exists(user + "players.db") && !exists(playersTemplate))
            throw FilesError("Не найден пустой файл игроков «" + playersTemplate + "», из которого делается ваш файл «"
                             + user + "players.db». " + RunModeText() + reinstallHint());
    } else {
        const std::string setting =
            std::string(" Её задаёт настройка ") + PlayersFolderKey + " в файле " + SettingsFileHint() + ".";
        const std::string kept = " Игра не открывает вместо неё другой список игроков, чтобы ответы детей не "
                                 "разошлись по двум файлам.";
        if (!QFileInfo(q(shared)).isDir())
            throw FilesError("Не найдена общая папка для списка игроков «" + shared + "»." + setting
                             + " Подключите сетевую папку (или создайте её) либо исправьте настройку и запустите игру "
                               "снова."
                             + kept);
        if (!probeWritable(shared))
            throw FilesError("В общую папку для списка игроков «" + shared + "» нельзя записывать." + setting
                             + " Разрешите всем пользователям чтение и запись в этой папке и запустите игру снова."
                             + kept);
        if (!exists(shared + "players.db"))
            throw FilesError("В общей папке для списка игроков «" + shared + "» нет файла players.db." + setting
                             + " Чтобы начать общий список, скопируйте туда пустой файл игроков «" + playersTemplate
                             + "», разрешите всем пользователям запись в него и запустите игру снова." + kept);
    }

    if (!QDir().mkpath(q(user)) || !QFileInfo(q(user)).isDir())
        throw FilesError("Не удалось создать папку для ваших данных «" + user
                         + "». Проверьте, что её можно создать (на её месте или на месте одной из папок над ней не "
                           "лежит файл, и туда можно записывать), и запустите игру снова.");
    if (!probeWritable(user))
        throw FilesError("В папку для ваших данных «" + user
                         + "» нельзя записывать. Разрешите запись в неё своему пользователю и запустите игру снова.");
    if (!exists(user + "options.db"))
        copyTemplate(optionsTemplate, user + "options.db");
    if (shared.empty() && !exists(user + "players.db"))
        copyTemplate(playersTemplate, user + "players.db");
}

void SetWritableProbe(WritableProbe probe)
{
    writableProbe() = std::move(probe);
}

std::string FilesHelpText()
{
    return "Где программа берёт свои файлы.\n"
           "\n"
           "Переносная копия: если рядом с программой лежит хотя бы одна из баз данных tasks.db, players.db,\n"
           "options.db, все три читаются и записываются там, а картинки берутся из папки images рядом с ней.\n"
           "\n"
           "Установленная копия: если рядом с программой баз данных нет, каталог заданий, картинки и пустые\n"
           "файлы игроков и настроек берутся только для чтения из папки <префикс>/share/quillomar. При первом\n"
           "запуске из пустых файлов делаются ваши players.db и options.db в папке ваших данных\n"
           "(~/.local/share/quillomar); потом они не перезаписываются. Обновление каталога по сети записывает\n"
           "свой tasks.db туда же. Общую для класса папку со списком игроков задаёт строка\n"
           "  PlayersFolder=/путь/к/папке\n"
           "в файле ~/.config/quillomar/quillomar.conf (для одного пользователя) или\n"
           "/etc/xdg/quillomar/quillomar.conf (для всего компьютера).\n"
           "\n"
        + RunModeText() + "\n";
}

} // namespace platform
