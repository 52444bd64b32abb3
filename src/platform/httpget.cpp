// own
#include "httpget.h"
#include "runtimelibraries.h"
// third-party
// Only the types and constants: the functions are looked up in the library at run time.
#include <curl/curl.h>
// std
#include <algorithm>
#include <cctype>
#include <chrono>
#include <dlfcn.h>
#include <mutex>

namespace platform {

const char *HttpGet::DefaultLibraryName = CurlLibrary.soname;

namespace {

using Clock = std::chrono::steady_clock;

// The few libcurl functions the program calls.
struct CurlApi {
    CURLcode (*globalInit)(long) = nullptr;
    CURL *(*easyInit)() = nullptr;
    CURLcode (*easySetopt)(CURL *, CURLoption, ...) = nullptr;
    CURLcode (*easyPerform)(CURL *) = nullptr;
    CURLcode (*easyGetinfo)(CURL *, CURLINFO, ...) = nullptr;
    void (*easyCleanup)(CURL *) = nullptr;
    const char *(*easyStrerror)(CURLcode) = nullptr;
};

struct Loader {
    std::mutex mutex;
    std::string name = HttpGet::DefaultLibraryName;
    bool tried = false;
    bool loaded = false;
    std::string error;
    CurlApi api;
};

Loader &loader()
{
    static Loader instance;
    return instance;
}

template <typename F> bool Resolve(void *library, const char *symbol, F &target)
{
    void *address = ::dlsym(library, symbol);
    target = reinterpret_cast<F>(address);
    return address != nullptr;
}

// Loads the library once (again after SetLibraryName); the API when it is usable.
const CurlApi *Api(std::string *error)
{
    Loader &state = loader();
    std::lock_guard<std::mutex> lock(state.mutex);
    if (!state.tried) {
        state.tried = true;
        state.loaded = false;
        // The handle stays open for the program's run: libcurl keeps global state.
        void *library = ::dlopen(state.name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!library) {
            const char *message = ::dlerror();
            state.error = message ? message : state.name;
        } else {
            CurlApi api;
            const bool complete = Resolve(library, "curl_global_init", api.globalInit)
                && Resolve(library, "curl_easy_init", api.easyInit)
                && Resolve(library, "curl_easy_setopt", api.easySetopt)
                && Resolve(library, "curl_easy_perform", api.easyPerform)
                && Resolve(library, "curl_easy_getinfo", api.easyGetinfo)
                && Resolve(library, "curl_easy_cleanup", api.easyCleanup)
                && Resolve(library, "curl_easy_strerror", api.easyStrerror);
            if (!complete) {
                state.error = state.name + ": not a usable libcurl";
            } else if (api.globalInit(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
                state.error = state.name + ": curl_global_init failed";
            } else {
                state.api = api;
                state.loaded = true;
                state.error.clear();
            }
        }
    }
    if (error)
        *error = state.error;
    return state.loaded ? &state.api : nullptr;
}

struct Transfer {
    const CurlApi *api = nullptr;
    CURL *curl = nullptr;
    const HttpGet::Limits *limits = nullptr;
    const HttpGet::Sink *sink = nullptr;
    HttpGet::Progress *progress = nullptr;
    Clock::time_point started = Clock::now();
    Clock::time_point lastByte = Clock::now();
    int64_t received = 0;
    // Set when a callback ended the transfer, and why.
    bool stopped = false;
    HttpGet::Outcome reason = HttpGet::Outcome::Failed;
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers;

    int stop(HttpGet::Outcome why)
    {
        stopped = true;
        reason = why;
        return 1;
    }
};

size_t WriteBody(char *data, size_t size, size_t count, void *userData)
{
    auto *transfer = static_cast<Transfer *>(userData);
    const size_t bytes = size * count;
    if (transfer->status == 0)
        transfer->api->easyGetinfo(transfer->curl, CURLINFO_RESPONSE_CODE, &transfer->status);
    // Only a 200 brings a body worth keeping; an error page is not written anywhere.
    if (transfer->status != 200) {
        transfer->stop(HttpGet::Outcome::HttpStatus);
        return 0;
    }
    transfer->lastByte = Clock::now();
    transfer->received += static_cast<int64_t>(bytes);
    if (transfer->progress)
        transfer->progress->received = transfer->received;
    if (transfer->received > transfer->limits->maxBytes) {
        transfer->stop(HttpGet::Outcome::TooLarge);
        return 0;
    }
    if (transfer->progress && transfer->progress->cancel) {
        transfer->stop(HttpGet::Outcome::Cancelled);
        return 0;
    }
    if (!(*transfer->sink)(data, bytes)) {
        transfer->stop(HttpGet::Outcome::Failed);
        return 0;
    }
    return bytes;
}

std::string Trim(const std::string &text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// One header line at a time; a status line starts the list afresh (an interim 1xx answer).
size_t ReadHeader(char *data, size_t size, size_t count, void *userData)
{
    auto *transfer = static_cast<Transfer *>(userData);
    const std::string line(data, size * count);
    if (line.rfind("HTTP/", 0) == 0) {
        transfer->headers.clear();
    } else if (const auto colon = line.find(':');
               colon != std::string::npos && transfer->headers.size() < HttpGet::MaxHeaders) {
        transfer->headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    return size * count;
}

// Called at least once a second, also while nothing arrives: the cancel, the stall and the
// overall limit are all judged here. libcurl's own low-speed check averages over a window,
// so a stall after a burst would be noticed late.
int WatchTransfer(void *userData, curl_off_t total, curl_off_t, curl_off_t, curl_off_t)
{
    auto *transfer = static_cast<Transfer *>(userData);
    const auto now = Clock::now();
    if (transfer->progress) {
        if (transfer->progress->cancel)
            return transfer->stop(HttpGet::Outcome::Cancelled);
        if (total > 0)
            transfer->progress->total = static_cast<int64_t>(total);
    }
    if (total > transfer->limits->maxBytes)
        return transfer->stop(HttpGet::Outcome::TooLarge);
    if (now - transfer->lastByte >= std::chrono::seconds(transfer->limits->stallSeconds))
        return transfer->stop(HttpGet::Outcome::Stalled);
    if (now - transfer->started >= std::chrono::seconds(transfer->limits->totalSeconds))
        return transfer->stop(HttpGet::Outcome::TimedOut);
    return 0;
}

} // namespace

HttpGet::Result HttpGet::Get(const std::string &AUrl, const Limits &ALimits, const Sink &ASink, Progress *AProgress)
{
    Result result;
    const CurlApi *api = Api(&result.error);
    if (!api) {
        result.outcome = Outcome::NoLibrary;
        return result;
    }
    CURL *curl = api->easyInit();
    if (!curl) {
        result.error = "curl_easy_init failed";
        return result;
    }
    Transfer transfer;
    transfer.api = api;
    transfer.curl = curl;
    transfer.limits = &ALimits;
    transfer.sink = &ASink;
    transfer.progress = AProgress;

    api->easySetopt(curl, CURLOPT_URL, AUrl.c_str());
    api->easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    api->easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    api->easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, ALimits.connectTimeoutMs);
    // A backstop for the watch above, a little later than it.
    api->easySetopt(curl, CURLOPT_TIMEOUT_MS, (ALimits.totalSeconds + 5) * 1000L);
    api->easySetopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
    api->easySetopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(ALimits.maxBytes));
    api->easySetopt(curl, CURLOPT_NOPROGRESS, 0L);
    api->easySetopt(curl, CURLOPT_XFERINFOFUNCTION, &WatchTransfer);
    api->easySetopt(curl, CURLOPT_XFERINFODATA, &transfer);
    api->easySetopt(curl, CURLOPT_WRITEFUNCTION, &WriteBody);
    api->easySetopt(curl, CURLOPT_WRITEDATA, &transfer);
    api->easySetopt(curl, CURLOPT_HEADERFUNCTION, &ReadHeader);
    api->easySetopt(curl, CURLOPT_HEADERDATA, &transfer);
    // libcurl's defaults, said here so that no later change can lose them.
    api->easySetopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    api->easySetopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!ALimits.caFile.empty())
        api->easySetopt(curl, CURLOPT_CAINFO, ALimits.caFile.c_str());
    const CURLcode rc = api->easyPerform(curl);
    long status = 0;
    api->easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    api->easyCleanup(curl);

    result.status = status;
    result.headers = std::move(transfer.headers);
    if (transfer.stopped) {
        result.outcome = transfer.reason;
    } else if (rc == CURLE_FILESIZE_EXCEEDED) {
        result.outcome = Outcome::TooLarge;
    } else if (rc == CURLE_OPERATION_TIMEDOUT && status != 0) {
        result.outcome = Outcome::TimedOut;
    } else if (rc == CURLE_PEER_FAILED_VERIFICATION || rc == CURLE_SSL_CACERT_BADFILE) {
        result.outcome = Outcome::Certificate;
        result.error = api->easyStrerror(rc);
    } else if (rc != CURLE_OK) {
        result.outcome = Outcome::Failed;
        result.error = api->easyStrerror(rc);
    } else if (status != 200) {
        result.outcome = Outcome::HttpStatus;
    } else {
        result.outcome = Outcome::Ok;
    }
    return result;
}

std::string HttpGet::Result::header(const std::string &AName) const
{
    for (const auto &[name, value] : headers)
        if (name.size() == AName.size() && std::equal(name.begin(), name.end(), AName.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
            return value;
    return {};
}

bool HttpGet::LibraryAvailable(std::string *AError)
{
    return Api(AError) != nullptr;
}

void HttpGet::SetLibraryName(const std::string &AName)
{
    Loader &state = loader();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.name = AName.empty() ? std::string(DefaultLibraryName) : AName;
    state.tried = false;
}

} // namespace platform
