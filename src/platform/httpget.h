#pragma once

// std
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// One HTTP GET, on libcurl loaded at its first use: the program does not pay for the library
// and its TLS chain at start-up. Safe to call from any thread.
class HttpGet
{
public:
    enum class Outcome {
        Ok, // status 200, the whole body delivered
        NoLibrary, // libcurl could not be loaded
        Failed, // no connection, a broken transfer, or the sink refused a piece
        HttpStatus, // an answer other than 200
        TooLarge, // the body is longer than Limits::maxBytes
        Stalled, // no byte for Limits::stallSeconds
        TimedOut, // the whole transfer took longer than Limits::totalSeconds
        Cancelled, // Progress::cancel was set
        Certificate, // an https server whose certificate did not pass the check
    };

    struct Limits {
        int64_t maxBytes = 0;
        long connectTimeoutMs = 3000;
        long stallSeconds = 30;
        long totalSeconds = 600;
        // The certificates an https server's must lead to; empty: the system's.
        std::string caFile;
    };

    // Shared with the thread that watches the transfer.
    struct Progress {
        std::atomic<bool> cancel{false};
        std::atomic<int64_t> received{0};
        // The announced length, -1 while unknown.
        std::atomic<int64_t> total{-1};
    };

    struct Result {
        Outcome outcome = Outcome::Failed;
        long status = 0;
        std::string error; // the library's own words, for a second line
        // The answer's header lines as name and value (at most MaxHeaders, the rest dropped).
        std::vector<std::pair<std::string, std::string>> headers;
        // The value of the first header named AName (in any case); empty when there is none.
        std::string header(const std::string &AName) const;
    };
    static constexpr size_t MaxHeaders = 64;

    // Receives the body piece by piece; returning false stops the transfer as Failed.
    using Sink = std::function<bool(const char *data, size_t size)>;

    // GET AUrl over http or https, HTTP/1.1, no redirects, no content decoding; an https
    // server's certificate and name are always checked.
    static Result Get(const std::string &AUrl, const Limits &ALimits, const Sink &ASink, Progress *AProgress = nullptr);

    // Whether the library is (or can be) loaded; the error of the last attempt otherwise.
    static bool LibraryAvailable(std::string *AError = nullptr);
    // The library's file name, for tests of a missing library; the next load uses it.
    static void SetLibraryName(const std::string &AName);
    static const char *DefaultLibraryName;
};

} // namespace platform
