#pragma once

// std
#include <string>

// The online update of the task catalogue: talks to the update service over HTTP and handles
// the catalogue file a download brings.
class TSetupDataModule
{
public:
    // Where the service is when options.db names none (scheme and host, no trailing slash).
    static constexpr const char *DefaultServiceUrl = "http://update.quillomar.example";
    // The option row of options.db (its stringValue) that names the service.
    static constexpr const char *ServiceUrlSetting = "UpdateServiceUrl";
    static constexpr long ConnectTimeoutMs = 3000;
    // A download smaller than this cannot be a catalogue.
    static constexpr size_t MinTasksDbSize = 1000;

    // A transfer gives up after this many seconds without a single byte; it has no other
    // time limit, so a large catalogue over a slow line still arrives.
    long StallSeconds = 30;

    // One GET of AURL. The body byte for byte when the answer is 200, otherwise (no
    // connection, time-out, stall, other status, read error) the empty text.
    std::string GetFromURL(const std::string &AURL);
    // The service's word on the catalogue version AVersionId: its first byte is '2' when a
    // newer catalogue is offered, the rest a message for the user. Empty when unavailable.
    std::string GetRemoteVersionInfo(const std::string &AVersionId);
    // The newest catalogue file; empty when unavailable.
    std::string GetRemoteTasksDb();
    // The service's address: the UpdateServiceUrl option, DefaultServiceUrl when it is
    // missing or empty. A trailing '/' is dropped.
    std::string ServiceAddress();

    // Writes AData to APath (created or truncated) and forces it to the disk; false when the
    // file could not be written whole.
    static bool WriteFileSynced(const std::string &APath, const std::string &AData);
    // True when APath opens read-only as an SQLite file that passes a quick check and has
    // every table and column the program reads.
    static bool IsValidTasksDb(const std::string &APath);
    // Puts AFrom in place of ATo in one step, so ATo is never missing; on failure both stay
    // as they were. The folder is synced afterwards.
    static bool ReplaceFile(const std::string &AFrom, const std::string &ATo);
};

extern TSetupDataModule *SetupDataModule;
