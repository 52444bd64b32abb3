#pragma once

// own
#include "modules/cataloguecheck.h"
#include "platform/httpget.h"
#include "publisherkey.h"
// std
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// The online update of the task catalogue: talks to the update service over HTTP, brings a
// new catalogue into a file of its own beside tasks.db, has it checked, and puts it in place
// so that the old one comes back whenever the new one cannot be read. Every step may run on
// a worker thread except InstallTasksDb, which closes and reopens the program's lists.
class TSetupDataModule
{
public:
    // Where the service is when options.db names none (scheme and host, no trailing slash).
    static constexpr const char *DefaultServiceUrl = "https://update.quillomar.example";
    // The option row of options.db (its stringValue) that names the service.
    static constexpr const char *ServiceUrlSetting = "UpdateServiceUrl";
    // The option row whose stringValue holds the public keys trusted besides the publisher's
    // (base64, separated by spaces or line ends): a school's own service signs with its own.
    static constexpr const char *TrustedKeysSetting = "UpdateTrustedKeys";
    // The header of the check's answer that names the version the service offers.
    static constexpr const char *OfferedVersionHeader = "X-Catalogue-Version";
    // The signature is one line of base64; more is not read.
    static constexpr int64_t MaxSignatureBytes = 1024;
    static constexpr long ConnectTimeoutMs = 3000;
    // A download smaller than this cannot be a catalogue.
    static constexpr int64_t MinTasksDbSize = 1000;
    // A download larger than this is cut off: the largest catalogue the check accepts.
    static constexpr int64_t MaxTasksDbBytes = TCatalogueCheck::MaxFileBytes;
    // The check's answer is a status byte and a short message; more is not read.
    static constexpr int64_t MaxCheckAnswerBytes = 4096;

    // A transfer gives up after this many seconds without a single byte...
    long StallSeconds = 30;
    // ...and after this many seconds in all: the check, and the download.
    long CheckTotalSeconds = 30;
    long DownloadTotalSeconds = 600;
    // Where the check looks for the themes' pictures; empty: beside the executable.
    std::string PicturesDir;
    // The version of the catalogue in place: a download is taken only when its own version is
    // above it, so a service can never take a catalogue back. Empty: not compared.
    std::string InstalledVersion;
    // The version the service said it offers (its check's answer): a download above it is
    // refused, so a service cannot slip in a catalogue that pins every later check. Unset:
    // not compared; empty: the service did not say, and nothing is installed.
    std::optional<std::string> OfferedVersion;
    // The public keys a download's signature must verify with: the publisher's, and those of
    // the options (TrustedKeysNow).
    std::vector<std::string> TrustedKeys{CataloguePublisherKey};
    // The certificates the service's must lead to; empty: the system's.
    std::string CaFile;

    // How a download or a check ended, with the Russian words for the user.
    struct Outcome {
        bool ok = false;
        bool cancelled = false;
        // Why it failed, one line; empty on success.
        std::string message;
        // The catalogue check's reasons when the file was refused.
        std::vector<std::string> reasons;
    };

    // One GET of AURL, the body read up to AMaxBytes. The body byte for byte when the answer
    // is 200, otherwise (no connection, time-out, stall, other status, too long) empty.
    std::string GetFromURL(const std::string &AURL, int64_t AMaxBytes = MaxTasksDbBytes,
                           platform::HttpGet::Progress *AProgress = nullptr, std::string *AError = nullptr);
    // The answer to the check, with the version the service offers (empty when it did not
    // name one) and, when it did not answer, why not.
    struct CheckAnswer {
        std::string body; // empty: no answer
        std::string offeredVersion;
        std::string error;
        bool newer() const { return !body.empty() && body[0] == '2'; }
        std::string message() const { return body.empty() ? std::string() : body.substr(1); }
    };
    CheckAnswer CheckService(const std::string &AServiceAddress, const std::string &AVersionId,
                             platform::HttpGet::Progress *AProgress = nullptr);
    // The service's word on the catalogue version AVersionId: its first byte is '2' when a
    // newer catalogue is offered, the rest a message for the user. Empty when unavailable.
    // The service's address is read from options.db at every call.
    std::string GetRemoteVersionInfo(const std::string &AVersionId, platform::HttpGet::Progress *AProgress = nullptr,
                                     std::string *AError = nullptr);
    // The addresses of the two requests, at the service's address of this moment.
    std::string CheckUrl(const std::string &AVersionId);
    std::string DownloadUrl();
    static std::string CheckUrlAt(const std::string &AServiceAddress, const std::string &AVersionId);
    static std::string DownloadUrlAt(const std::string &AServiceAddress);
    static std::string SignatureUrlAt(const std::string &AServiceAddress);
    // The newest catalogue file in memory; empty when unavailable.
    std::string GetRemoteTasksDb();
    // The newest catalogue into ANewPath, created by this call (see CreateOwnFile), checked
    // with CheckTasksDb. On any failure ANewPath is removed again.
    // The signature is fetched beside it and must verify with one of TrustedKeys before the
    // file is even opened.
    Outcome DownloadTasksDb(const std::string &ANewPath, platform::HttpGet::Progress *AProgress = nullptr);
    Outcome DownloadTasksDbFrom(const std::string &AServiceAddress, const std::string &ANewPath,
                                platform::HttpGet::Progress *AProgress = nullptr);
    // The publisher's key and the valid keys of the option TrustedKeysSetting, read afresh.
    std::vector<std::string> TrustedKeysNow();
    static std::vector<std::string> TrustedKeysFrom(const std::string &AOption);
    // The version the catalogue file at APath shows (its highest tVersions id); empty when
    // it cannot be read.
    static std::string CatalogueVersion(const std::string &APath);
    // The catalogue check with this module's pictures folder.
    std::vector<std::string> CheckTasksDb(const std::string &APath) const;
    // The service's address: the UpdateServiceUrl option, DefaultServiceUrl when it is
    // missing or empty. A trailing '/' is dropped.
    std::string ServiceAddress();
    static std::string ServiceAddressFrom(std::string AOption);

    // Creates APath for writing, never through a link: a stale regular file of that name is
    // removed first, anything else in its place (a link, a folder, a device) is refused.
    // The descriptor, or -1 with the reason in AError.
    static int CreateOwnFile(const std::string &APath, std::string *AError = nullptr);
    // Writes AData to a file made by CreateOwnFile and forces it to the disk; false (and no
    // file left) when it could not be written whole.
    static bool WriteFileSynced(const std::string &APath, const std::string &AData);
    // Puts AFrom in place of ATo in one step, so ATo is never missing; on failure both stay
    // as they were. The folder is synced afterwards.
    static bool ReplaceFile(const std::string &AFrom, const std::string &ATo);

    enum class InstallResult {
        Installed, // the new catalogue is in place and read
        NotReplaced, // the files could not be swapped; the old catalogue is read again
        RestoredOld, // the new catalogue could not be read; the old one is back and read
        Broken, // not even the old catalogue could be read again
    };
    // Puts the checked ANewDb in place of ATasksDb. The old file is kept (as tasks.old.db)
    // until AReopen has read the new one; when AReopen fails, the old one is put back and
    // read again. AClose runs before the swap. AError: the engine's or system's words.
    static InstallResult InstallTasksDb(const std::string &ANewDb, const std::string &ATasksDb,
                                        const std::function<void()> &AClose, const std::function<void()> &AReopen,
                                        const std::function<bool(const std::string &, const std::string &)> &AReplace,
                                        std::string &AError);
    // The Russian words for a transfer that did not bring the file.
    static std::string TransferFailure(const platform::HttpGet::Result &AResult, int64_t AMaxBytes);

private:
    // Whether the checked download at ANewPath is newer than InstalledVersion; says why not
    // in AOutcome.
    bool IsNewerVersion(const std::string &ANewPath, Outcome &AOutcome) const;
    // Whether the file at APath is signed by one of TrustedKeys; says why not in AOutcome.
    bool IsSigned(const std::string &APath, const std::string &ASignatureUrl, platform::HttpGet::Progress *AProgress,
                  Outcome &AOutcome);
    // One GET with this module's limits; the body when the answer is 200.
    std::string Fetch(const std::string &AURL, int64_t AMaxBytes, platform::HttpGet::Progress *AProgress,
                      std::string *AError, platform::HttpGet::Result *AResult = nullptr);
};

extern TSetupDataModule *SetupDataModule;
