#pragma once
// One HTTP or HTTPS request, run with libcurl either as a job on the
// "TPSingleton" thread pool (the owner polls GetState) or on the calling
// thread. A request is used once: NOTSENT -> WAITING -> COMPLETE or FAILED;
// the results are read after that and the object is destroyed.
//
// Only http and https are spoken, also across redirects; TLS peers and host
// names are verified against the system's certificate authorities unless
// the settings name another bundle.

#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallString.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <future>
#include <string_view>

namespace zun {

enum class HTTPRequestState : int32_t {
    NOTSENT = 0,
    COMPLETE = 1, // status 200 to 399 and its information could be read
    FAILED = 2,   // empty URL, transfer error, abort, or any other status
    WAITING = 3,
};

// Process-wide settings of every request; read when a transfer starts.
struct HTTPSettings {
    // PEM file of the certificate authorities that peers are checked
    // against; empty means the system store. Tests name their own CA here.
    vmk::string m_caFile;
    // Larger responses fail: what a peer sends is capped before it is kept.
    uint64_t m_maxResponseBytes = 64ull << 20;
    uint64_t m_maxHeaderBytes = 1ull << 20;
};

class HTTPRequest {
public:
    static constexpr uint32_t DEFAULT_TIME_LIMIT_SECONDS = 10;

    // `trailingZeroCount` 0 bytes are appended to the body of a successful
    // response that names a content type.
    explicit HTTPRequest(uint64_t trailingZeroCount = 0);
    // Waits for a pending job.
    ~HTTPRequest();
    HTTPRequest(const HTTPRequest&) = delete;
    HTTPRequest& operator=(const HTTPRequest&) = delete;

    static void ApplySettings(const HTTPSettings& settings);
    static HTTPSettings GetSettings();

    // Before the start: one request header line "name: value".
    void AddHeader(std::string_view name, std::string_view value);
    // Before the start. Without a user name no proxy is used at all, not even
    // one named by the environment.
    void SetProxyCredentials(std::string_view user, std::string_view password);
    // Abort when no data arrive for this long; 0 (the default) is off.
    void SetStallLimit(uint32_t seconds) { m_stallLimitSeconds = seconds; }
    // The whole transfer's limit; 0 is none.
    void SetTimeLimit(uint32_t seconds) { m_timeLimitSeconds = seconds; }
    void SetFollowRedirects(bool follow) { m_followRedirects = follow; }
    // A lower cap than the settings' for this request's body; 0 keeps the
    // settings' cap.
    void SetMaxResponseBytes(uint64_t bytes) { m_responseByteLimit = bytes; }

    // An empty body sends a GET, any other a POST of exactly these bytes.
    void StartAsync(std::string_view url, std::string_view body = {});
    void Perform(std::string_view url, std::string_view body = {});

    HTTPRequestState GetState() const { return m_state.load(std::memory_order_acquire); }
    bool IsFinished() const
    {
        const HTTPRequestState state = GetState();
        return state == HTTPRequestState::COMPLETE || state == HTTPRequestState::FAILED;
    }

    // Valid once the state is COMPLETE or FAILED.
    long GetResponseCode() const { return m_responseCode; }
    int32_t GetTransferResult() const { return m_transferResult; }
    const vmk::vector<uint8_t>& GetResponseBody() const { return m_responseBody; }
    std::string_view GetResponseBodyText() const
    {
        return {reinterpret_cast<const char*>(m_responseBody.data()), m_responseBody.size()};
    }
    const vmk::vector<uint8_t>& GetResponseHeaders() const { return m_responseHeaders; }
    const vmk::string& GetContentType() const { return m_contentType; }
    const vmk::string& GetRedirectUrl() const { return m_redirectUrl; }
    const char* GetErrorText() const { return m_errorText.c_str(); }
    bool HasTimedOut() const { return m_timedOut; }
    const vmk::string& GetUrl() const { return m_url; }

    // Progress as last reported by the transfer; may be read while waiting.
    uint64_t GetDownloadedBytes() const { return m_downloaded.load(std::memory_order_relaxed); }
    uint64_t GetExpectedBytes() const { return m_expected.load(std::memory_order_relaxed); }

private:
    friend struct HTTPRequestCallbacks;

    void Begin(std::string_view url, std::string_view body);
    void Execute();
    // False asks the library to abort the transfer.
    bool CheckProgress(uint64_t expected, uint64_t downloaded);

    std::atomic<HTTPRequestState> m_state{HTTPRequestState::NOTSENT};
    vmk::string m_url;
    vmk::string m_proxyUser;
    vmk::string m_proxyPassword;
    vmk::vector<vmk::string> m_headers;
    vmk::vector<uint8_t> m_responseBody;
    vmk::vector<uint8_t> m_responseHeaders;
    uint64_t m_trailingZeroCount;
    vmk::string m_contentType;
    vmk::string m_redirectUrl;
    vmk::SmallString<256> m_errorText;
    std::atomic<uint64_t> m_downloaded{0};
    std::atomic<uint64_t> m_expected{0};
    uint32_t m_stallLimitSeconds = 0;
    uint32_t m_timeLimitSeconds = DEFAULT_TIME_LIMIT_SECONDS;
    bool m_timedOut = false;
    uint64_t m_maxResponseBytes = 0;
    uint64_t m_responseByteLimit = 0;
    uint64_t m_maxHeaderBytes = 0;
    bool m_followRedirects = true;
    // When data last arrived; a steady clock, so that neither processor load
    // nor a wall-clock change decides a stall.
    std::chrono::steady_clock::time_point m_stallClock{};
    bool m_abort = false;
    long m_responseCode = 0;
    int32_t m_transferResult = 0;
    std::future<void> m_future;
    vmk::string m_body;
};

} // namespace zun
