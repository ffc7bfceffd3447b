#include "libs/hal/http/HTTPRequest.h"

#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/Assert.h"

#include <curl/curl.h>

#include <cstring>
#include <mutex>

namespace zun {

namespace {

// Redirects and first requests alike: nothing but the web's two schemes.
constexpr char ALLOWED_PROTOCOLS[] = "http,https";
constexpr char SECURE_PROTOCOLS[] = "https";
// The longest wait for network activity; the library shortens it to its own
// timers, and Cancel ends it at once.
constexpr int POLL_LIMIT_MS = 1000;

std::mutex& SettingsMutex()
{
    static std::mutex s_mutex;
    return s_mutex;
}

HTTPSettings& Settings()
{
    static HTTPSettings s_settings;
    return s_settings;
}

void InitialiseCurlOnce()
{
    static std::once_flag s_once;
    std::call_once(s_once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// The library (and the TLS library under it) is set up before main: before
// any other thread exists, and before the thread pool, so that its exit
// handlers run only after the pool's workers have ended and released their
// per-thread TLS state.
[[maybe_unused]] const bool g_curlInitialised = (InitialiseCurlOnce(), true);

void WipeText(vmk::string& text)
{
    // volatile keeps the stores from being dropped as dead.
    volatile char* pText = text.data();
    for (size_t i = 0; i < text.size(); ++i) {
        pText[i] = 0;
    }
    text.clear();
}

void AppendBytes(vmk::vector<uint8_t>& target, const char* pData, size_t count)
{
    target.insert(target.end(), reinterpret_cast<const uint8_t*>(pData),
                  reinterpret_cast<const uint8_t*>(pData) + count);
}

} // namespace

struct HTTPRequestCallbacks {
    // Returning less than was offered makes the transfer fail with a
    // write error, which is how an oversized response ends.
    static size_t WriteBody(char* pData, size_t size, size_t count, void* userdata)
    {
        ZUN_ASSERT(userdata != nullptr);
        auto* pRequest = static_cast<HTTPRequest*>(userdata);
        if (pRequest->m_responseBody.size() + size * count > pRequest->m_maxResponseBytes) {
            return 0;
        }
        AppendBytes(pRequest->m_responseBody, pData, size * count);
        return size * count;
    }
    static size_t WriteHeader(char* pData, size_t size, size_t count, void* userdata)
    {
        ZUN_ASSERT(userdata != nullptr);
        auto* pRequest = static_cast<HTTPRequest*>(userdata);
        if (pRequest->m_responseHeaders.size() + size * count > pRequest->m_maxHeaderBytes) {
            return 0;
        }
        AppendBytes(pRequest->m_responseHeaders, pData, size * count);
        return size * count;
    }
    static int Progress(void* requestData, curl_off_t expected, curl_off_t downloaded, curl_off_t, curl_off_t)
    {
        ZUN_ASSERT(requestData != nullptr);
        const bool go = static_cast<HTTPRequest*>(requestData)->CheckProgress(
            static_cast<uint64_t>(expected > 0 ? expected : 0), static_cast<uint64_t>(downloaded > 0 ? downloaded : 0));
        return go ? 0 : 1;
    }
};

HTTPRequest::HTTPRequest(uint64_t trailingZeroCount) : m_trailingZeroCount(trailingZeroCount) {}

HTTPRequest::~HTTPRequest()
{
    // Nobody reads the results any more: the transfer ends now rather than
    // at its time limit.
    Cancel();
    if (m_future.valid()) {
        m_future.wait();
    }
    ZUN_ASSERT(m_state.load(std::memory_order_acquire) != HTTPRequestState::WAITING);
    WipeText(m_proxyPassword);
    // Headers, request bodies and replies may carry credentials and tokens.
    for (vmk::string& line : m_headers) {
        WipeText(line);
    }
    WipeText(m_body);
    volatile uint8_t* pReply = m_responseBody.data();
    for (size_t i = 0; i < m_responseBody.size(); ++i) {
        pReply[i] = 0;
    }
}

void HTTPRequest::ApplySettings(const HTTPSettings& settings)
{
    std::lock_guard lock(SettingsMutex());
    Settings() = settings;
}

HTTPSettings HTTPRequest::GetSettings()
{
    std::lock_guard lock(SettingsMutex());
    return Settings();
}

void HTTPRequest::AddHeader(std::string_view name, std::string_view value)
{
    vmk::string line;
    line.reserve(name.size() + 2 + value.size());
    line.append(name).append(": ").append(value);
    m_headers.push_back(std::move(line));
}

void HTTPRequest::SetProxyCredentials(std::string_view user, std::string_view password)
{
    WipeText(m_proxyPassword);
    m_proxyUser = user;
    m_proxyPassword = password;
}

void HTTPRequest::Begin(std::string_view url, std::string_view body)
{
    const HTTPRequestState oldState = m_state.exchange(HTTPRequestState::WAITING, std::memory_order_acq_rel);
    ZUN_ASSERT(oldState == HTTPRequestState::NOTSENT);
    m_url = url;
    m_body = body;
    ZUN_ASSERT(!m_future.valid());
}

void HTTPRequest::StartAsync(std::string_view url, std::string_view body)
{
    Begin(url, body);
    m_future = ThreadPool::GetSingleton().AddTask([this] { Execute(); });
}

void HTTPRequest::Perform(std::string_view url, std::string_view body)
{
    Begin(url, body);
    Execute();
}

void HTTPRequest::Cancel()
{
    m_cancelled.store(true, std::memory_order_release);
    std::lock_guard lock(m_transferMutex);
    if (m_pTransfer != nullptr) {
        curl_multi_wakeup(static_cast<CURLM*>(m_pTransfer));
    }
}

bool HTTPRequest::CheckProgress(uint64_t expected, uint64_t downloaded)
{
    const auto now = std::chrono::steady_clock::now();
    if (downloaded > m_downloaded.load(std::memory_order_relaxed)) {
        m_stallClock = now;
    } else if (m_stallLimitSeconds > 0 && m_stallClock + std::chrono::seconds(m_stallLimitSeconds) < now) {
        m_abort = true;
    }
    m_expected.store(expected, std::memory_order_relaxed);
    m_downloaded.store(downloaded, std::memory_order_relaxed);
    return !m_abort && !m_cancelled.load(std::memory_order_acquire);
}

// The easy handle runs under a multi handle of its own, so that Cancel can
// wake the wait for network activity instead of waiting for the library's
// next progress call (about once a second while a peer is silent).
int32_t HTTPRequest::Transfer(void* pEasy)
{
    CURL* pCurl = static_cast<CURL*>(pEasy);
    CURLM* pMulti = curl_multi_init();
    if (pMulti == nullptr || curl_multi_add_handle(pMulti, pCurl) != CURLM_OK) {
        ZUN_FAIL_NO_MESSAGE();
    }
    {
        std::lock_guard lock(m_transferMutex);
        m_pTransfer = pMulti;
    }
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (;;) {
        if (m_cancelled.load(std::memory_order_acquire)) {
            result = CURLE_ABORTED_BY_CALLBACK;
            break;
        }
        int running = 0;
        if (curl_multi_perform(pMulti, &running) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
        if (running == 0) {
            int queued = 0;
            while (const CURLMsg* pMessage = curl_multi_info_read(pMulti, &queued)) {
                if (pMessage->msg == CURLMSG_DONE && pMessage->easy_handle == pCurl) {
                    result = pMessage->data.result;
                }
            }
            break;
        }
        if (curl_multi_poll(pMulti, nullptr, 0, POLL_LIMIT_MS, nullptr) != CURLM_OK) {
            result = CURLE_OUT_OF_MEMORY;
            break;
        }
    }
    {
        std::lock_guard lock(m_transferMutex);
        m_pTransfer = nullptr;
    }
    curl_multi_remove_handle(pMulti, pCurl);
    curl_multi_cleanup(pMulti);
    return static_cast<int32_t>(result);
}

void HTTPRequest::Execute()
{
    m_responseCode = 0;
    m_transferResult = 0;
    if (m_url.empty()) {
        m_state.store(HTTPRequestState::FAILED, std::memory_order_release);
        return;
    }
    if (m_cancelled.load(std::memory_order_acquire)) {
        m_transferResult = CURLE_ABORTED_BY_CALLBACK;
        m_errorText = curl_easy_strerror(CURLE_ABORTED_BY_CALLBACK);
        m_state.store(HTTPRequestState::FAILED, std::memory_order_release);
        return;
    }

    InitialiseCurlOnce();
    CURL* pCurl = curl_easy_init();
    if (pCurl == nullptr) {
        ZUN_FAIL_NO_MESSAGE();
    }
    const HTTPSettings settings = GetSettings();
    char errorBuffer[CURL_ERROR_SIZE] = {};

    curl_easy_setopt(pCurl, CURLOPT_URL, m_url.c_str());
    if (!m_body.empty()) {
        // The size first, so that a binary body is not cut at its first NUL.
        curl_easy_setopt(pCurl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(m_body.size()));
        curl_easy_setopt(pCurl, CURLOPT_POSTFIELDS, m_body.data());
    }
    curl_easy_setopt(pCurl, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(pCurl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFOFUNCTION, &HTTPRequestCallbacks::Progress);
    curl_easy_setopt(pCurl, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(pCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(pCurl, CURLOPT_VERBOSE, 0L);
    curl_easy_setopt(pCurl, CURLOPT_PROTOCOLS_STR, ALLOWED_PROTOCOLS);
    curl_easy_setopt(pCurl, CURLOPT_REDIR_PROTOCOLS_STR, m_httpsRedirectsOnly ? SECURE_PROTOCOLS : ALLOWED_PROTOCOLS);
    curl_easy_setopt(pCurl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(pCurl, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.m_caFile.empty()) {
        curl_easy_setopt(pCurl, CURLOPT_CAINFO, settings.m_caFile.c_str());
    }
    m_maxResponseBytes = settings.m_maxResponseBytes;
    if (m_requestMaxResponseBytes != 0 && m_requestMaxResponseBytes < m_maxResponseBytes) {
        m_maxResponseBytes = m_requestMaxResponseBytes;
    }
    m_maxHeaderBytes = settings.m_maxHeaderBytes;
    // A declared length past the limit fails before the body; an undeclared
    // one fails in the write callback once the body passes it.
    curl_easy_setopt(pCurl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(m_maxResponseBytes));
    curl_easy_setopt(pCurl, CURLOPT_WRITEFUNCTION, &HTTPRequestCallbacks::WriteBody);
    curl_easy_setopt(pCurl, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(pCurl, CURLOPT_HEADERFUNCTION, &HTTPRequestCallbacks::WriteHeader);
    curl_easy_setopt(pCurl, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(pCurl, CURLOPT_FOLLOWLOCATION, m_followRedirects ? 1L : 0L);
    curl_easy_setopt(pCurl, CURLOPT_TIMEOUT, static_cast<long>(m_timeLimitSeconds));
    vmk::string proxyCredentials;
    if (m_proxyUser.empty()) {
        curl_easy_setopt(pCurl, CURLOPT_PROXY, "");
    } else {
        proxyCredentials.reserve(m_proxyUser.size() + 1 + m_proxyPassword.size());
        proxyCredentials.append(m_proxyUser).append(":").append(m_proxyPassword);
        // The library keeps its own copy.
        curl_easy_setopt(pCurl, CURLOPT_PROXYUSERPWD, proxyCredentials.c_str());
        WipeText(proxyCredentials);
    }
    curl_slist* pHeaderList = nullptr;
    for (const vmk::string& line : m_headers) {
        curl_slist* pAppended = curl_slist_append(pHeaderList, line.c_str());
        if (pAppended == nullptr) {
            ZUN_FAIL_NO_MESSAGE();
        }
        pHeaderList = pAppended;
    }
    curl_easy_setopt(pCurl, CURLOPT_HTTPHEADER, pHeaderList);

    m_stallClock = std::chrono::steady_clock::now();
    const CURLcode result = static_cast<CURLcode>(Transfer(pCurl));
    m_transferResult = static_cast<int32_t>(result);

    HTTPRequestState state = HTTPRequestState::FAILED;
    if (result != CURLE_OK) {
        m_errorText = curl_easy_strerror(result);
        if (result == CURLE_OPERATION_TIMEDOUT) {
            m_timedOut = true;
        }
    } else {
        long responseCode = 0;
        if (curl_easy_getinfo(pCurl, CURLINFO_RESPONSE_CODE, &responseCode) != CURLE_OK) {
            ZUN_FAIL_NO_MESSAGE();
        }
        m_responseCode = responseCode;
        if (responseCode >= 200 && responseCode <= 299) {
            const char* pContentType = nullptr;
            if (curl_easy_getinfo(pCurl, CURLINFO_CONTENT_TYPE, &pContentType) == CURLE_OK) {
                if (pContentType != nullptr) {
                    m_contentType = pContentType;
                    m_responseBody.insert(m_responseBody.end(), m_trailingZeroCount, 0);
                }
                state = HTTPRequestState::COMPLETE;
            }
        } else if (responseCode >= 300 && responseCode <= 399) {
            const char* pRedirectUrl = nullptr;
            if (curl_easy_getinfo(pCurl, CURLINFO_REDIRECT_URL, &pRedirectUrl) == CURLE_OK) {
                if (pRedirectUrl != nullptr) {
                    m_redirectUrl = pRedirectUrl;
                }
                state = HTTPRequestState::COMPLETE;
            }
        }
    }

    curl_slist_free_all(pHeaderList);
    curl_easy_cleanup(pCurl);
    m_state.store(state, std::memory_order_release);
}

} // namespace zun
