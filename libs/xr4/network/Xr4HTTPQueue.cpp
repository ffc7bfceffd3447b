#include "libs/xr4/network/Xr4HTTPQueue.h"

#include "libs/constants/Priority.h"
#include "libs/hal/http/HTTPRequest.h"
#include "libs/vmk/Assert.h"
#include "libs/xr4/network/Xr4NetQueue.h"

#include <cinttypes>
#include <cstdio>

namespace zun {

Xr4HTTPQueue::RequestData::RequestData(uint32_t archiveId, uint32_t groupId, int32_t crc, int32_t version,
                                       int32_t trailingZeroBytes, bool urgent, SuccessCallback success,
                                       FailureCallback failure, vmk::vector<uint8_t>&& userData,
                                       const Priority* pPriority)
    : m_archiveId(archiveId)
    , m_groupId(groupId)
    , m_crc(crc)
    , m_version(version)
    , m_urgent(urgent)
    , m_trailingZeroBytes(trailingZeroBytes)
    , m_userData(std::move(userData))
    , m_pPriority(pPriority)
    , m_success(std::move(success))
    , m_failure(std::move(failure))
{
}

Xr4HTTPQueue::RequestData::~RequestData() = default;

vmk::string Xr4HTTPQueue::FormatUrl(const vmk::string& baseAddress, uint32_t archiveId, uint32_t groupId, int32_t crc,
                                    int32_t version)
{
    char parameters[96];
    snprintf(parameters, sizeof(parameters), "/ms?m=0&a=%u&k=%d&g=%u&c=%d&v=%d", archiveId,
             int32_t(Xr4NetQueue::INIT_VALUE), groupId, crc, version);
    vmk::string url = baseAddress;
    url += parameters;
    return url;
}

void Xr4HTTPQueue::RequestData::Start(const vmk::string& baseAddress, uint32_t timeLimitSeconds)
{
    if (m_done) {
        return;
    }
    m_url = FormatUrl(baseAddress, m_archiveId, m_groupId, m_crc, m_version);
    m_pRequest = std::make_unique<HTTPRequest>(uint64_t(m_trailingZeroBytes > 0 ? m_trailingZeroBytes : 0));
    m_pRequest->SetTimeLimit(timeLimitSeconds);
    m_pRequest->SetFollowRedirects(false);
    m_pRequest->StartAsync(std::string_view(m_url.data(), m_url.size()));
}

void Xr4HTTPQueue::RequestData::Poll()
{
    if (m_done || m_failed || !m_pRequest) {
        return;
    }
    switch (m_pRequest->GetState()) {
    case HTTPRequestState::FAILED:
        m_failed = true;
        m_failure(int32_t(m_archiveId), int32_t(m_groupId), m_urgent);
        m_pRequest.reset();
        break;
    case HTTPRequestState::COMPLETE:
        OnDone();
        m_pRequest.reset();
        break;
    case HTTPRequestState::NOTSENT:
    case HTTPRequestState::WAITING:
        break;
    }
}

void Xr4HTTPQueue::RequestData::OnDone()
{
    // Compared whole: a content type with parameters (a character set) is
    // some other content.
    if (m_pRequest->GetContentType() != CONTENT_TYPE) {
        m_failed = true;
        m_failure(int32_t(m_archiveId), int32_t(m_groupId), m_urgent);
        return;
    }
    m_done = true;
    const vmk::vector<uint8_t>& body = m_pRequest->GetResponseBody();
    m_body.assign(body.begin(), body.end());
    if (m_success) {
        m_success(int32_t(m_archiveId), int32_t(m_groupId), m_body, m_userData, m_urgent);
    }
}

Xr4HTTPQueue::Xr4HTTPQueue(const char* baseAddress) : Xr4HTTPQueue(baseAddress, Settings{})
{
}

Xr4HTTPQueue::Xr4HTTPQueue(const char* baseAddress, const Settings& settings)
    : m_baseAddress(baseAddress != nullptr ? baseAddress : "")
    , m_settings(settings)
{
    m_pending.reserve(4);
    m_slots.resize(INITIAL_SLOTS);
}

Xr4HTTPQueue::~Xr4HTTPQueue() = default;

uint32_t Xr4HTTPQueue::GetHeldCount() const
{
    uint32_t held = uint32_t(m_pending.size());
    for (const std::unique_ptr<RequestData>& slot : m_slots) {
        held += slot ? 1 : 0;
    }
    return held;
}

bool Xr4HTTPQueue::AddRequest(uint32_t archiveId, uint32_t groupId, int32_t crc, int32_t version,
                              int32_t trailingZeroBytes, bool urgent, SuccessCallback success, FailureCallback failure,
                              vmk::vector<uint8_t>&& userData, const Priority* pPriority)
{
    ZUN_ASSERT(pPriority != nullptr && failure);
    if (GetHeldCount() >= MAX_HELD) {
        return false;
    }
    auto pRequest = std::make_unique<RequestData>(archiveId, groupId, crc, version, trailingZeroBytes, urgent,
                                                  std::move(success), std::move(failure), std::move(userData),
                                                  pPriority);
    const uint32_t key = KeyOf(archiveId, groupId);
    const auto found = m_pending.find(key);
    if (found != m_pending.end()) {
        ZUN_ASSERT_MSG(pPriority->id < found->second->GetPriority()->id, "RequestData http received same request");
        m_pending.erase(found);
    }
    m_pending.emplace(key, std::move(pRequest));
    return true;
}

bool Xr4HTTPQueue::Update()
{
    for (std::unique_ptr<RequestData>& slot : m_slots) {
        if (!slot) {
            continue;
        }
        slot->Poll();
        if (slot->IsDone() || slot->IsFailed()) {
            slot.reset();
        }
    }
    for (auto& [key, pRequest] : m_pending) {
        pRequest->Start(m_baseAddress, m_settings.m_timeLimitSeconds);
        bool placed = false;
        for (std::unique_ptr<RequestData>& slot : m_slots) {
            if (!slot) {
                slot = std::move(pRequest);
                placed = true;
                break;
            }
        }
        if (!placed) {
            m_slots.push_back(std::move(pRequest));
        }
    }
    m_pending.clear();
    return true;
}

void Xr4HTTPQueue::ForEachRequest(const std::function<void(const RequestData&)>& visit) const
{
    for (const std::unique_ptr<RequestData>& slot : m_slots) {
        if (slot) {
            visit(*slot);
        }
    }
    for (const auto& [key, pRequest] : m_pending) {
        visit(*pRequest);
    }
}

} // namespace zun
