#include "tests/support/contentserver/EngineContentServer.h"

#include "tests/support/contentserver/LoopbackSockets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zun::testcontent {

namespace {

constexpr int POLL_SLICE_MS = 20;
constexpr uint8_t INIT_KIND = 6;

uint32_t ReadBig32(const uint8_t* pBytes)
{
    return (uint32_t(pBytes[0]) << 24) | (uint32_t(pBytes[1]) << 16) | (uint32_t(pBytes[2]) << 8) | pBytes[3];
}

bool IsRequestByte(uint8_t first)
{
    // (priority << 4) | urgent: the low nibble is 0 or 1. The init (6) and
    // state (3, 2) blocks never look like that.
    return (first & 0x0E) == 0;
}

} // namespace

EngineContentServer::EngineContentServer()
{
    m_listener = ListenOnLoopback(0, m_port);
    if (m_listener == -1) {
        perror("engine content server");
        abort();
    }
    m_thread = std::thread([this] { ThreadBody(); });
}

EngineContentServer::~EngineContentServer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
    close(m_listener);
}

std::string EngineContentServer::GetAddress() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

void EngineContentServer::SetContainer(int32_t archive, int32_t group, Bytes container)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_containers[{archive, group}] = std::move(container);
}

void EngineContentServer::RemoveContainer(int32_t archive, int32_t group)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_containers.erase({archive, group});
}

std::optional<Bytes> EngineContentServer::GetContainer(int32_t archive, int32_t group) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_containers.find({archive, group});
    if (found == m_containers.end()) {
        return std::nullopt;
    }
    return found->second;
}

void EngineContentServer::AddArchive(const EngineArchiveBuilder& archive)
{
    for (int32_t group : archive.GetGroupIds()) {
        SetContainer(archive.GetArchiveId(), group, archive.GroupContainer(group));
    }
    SetContainer(INDEX_ARCHIVE, archive.GetArchiveId(), archive.IndexContainer());
}

void EngineContentServer::SetMasterIndex(Bytes masterIndex)
{
    SetContainer(INDEX_ARCHIVE, MASTER_INDEX_GROUP, std::move(masterIndex));
}

void EngineContentServer::SetHandshake(size_t blockLength, uint32_t wordCount)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_handshakeLength = blockLength;
    m_wordCount = wordCount;
}

void EngineContentServer::RefuseHandshakes(int count, uint8_t answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusals = count;
    m_refusalAnswer = answer;
}

void EngineContentServer::BadContainerType(int32_t archive, int32_t group, uint8_t type)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_badTypes[{archive, group}] = type;
}

void EngineContentServer::DeclareLength(int32_t archive, int32_t group, uint32_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_declaredLengths[{archive, group}] = length;
}

void EngineContentServer::SendUnaskedReply(int32_t archive, uint32_t groupWord)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unasked.emplace_back(archive, groupWord);
}

void EngineContentServer::CloseMidReply(int32_t archive, int32_t group, size_t afterBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closeMidReply[{archive, group}] = afterBytes;
}

void EngineContentServer::StallReply(int32_t archive, int32_t group, size_t afterBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stallReply[{archive, group}] = afterBytes;
}

void EngineContentServer::ReleaseStall()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_releaseStall = true;
    }
    m_changed.notify_all();
}

void EngineContentServer::PreemptReply(int32_t archive, int32_t group, int afterBlocks, int32_t byArchive,
                                       int32_t byGroup)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_preemptions[{archive, group}] = Preemption{afterBlocks, {byArchive, byGroup}};
}

void EngineContentServer::CorruptReply(int32_t archive, int32_t group)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_corruptions[{archive, group}];
}

void EngineContentServer::HoldRepliesUntilRequests(size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdRepliesUntil = count;
}

std::vector<EngineContentServer::Request> EngineContentServer::GetRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int EngineContentServer::GetRequestCount(int32_t archive, int32_t group) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_requestCounts.find({archive, group});
    return found != m_requestCounts.end() ? found->second : 0;
}

int EngineContentServer::GetReplyCount(int32_t archive, int32_t group) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_replyCounts.find({archive, group});
    return found != m_replyCounts.end() ? found->second : 0;
}

int EngineContentServer::GetConnectionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

std::vector<Bytes> EngineContentServer::GetHandshakes() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_handshakes;
}

std::vector<Bytes> EngineContentServer::GetControlMessages() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_controlMessages;
}

std::vector<std::pair<int32_t, int32_t>> EngineContentServer::GetBlockOrder() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_blockOrder;
}

bool EngineContentServer::WaitForRequests(size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_requests.size() >= count; });
}

bool EngineContentServer::WaitForConnections(int count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_connections >= count; });
}

bool EngineContentServer::WaitForStall(std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_stalled; });
}

Bytes EngineContentServer::WireForm(int32_t archive, uint32_t groupWord, const Bytes& container)
{
    Bytes wire;
    const size_t perBlock = BLOCK_SIZE - HEADER_SIZE;
    size_t offset = 0;
    do {
        wire.push_back(uint8_t(archive));
        AppendBig32(wire, groupWord);
        const size_t take = std::min(perBlock, container.size() - offset);
        wire.insert(wire.end(), container.begin() + int64_t(offset), container.begin() + int64_t(offset + take));
        offset += take;
    } while (offset < container.size());
    return wire;
}

bool EngineContentServer::IsStopping() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}

bool EngineContentServer::RepliesHeld() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests.size() < m_holdRepliesUntil;
}

void EngineContentServer::ThreadBody()
{
    while (!IsStopping()) {
        pollfd waiting{m_listener, POLLIN, 0};
        if (poll(&waiting, 1, POLL_SLICE_MS) <= 0) {
            continue;
        }
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection == -1) {
            continue;
        }
        SetNonBlocking(connection);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_connections;
            m_stalled = false;
            m_releaseStall = false;
        }
        m_changed.notify_all();
        Serve(connection);
        close(connection);
    }
}

bool EngineContentServer::Handshake(int connection)
{
    size_t expected = 0;
    uint32_t words = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        expected = m_handshakeLength;
        words = m_wordCount;
    }
    Bytes block(expected);
    size_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got < expected) {
        if (IsStopping() || std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pollfd waiting{connection, POLLIN, 0};
        if (poll(&waiting, 1, POLL_SLICE_MS) <= 0) {
            continue;
        }
        const ssize_t read = recv(connection, block.data() + got, expected - got, 0);
        if (read == 0 || (read < 0 && errno != EAGAIN && errno != EINTR)) {
            return false;
        }
        got += read > 0 ? size_t(read) : 0;
    }
    uint8_t answer = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_handshakes.push_back(block);
        if (m_refusals > 0) {
            --m_refusals;
            answer = m_refusalAnswer;
        }
    }
    m_changed.notify_all();
    if (!SendAll(connection, &answer, 1) || answer != 0) {
        return false;
    }
    Bytes wordBytes;
    for (uint32_t word = 0; word < words; ++word) {
        AppendBig32(wordBytes, 0xC0DE0000u + word);
    }
    return SendAll(connection, wordBytes.data(), wordBytes.size());
}

bool EngineContentServer::TakeMessages(int connection, Bytes& pending, bool wait)
{
    if (wait) {
        pollfd waiting{connection, POLLIN, 0};
        poll(&waiting, 1, POLL_SLICE_MS);
    }
    uint8_t buffer[4096];
    for (;;) {
        const ssize_t read = recv(connection, buffer, sizeof(buffer), 0);
        if (read > 0) {
            pending.insert(pending.end(), buffer, buffer + read);
            continue;
        }
        if (read == 0) {
            return false;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return false;
        }
        break;
    }
    size_t used = 0;
    std::vector<Request> arrived;
    while (pending.size() - used >= MESSAGE_SIZE) {
        const uint8_t* pMessage = pending.data() + used;
        used += MESSAGE_SIZE;
        if (!IsRequestByte(pMessage[0])) {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_controlMessages.emplace_back(pMessage, pMessage + MESSAGE_SIZE);
            continue;
        }
        Request request;
        request.priority = pMessage[0] >> 4;
        request.urgent = (pMessage[0] & 1) != 0;
        request.archive = pMessage[1];
        request.group = int32_t(ReadBig32(pMessage + 2));
        request.message.assign(pMessage, pMessage + MESSAGE_SIZE);
        arrived.push_back(request);
    }
    pending.erase(pending.begin(), pending.begin() + int64_t(used));
    for (const Request& request : arrived) {
        const Key key{request.archive, request.group};
        std::optional<Reply> reply = MakeReply(key, request.urgent);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
            ++m_requestCounts[key];
        }
        if (reply) {
            (request.urgent ? m_urgentReplies : m_prefetchReplies).push_back(std::move(*reply));
        }
    }
    if (!arrived.empty()) {
        m_changed.notify_all();
    }
    return true;
}

std::optional<EngineContentServer::Reply> EngineContentServer::MakeReply(const Key& key, bool urgent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_containers.find(key);
    if (found == m_containers.end()) {
        return std::nullopt;
    }
    Bytes container = found->second;
    if (auto type = m_badTypes.find(key); type != m_badTypes.end() && !container.empty()) {
        container[0] = type->second;
        m_badTypes.erase(type);
    }
    if (auto declared = m_declaredLengths.find(key); declared != m_declaredLengths.end() && container.size() >= 5) {
        container[1] = uint8_t(declared->second >> 24);
        container[2] = uint8_t(declared->second >> 16);
        container[3] = uint8_t(declared->second >> 8);
        container[4] = uint8_t(declared->second);
        m_declaredLengths.erase(declared);
    }
    if (auto corrupt = m_corruptions.find(key); corrupt != m_corruptions.end() && !container.empty()) {
        container.back() ^= 0x5A;
        if (--corrupt->second == 0) {
            m_corruptions.erase(corrupt);
        }
    }
    Reply reply;
    reply.key = key;
    reply.urgent = urgent;
    const uint32_t groupWord = uint32_t(key.second) | (urgent ? 0 : PREFETCH_BIT);
    reply.wire = std::make_shared<const Bytes>(WireForm(key.first, groupWord, container));
    if (auto close = m_closeMidReply.find(key); close != m_closeMidReply.end()) {
        reply.stopAfter = close->second;
        reply.closeAtStop = true;
        m_closeMidReply.erase(close);
    } else if (auto stall = m_stallReply.find(key); stall != m_stallReply.end()) {
        reply.stopAfter = stall->second;
        m_stallReply.erase(stall);
    }
    return reply;
}

bool EngineContentServer::SendAll(int connection, const uint8_t* pBytes, size_t length)
{
    return SendAllUnlessStopping(connection, pBytes, length, POLL_SLICE_MS, [this] { return IsStopping(); });
}

void EngineContentServer::Serve(int connection)
{
    m_urgentReplies.clear();
    m_prefetchReplies.clear();
    m_awaitedPreemption.reset();
    if (!Handshake(connection)) {
        return;
    }
    Bytes pending;
    bool stalled = false;
    while (!IsStopping()) {
        if (stalled) {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_releaseStall) {
                m_releaseStall = false;
                m_stalled = false;
                stalled = false;
            }
        }
        // The reply to send next: the one a preemption waits for, else the
        // first urgent one, else the first prefetch.
        std::deque<Reply>* pQueue = nullptr;
        size_t position = 0;
        const auto select = [&] {
            pQueue = nullptr;
            if (m_awaitedPreemption) {
                for (std::deque<Reply>* pCandidate : {&m_urgentReplies, &m_prefetchReplies}) {
                    for (size_t i = 0; i < pCandidate->size(); ++i) {
                        if ((*pCandidate)[i].key == *m_awaitedPreemption) {
                            pQueue = pCandidate;
                            position = i;
                            return;
                        }
                    }
                }
            } else if (!m_urgentReplies.empty()) {
                pQueue = &m_urgentReplies;
                position = 0;
            } else if (!m_prefetchReplies.empty()) {
                pQueue = &m_prefetchReplies;
                position = 0;
            }
        };
        select();
        const bool couldSend = pQueue != nullptr && !stalled && !RepliesHeld();
        if (!TakeMessages(connection, pending, !couldSend)) {
            return;
        }
        select();
        if (pQueue == nullptr || stalled || RepliesHeld()) {
            continue;
        }

        std::deque<std::pair<int32_t, uint32_t>> unasked;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            unasked.swap(m_unasked);
        }
        for (const auto& [archive, groupWord] : unasked) {
            const Bytes wire = WireForm(archive, groupWord, WriteContainer(Compression::STORED, BytesOf("unasked")));
            if (!SendAll(connection, wire.data(), wire.size())) {
                return;
            }
        }

        Reply& reply = (*pQueue)[position];
        const Bytes& wire = *reply.wire;
        if (reply.sent % BLOCK_SIZE == 0 && !m_awaitedPreemption) {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto preemption = m_preemptions.find(reply.key);
            if (preemption != m_preemptions.end() && preemption->second.afterBlocks == reply.blocksSent) {
                m_awaitedPreemption = preemption->second.by;
                m_preemptions.erase(preemption);
                continue;
            }
        }
        const size_t blockEnd = std::min((reply.sent / BLOCK_SIZE + 1) * BLOCK_SIZE, wire.size());
        const size_t end = std::min(blockEnd, reply.stopAfter);
        if (end > reply.sent && !SendAll(connection, wire.data() + reply.sent, end - reply.sent)) {
            return;
        }
        if (end == blockEnd && end > reply.sent) {
            ++reply.blocksSent;
            std::lock_guard<std::mutex> lock(m_mutex);
            m_blockOrder.push_back(reply.key);
        }
        reply.sent = end;
        if (reply.sent == reply.stopAfter && reply.sent < wire.size()) {
            if (reply.closeAtStop) {
                return;
            }
            reply.stopAfter = SIZE_MAX;
            stalled = true;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_stalled = true;
            }
            m_changed.notify_all();
            continue;
        }
        if (reply.sent >= wire.size()) {
            const Key key = reply.key;
            if (m_awaitedPreemption && *m_awaitedPreemption == key) {
                m_awaitedPreemption.reset();
            }
            pQueue->erase(pQueue->begin() + int64_t(position));
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_replyCounts[key];
            }
            m_changed.notify_all();
        }
    }
}

} // namespace zun::testcontent
