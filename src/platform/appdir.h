#pragma once

// Where the program's files are. A copy runs in one of two ways:
//
//  - portable: the databases lie beside the executable (the build's program folder, a USB
//    stick, a classroom's shared folder). Everything is read and written there, the pictures
//    in images/ beside the executable.
//  - installed: no database beside the executable. The catalogue, the pictures and the empty
//    players and options files are read-only under <prefix>/share/quillomar/, found from the
//    executable's folder; each user's players.db and options.db are made from those in the
//    user's data folder, and an updated catalogue is written there too. The setting
//    PlayersFolder (see SettingsFileHint()) can point every installed copy at one shared folder
//    for players.db.
//
// Nothing here depends on the current directory.

// std
#include <functional>
#include <stdexcept>
#include <string>

namespace platform {

// The folder of the running executable, with a trailing '/'.
std::string ExecutableDir();

// Makes ExecutableDir() answer dir instead (tests put their files in a temporary folder);
// an empty dir restores the executable's folder.
void SetExecutableDir(const std::string &dir);

enum class RunMode { Portable, Installed };

// Portable when any of tasks.db, players.db or options.db lies beside the executable: a
// portable folder that lost one of its files reports the loss instead of turning silently into
// an installed copy with another players file.
RunMode CurrentRunMode();

// The installed read-only data, <prefix>/share/quillomar/, with a trailing '/'.
std::string InstalledDataDir();
// The user's own folder of an installed copy (the application data location, normally
// ~/.local/share/quillomar/), with a trailing '/'; "" when there is no home folder.
std::string UserDataDir();
// The shared players folder named by the PlayersFolder setting, with a trailing '/'; "" when
// the setting is absent or empty.
std::string SharedPlayersDir();
// The name of the setting and the files it is read from.
inline constexpr const char *PlayersFolderKey = "PlayersFolder";
std::string SettingsFileHint();

// Where tasks.db is read from: beside the executable; or, installed, the user's updated copy
// while its catalogue version is not below the installed one's, else the installed catalogue.
std::string TasksDbPath();
// Where an online update writes tasks.db: beside the executable, or in the user's data folder.
std::string UpdatedTasksDbPath();
// Where an online update puts the catalogue it downloads while it is checked, before it takes
// the place of UpdatedTasksDbPath(): tasks.new.db beside that.
std::string DownloadedTasksDbPath();
std::string PlayersDbPath();
std::string OptionsDbPath();

// The folder of the board's pictures, with a trailing '/'.
std::string PicturesDir();
// Makes PicturesDir() answer dir instead (the widget tests use the built pictures wherever
// their databases lie); an empty dir restores the normal folder.
void SetPicturesDir(const std::string &dir);

// One Russian sentence: which way this copy runs and why, for messages about missing files.
std::string RunModeText();
// One Russian sentence: how to bring back missing pictures in this copy.
std::string PicturesAdviceText();

// A user's file that cannot be made or a folder that cannot be used. what() is a Russian
// message that names the path and says what to do.
class FilesError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// An installed copy: checks the installed files and the shared players folder, makes the
// user's data folder and, when missing, the user's players.db and options.db from the installed
// empty files; never overwrites a file. Everything is checked before anything is made.
// Throws FilesError. A portable copy has nothing to prepare.
void PrepareUserFiles();

// Whether a folder takes new files. The normal probe makes and removes a file there, which
// also tells a read-only network share; tests may put another in its place (an empty function
// restores the normal one).
using WritableProbe = std::function<bool(const std::string &dir)>;
void SetWritableProbe(WritableProbe probe);

// The paragraph of `quillomar --help` on where this copy finds its files.
std::string FilesHelpText();

} // namespace platform
