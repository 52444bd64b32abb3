#pragma once

// std
#include <cstdint>
#include <string>
#include <vector>

// Decides whether a file may serve as the task catalogue tasks.db: opens it the way the
// program opens it and reads every list the game reads, within the limits below. The one
// place that knows what a usable catalogue is: the update, the start-up and quillomar-admin
// all ask it.
class TCatalogueCheck
{
public:
    // A catalogue is a few megabytes; anything near this is not one.
    static constexpr int64_t MaxFileBytes = 64ll * 1024 * 1024;
    // Listed and removed tasks together, and subjects.
    static constexpr int64_t MaxTasks = 10000;
    static constexpr int64_t MaxSubjects = 1000;
    // Rows of one lookup list (durations, themes, ...).
    static constexpr int64_t MaxLookupRows = 1000;
    // Questions (and answers) of one task.
    static constexpr int64_t MaxItemsPerTask = 1000;
    // Characters of one name, one question or one answer.
    static constexpr int64_t MaxTextChars = 200;
    // Game duration in minutes and search time in seconds that a list may offer.
    static constexpr int64_t MinDurationMinutes = 1;
    static constexpr int64_t MaxDurationMinutes = 120;
    static constexpr int64_t MinSearchSeconds = 2;
    static constexpr int64_t MaxSearchSeconds = 30;
    // Every id of every table; subjects and tasks start at 1, lookups at 0 (sound off).
    static constexpr int64_t MaxId = 1000000;
    // A theme key names picture files: a short plain word.
    static constexpr int64_t MaxThemeKeyChars = 32;
    // The engine's work on one file is cut off after this long (a check of the largest
    // allowed file takes a few seconds).
    static constexpr int CheckTimeLimitSeconds = 30;
    // The reason given for a file whose check ran past that limit.
    static std::string TimeLimitReason();

    // APicturesDir: the folder the board reads its pictures from, with a trailing '/'.
    explicit TCatalogueCheck(std::string APicturesDir);

    // The reasons, in Russian, why the file at APath cannot serve as the catalogue; empty
    // when it can. Never throws; never writes to the file.
    std::vector<std::string> Check(const std::string &APath) const;
    // What the program needs to know of the catalogue it starts with: a theme whose pictures
    // are missing is no reason against the file (the board falls back to another theme).
    struct StartupVerdict {
        // Why the file cannot serve as the catalogue; empty when it can.
        std::vector<std::string> reasons;
        // For each theme without all of its pictures, its first missing one and the folder.
        std::vector<std::string> missingPictures;
        // False when no theme has all of its pictures: the board cannot be shown.
        bool anyThemeComplete = true;
    };
    StartupVerdict CheckAtStartup(const std::string &APath) const;

    // The picture files of one colour theme, as the board loads them.
    static std::vector<std::string> ThemePictures(const std::string &AKey);
    // The folder beside the executable that the build fills with the pictures.
    static std::string DefaultPicturesDir();
    // The reasons as one text, one per line.
    static std::string JoinReasons(const std::vector<std::string> &AReasons);

private:
    std::vector<std::string> Run(const std::string &APath, std::vector<std::string> *AMissingPictures,
                                 bool *AAnyThemeComplete) const;

    std::string m_picturesDir;
};
