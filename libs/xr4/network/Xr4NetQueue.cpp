#include "libs/xr4/network/Xr4NetQueue.h"

#include "libs/bytepacking/SharedPacket.h"
#include "libs/constants/Priority.h"
#include "libs/vmk/Assert.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/network/Xr4ConnectionLink.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace zun {

namespace {

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

uint32_t Big32(const uint8_t* pBytes)
{
    return (uint32_t(pBytes[0]) << 24) | (uint32_t(pBytes[1]) << 16) | (uint32_t(pBytes[2]) << 8) |
           uint32_t(pBytes[3]);
}

void PutBig32(uint8_t* pBytes, uint32_t value)
{
    pBytes[0] = uint8_t(value >> 24);
    pBytes[1] = uint8_t(value >> 16);
    pBytes[2] = uint8_t(value >> 8);
    pBytes[3] = uint8_t(value);
}

} // namespace

Xr4NetQueue::Xr4NetQueue() : Xr4NetQueue(Settings{})
{
}

Xr4NetQueue::Xr4NetQueue(const Settings& settings) : m_settings(settings)
{
    m_urgentMap.reserve(MAP_CAPACITY);
    m_prefetchMap.reserve(MAP_CAPACITY);
}

Xr4NetQueue::~Xr4NetQueue() = default;

int64_t Xr4NetQueue::NowMs() const
{
    return m_settings.m_pClockMs != nullptr ? m_settings.m_pClockMs() : SteadyMs();
}

bool Xr4NetQueue::IsConnectionOpen() const
{
    return m_pLink != nullptr && m_pLink->IsOpen();
}

bool Xr4NetQueue::AddRequest(int32_t archiveId, int32_t groupId, int32_t trailingSpace, bool urgent,
                             Callback callback, vmk::vector<uint8_t>&& userData, const Priority* pPriority)
{
    ZUN_ASSERT(pPriority != nullptr);
    const int32_t key = KeyOf(archiveId, groupId);
    if (urgent) {
        if (m_urgentMap.size() >= MAP_CAPACITY) {
            return false;
        }
        const auto urgentEntry = m_urgentMap.find(key);
        if (urgentEntry != m_urgentMap.end()) {
            if (urgentEntry->second.IsRequested() || pPriority->id >= urgentEntry->second.GetPriority()->id) {
                return true;
            }
            m_urgentMap.erase(urgentEntry);
        }
        const auto prefetchEntry = m_prefetchMap.find(key);
        if (prefetchEntry != m_prefetchMap.end()) {
            if (prefetchEntry->second.IsRequested()) {
                return true;
            }
            m_prefetchMap.erase(prefetchEntry);
        }
    } else {
        if (m_prefetchMap.size() >= MAP_CAPACITY) {
            return false;
        }
        if (m_urgentMap.find(key) != m_urgentMap.end()) {
            return true;
        }
        const auto prefetchEntry = m_prefetchMap.find(key);
        if (prefetchEntry != m_prefetchMap.end()) {
            if (prefetchEntry->second.IsRequested()) {
                return true;
            }
            ZUN_ASSERT_MSG(pPriority->id < prefetchEntry->second.GetPriority()->id,
                           "RequestData received same request");
            m_prefetchMap.erase(prefetchEntry);
        }
    }
    RequestData request;
    request.m_archiveId = archiveId;
    request.m_groupId = groupId;
    request.m_urgent = urgent;
    request.m_trailingSpace = trailingSpace;
    request.m_userData = std::move(userData);
    request.m_pPriority = pPriority;
    request.m_callback = std::move(callback);
    (urgent ? m_urgentMap : m_prefetchMap).emplace(key, std::move(request));
    return true;
}

void Xr4NetQueue::SetConnection(vmk::shared_ptr<ClientConnection> connection, bool flag)
{
    SetLink(std::make_unique<Xr4ConnectionLink>(std::move(connection)), flag);
}

void Xr4NetQueue::SetLink(std::unique_ptr<Xr4NetLink> link, bool flag)
{
    m_pLink = std::move(link);
    m_lastActivityMs = NowMs();

    memset(m_sendBuffer, 0, sizeof(m_sendBuffer));
    m_sendBuffer[0] = INIT_KIND;
    m_sendBuffer[1] = uint8_t(INIT_VERSION >> 16);
    m_sendBuffer[2] = uint8_t(INIT_VERSION >> 8);
    m_sendBuffer[3] = uint8_t(INIT_VERSION);
    PutBig32(m_sendBuffer + 4, INIT_VALUE);
    SendMessage();
    memset(m_sendBuffer, 0, sizeof(m_sendBuffer));
    m_sendBuffer[0] = flag ? STATE_KIND_FLAGGED : STATE_KIND;
    SendMessage();
    m_pLink->Flush();

    ResetReplyState();
    for (Map* pMap : {&m_urgentMap, &m_prefetchMap}) {
        for (auto& [key, request] : *pMap) {
            request.m_requested = false;
            request.m_replyBuffer.reset();
        }
    }
}

void Xr4NetQueue::SendMessage()
{
    m_pLink->Send(m_sendBuffer, MESSAGE_SIZE);
}

void Xr4NetQueue::SendRequest(RequestData& request)
{
    ZUN_ASSERT_MSG(!request.IsRequested() && request.GetArchiveID() >= 0 && request.GetGroupID() >= 0,
                   "!toSend.IsRequested() && toSend.GetArchiveID() >= 0 && toSend.GetGroupID() >= 0");
    // Every byte is written: padding left from an earlier message would go
    // out with this one.
    memset(m_sendBuffer, 0, sizeof(m_sendBuffer));
    m_sendBuffer[0] = uint8_t((request.GetPriority()->id << 4) | (request.IsUrgent() ? 1 : 0));
    m_sendBuffer[1] = uint8_t(request.GetArchiveID());
    PutBig32(m_sendBuffer + 2, uint32_t(request.GetGroupID()));
    SendMessage();
    request.m_requested = true;
}

void Xr4NetQueue::ResetReplyState()
{
    m_replyHeaderPos = 0;
    m_containerHeaderPos = 0;
    m_blockCount = 0;
    m_currentKey = -1;
    m_inProgressReplyMap = nullptr;
}

bool Xr4NetQueue::CloseConnection()
{
    if (m_pLink) {
        m_pLink->Close();
    }
    ResetReplyState();
    return IsEmpty();
}

void Xr4NetQueue::CompleteReply()
{
    Map& map = *m_inProgressReplyMap;
    const auto found = map.find(m_currentKey);
    ResetReplyState();
    if (found == map.end()) {
        return;
    }
    // Taken out of the map before the callback runs, so that a callback that
    // queues requests cannot move the entry under it.
    RequestData request = std::move(found->second);
    map.erase(found);
    if (request.m_callback) {
        request.m_callback(request.m_archiveId, request.m_groupId, request.m_replyBuffer, request.m_userData,
                           request.m_urgent);
    }
}

bool Xr4NetQueue::Update()
{
    const int64_t now = NowMs();
    if (m_pLink && now > m_settings.m_idleCutMs && m_lastActivityMs < now - m_settings.m_idleCutMs) {
        m_pLink->Close();
        m_pLink.reset();
        ResetReplyState();
    }
    // A connection that has closed counts as none: the worker must connect
    // again for the waiting requests.
    if (!m_pLink || !m_pLink->IsOpen()) {
        return IsEmpty();
    }

    for (Map* pMap : {&m_urgentMap, &m_prefetchMap}) {
        for (auto& [key, request] : *pMap) {
            if (!request.IsRequested()) {
                SendRequest(request);
            }
        }
    }
    m_pLink->Flush();

    for (uint32_t pass = 0; pass < MAX_READ_PASSES; ++pass) {
        const int64_t available = m_pLink->GetAvailable();
        if (available < 0) {
            return CloseConnection();
        }
        if (available == 0) {
            return m_pLink->IsOpen() ? true : CloseConnection();
        }
        m_lastActivityMs = now;
        const uint32_t availableBytes = uint32_t(std::min<int64_t>(available, UINT32_MAX));

        if (m_inProgressReplyMap == nullptr) {
            const uint32_t wanted = std::min(availableBytes, HEADER_SIZE - m_replyHeaderPos);
            m_replyHeaderPos += m_pLink->Read(m_replyHeader + m_replyHeaderPos, wanted);
            if (m_replyHeaderPos < HEADER_SIZE) {
                continue;
            }
            const int32_t archiveId = m_replyHeader[0];
            const uint32_t groupWord = Big32(m_replyHeader + 1);
            const int32_t groupId = int32_t(groupWord & ~PREFETCH_BIT);
            const int32_t key = KeyOf(archiveId, int32_t(groupWord));
            Map& map = (groupWord & PREFETCH_BIT) != 0 ? m_prefetchMap : m_urgentMap;
            const auto found = map.find(key);
            if (found == map.end()) {
                Xr4LogWarning("xr4 net: reply for %d,%d that nobody waits for; closing", archiveId, groupId);
                CloseConnection();
                return false;
            }
            if (!found->second.IsRequested() || found->second.GetArchiveID() != archiveId ||
                found->second.GetGroupID() != groupId) {
                Xr4LogWarning("xr4 net: reply for %d,%d that was not asked for; closing", archiveId, groupId);
                CloseConnection();
                return false;
            }
            m_currentKey = key;
            m_inProgressReplyMap = &map;
            m_blockCount = HEADER_SIZE;
            m_replyHeaderPos = 0;
            m_containerHeaderPos = 0;
            continue;
        }

        const auto current = m_inProgressReplyMap->find(m_currentKey);
        if (current == m_inProgressReplyMap->end()) {
            CloseConnection();
            return false;
        }
        RequestData& request = current->second;
        if (!request.m_replyBuffer) {
            const uint32_t wanted = std::min(availableBytes, HEADER_SIZE - m_containerHeaderPos);
            m_containerHeaderPos += m_pLink->Read(m_containerHeader + m_containerHeaderPos, wanted);
            if (m_containerHeaderPos < HEADER_SIZE) {
                continue;
            }
            const uint8_t type = m_containerHeader[0];
            const uint32_t length = Big32(m_containerHeader + 1);
            const uint64_t headerLength = type == 0 ? HEADER_SIZE : HEADER_SIZE + 4;
            if (type > 3 || (length & 0x80000000u) != 0) {
                Xr4LogWarning("xr4 net: bad container header for %d,%d (type %u); closing", request.m_archiveId,
                              request.m_groupId, type);
                CloseConnection();
                return false;
            }
            if (headerLength + length > m_settings.m_maxContainerBytes) {
                Xr4LogWarning("xr4 net: container of %u bytes for %d,%d is over the cap of %u; closing", length,
                              request.m_archiveId, request.m_groupId, m_settings.m_maxContainerBytes);
                CloseConnection();
                return false;
            }
            const uint64_t trailing = uint64_t(std::max<int32_t>(request.m_trailingSpace, 0));
            request.m_replyBuffer = MakeSharedPacket(headerLength + length + trailing);
            uint8_t* pBuffer = request.m_replyBuffer->GetData();
            pBuffer[0] = type;
            PutBig32(pBuffer + 1, length);
            request.m_replyBuffer->SetPos(HEADER_SIZE);
            m_blockCount += HEADER_SIZE;
            m_containerHeaderPos = 0;
            // An empty stored container is complete now; a compressed one
            // still has its uncompressed length to come.
            if (headerLength + length == HEADER_SIZE) {
                CompleteReply();
            }
            continue;
        }

        CheckedPacket& buffer = *request.m_replyBuffer;
        const uint64_t expected = buffer.GetSize() - uint64_t(std::max<int32_t>(request.m_trailingSpace, 0));
        const uint32_t blockLeft = m_blockCount >= BLOCK_SIZE ? 0 : BLOCK_SIZE - m_blockCount;
        const uint32_t wanted =
            uint32_t(std::min<uint64_t>({uint64_t(availableBytes), expected - buffer.GetPos(), uint64_t(blockLeft)}));
        const uint32_t got = wanted == 0 ? 0 : m_pLink->Read(buffer.GetData() + buffer.GetPos(), wanted);
        buffer.SetPos(buffer.GetPos() + got);
        m_blockCount += got;
        if (buffer.GetPos() >= expected) {
            CompleteReply();
        } else if (m_blockCount >= BLOCK_SIZE) {
            // A new reply header follows, possibly for another reply.
            m_blockCount = 0;
            m_currentKey = -1;
            m_inProgressReplyMap = nullptr;
        }
    }
    return true;
}

void Xr4NetQueue::ForEachRequest(const std::function<void(const RequestData&)>& visit) const
{
    for (const Map* pMap : {&m_urgentMap, &m_prefetchMap}) {
        for (const auto& [key, request] : *pMap) {
            visit(request);
        }
    }
}

const Xr4NetQueue::RequestData* Xr4NetQueue::Find(int32_t archiveId, int32_t groupId, bool urgent) const
{
    const Map& map = urgent ? m_urgentMap : m_prefetchMap;
    const auto found = map.find(KeyOf(archiveId, groupId));
    return found != map.end() ? &found->second : nullptr;
}

} // namespace zun
