#include "projects/etclient/titlescreen/WorldListFetch.h"

#include "libs/hal/http/HTTPRequest.h"
#include "libs/hal/thread/ThreadPool.h"
#include "projects/etclient/Client.h"

#include <algorithm>

namespace zun {

constinit WarningChannel g_worldListWarnings{"world list"};

namespace {

// The request is finished or cancelled; its job may still be ending, so the
// pool frees it after that job rather than the logic thread waiting on it.
void RetireRequest(vmk::unique_ptr<HTTPRequest> pRequest)
{
    if (pRequest == nullptr) {
        return;
    }
    pRequest->Cancel();
    HTTPRequest* pRaw = pRequest.release();
    ThreadPool::GetSingleton().AddTask([pRaw] { vmk::unique_ptr<HTTPRequest> owned(pRaw); }, "WorldListRetire");
}

} // namespace

WorldListFetch::WorldListFetch() = default;

WorldListFetch::~WorldListFetch()
{
    Abandon();
}

void WorldListFetch::Abandon()
{
    RetireRequest(std::move(m_pRequest));
}

void WorldListFetch::Retry(int64_t nowMs)
{
    RetireRequest(std::move(m_pRequest));
    m_retryDelayMs = m_retryDelayMs == 0 ? FIRST_RETRY_DELAY_MS : std::min(m_retryDelayMs * 2, MAX_RETRY_DELAY_MS);
    m_retryAtMs = nowMs + m_retryDelayMs;
}

bool WorldListFetch::Poll(std::string_view url, int64_t nowMs, WorldListParser::Entries& out)
{
    if (m_pRequest == nullptr) {
        if (m_retryAtMs != 0 && nowMs < m_retryAtMs) {
            return false;
        }
        m_retryAtMs = 0;
        if (url.empty() || !Client::IsConfigUrlAllowed(url, true)) {
            g_worldListWarnings.Warn("the world-list address is not https (%u bytes); not fetched",
                                     static_cast<unsigned>(url.size()));
            Retry(nowMs);
            return false;
        }
        m_pRequest = vmk::make_unique<HTTPRequest>();
        m_pRequest->SetTimeLimit(TIME_LIMIT_SECONDS);
        m_pRequest->SetHttpsRedirectsOnly(true);
        m_pRequest->SetMaxResponseBytes(WorldListParser::MAX_BODY_BYTES);
        m_pRequest->StartAsync(url);
        return false;
    }
    switch (m_pRequest->GetState()) {
    case HTTPRequestState::COMPLETE: {
        const vmk::vector<uint8_t>& body = m_pRequest->GetResponseBody();
        if (!WorldListParser::Parse(body.data(), body.size(), out)) {
            g_worldListWarnings.Warn("a world list of %u bytes was malformed; the old list is kept",
                                     static_cast<unsigned>(body.size()));
            Retry(nowMs);
            return false;
        }
        RetireRequest(std::move(m_pRequest));
        m_retryDelayMs = 0;
        return true;
    }
    case HTTPRequestState::FAILED:
        Retry(nowMs);
        return false;
    default:
        return false;
    }
}

} // namespace zun
