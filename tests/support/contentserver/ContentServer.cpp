#include "tests/support/contentserver/ContentServer.h"

#include "tests/support/content/IndexWriter.h"
#include "tests/support/contentserver/LoopbackSockets.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zun::testcontent {

namespace {

constexpr size_t BLOCK = 512;
constexpr size_t FIRST_BLOCK_HEADER = 3; // archive, group
constexpr uint8_t CONTINUATION = 0xFF;
// Blocks sent between two looks at the incoming requests.
constexpr int BLOCKS_PER_TURN = 512;
constexpr int POLL_SLICE_MS = 20;

} // namespace

ContentServer::ContentServer() : ContentServer(0, true) {}

ContentServer::ContentServer(uint16_t port, bool abortOnFailure)
{
    m_listener = ListenOnLoopback(port, m_port);
    if (m_listener == -1) {
        if (abortOnFailure) {
            perror("content server");
            abort();
        }
        return;
    }
    m_thread = std::thread([this] { ThreadBody(); });
}

std::unique_ptr<ContentServer> ContentServer::Listen(uint16_t port)
{
    std::unique_ptr<ContentServer> pServer(new ContentServer(port, false));
    if (pServer->m_listener == -1) {
        return nullptr;
    }
    return pServer;
}

ContentServer::~ContentServer()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    if (m_listener != -1) {
        close(m_listener);
    }
}

std::string ContentServer::GetHost() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

void ContentServer::SetContainer(int32_t archive, int32_t group, Bytes container)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_containers[{archive, group}] = std::move(container);
    m_wireForms.erase({archive, group});
}

void ContentServer::RemoveContainer(int32_t archive, int32_t group)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_containers.erase({archive, group});
    m_wireForms.erase({archive, group});
}

void ContentServer::AddArchive(int32_t id, const ArchiveBuilder& builder, uint8_t protocol)
{
    SetContainer(INDEX_ARCHIVE, id, builder.IndexContainer(protocol));
    for (const auto& entry : builder.Groups()) {
        SetContainer(id, entry.first, builder.GroupContainer(entry.first));
    }
}

void ContentServer::SetMasterIndexFromIndexes()
{
    std::vector<MasterIndexEntry> entries;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const auto& [key, container] : m_containers) {
            if (key.first != INDEX_ARCHIVE || key.second == MASTER_INDEX_GROUP) {
                continue;
            }
            if (entries.size() <= size_t(key.second)) {
                entries.resize(size_t(key.second) + 1);
            }
            entries[size_t(key.second)] = MasterIndexEntry{Crc32Of(container), 0};
        }
    }
    SetContainer(INDEX_ARCHIVE, MASTER_INDEX_GROUP, WriteMasterIndex(entries));
}

std::optional<Bytes> ContentServer::GetContainer(int32_t archive, int32_t group) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_containers.find({archive, group});
    if (found == m_containers.end()) {
        return std::nullopt;
    }
    return found->second;
}

void ContentServer::RefuseHandshakes(int count, uint8_t answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_refusals = count;
    m_refusalAnswer = answer;
}

void ContentServer::PreemptReply(int32_t archive, int32_t group, int afterBlocks, int32_t byArchive, int32_t byGroup)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_preemptions[{archive, group}] = Preemption{afterBlocks, {byArchive, byGroup}};
}

void ContentServer::CorruptReply(int32_t archive, int32_t group, int times)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_corruptions[{archive, group}] = times;
}

void ContentServer::CloseMidReply(int32_t archive, int32_t group, uint32_t afterBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closeMidReply[{archive, group}] = afterBytes;
}

void ContentServer::CloseEveryReplyAfter(int64_t afterBytes)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closeEveryReplyAfter = afterBytes;
}

void ContentServer::SendUnaskedReply(int32_t archive, int32_t group)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_unasked.push_back({archive, group});
}

void ContentServer::StallReply(int32_t archive, int32_t group)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stallKeys[{archive, group}] = true;
}

void ContentServer::StallEverything(bool stall)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stallEverything = stall;
}

void ContentServer::HoldRepliesUntilRequests(size_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_holdRepliesUntil = count;
}

void ContentServer::ReleaseStall()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stalled = false;
    m_stallEverything = false;
}

void ContentServer::SetPreemptForUrgent(bool preempt)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_preemptForUrgent = preempt;
}

std::vector<ContentServer::Request> ContentServer::GetRequests() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

int ContentServer::GetRequestCount(int32_t archive, int32_t group) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_requestCounts.find({archive, group});
    return found != m_requestCounts.end() ? found->second : 0;
}

int ContentServer::GetReplyCount(int32_t archive, int32_t group) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_replyCounts.find({archive, group});
    return found != m_replyCounts.end() ? found->second : 0;
}

int ContentServer::GetConnectionCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

std::vector<uint32_t> ContentServer::GetBuildNumbers() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_builds;
}

int ContentServer::GetUnknownRequestCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_unknownRequests;
}

bool ContentServer::WaitForRequests(size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_requests.size() >= count; });
}

bool ContentServer::WaitForConnections(int count, std::chrono::milliseconds limit) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_connections >= count; });
}

bool ContentServer::IsStopping() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stop;
}

Bytes ContentServer::WireForm(int32_t archive, int32_t group, const Bytes& container)
{
    Bytes wire;
    wire.reserve(container.size() + container.size() / (BLOCK - 1) + 8);
    wire.push_back(uint8_t(archive));
    wire.push_back(uint8_t(group >> 8));
    wire.push_back(uint8_t(group));
    size_t taken = std::min(container.size(), BLOCK - FIRST_BLOCK_HEADER);
    wire.insert(wire.end(), container.begin(), container.begin() + int64_t(taken));
    while (taken < container.size()) {
        const size_t piece = std::min(container.size() - taken, BLOCK - 1);
        wire.push_back(CONTINUATION);
        wire.insert(wire.end(), container.begin() + int64_t(taken), container.begin() + int64_t(taken + piece));
        taken += piece;
    }
    return wire;
}

std::optional<ContentServer::Reply> ContentServer::MakeReply(const Key& key, bool urgent)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_containers.find(key);
    if (found == m_containers.end()) {
        ++m_unknownRequests;
        return std::nullopt;
    }
    Reply reply;
    reply.key = key;
    reply.urgent = urgent;
    std::shared_ptr<const Bytes>& pWire = m_wireForms[key];
    if (!pWire) {
        pWire = std::make_shared<const Bytes>(WireForm(key.first, key.second, found->second));
    }
    reply.wire = pWire;
    auto corrupt = m_corruptions.find(key);
    if (corrupt != m_corruptions.end() && corrupt->second > 0 && found->second.size() > 5) {
        auto pCorrupt = std::make_shared<Bytes>(*pWire);
        pCorrupt->back() ^= 0x5A;
        reply.wire = pCorrupt;
        if (--corrupt->second == 0) {
            m_corruptions.erase(corrupt);
        }
    }
    return reply;
}

void ContentServer::ThreadBody()
{
    while (!IsStopping()) {
        pollfd listening{m_listener, POLLIN, 0};
        if (poll(&listening, 1, POLL_SLICE_MS) <= 0) {
            continue;
        }
        const int connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection == -1) {
            continue;
        }
        const int yes = 1;
        setsockopt(connection, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
        SetNonBlocking(connection);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ++m_connections;
            m_stalled = false;
        }
        m_changed.notify_all();
        Serve(connection);
        close(connection);
    }
}

bool ContentServer::ReadHello(int connection)
{
    uint8_t hello[5];
    size_t got = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (got < sizeof(hello)) {
        if (IsStopping() || std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        pollfd waiting{connection, POLLIN, 0};
        if (poll(&waiting, 1, POLL_SLICE_MS) <= 0) {
            continue;
        }
        const ssize_t read = recv(connection, hello + got, sizeof(hello) - got, 0);
        if (read == 0 || (read < 0 && errno != EAGAIN && errno != EINTR)) {
            return false;
        }
        got += read > 0 ? size_t(read) : 0;
    }
    uint8_t answer = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_builds.push_back((uint32_t(hello[1]) << 24) | (uint32_t(hello[2]) << 16) | (uint32_t(hello[3]) << 8) |
                           hello[4]);
        if (hello[0] != HELLO) {
            answer = 1;
        } else if (m_refusals > 0) {
            --m_refusals;
            answer = m_refusalAnswer;
        }
    }
    m_changed.notify_all();
    return SendAll(connection, &answer, 1) && answer == 0;
}

bool ContentServer::TakeRequests(int connection, Bytes& pending, bool wait)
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
    bool any = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        while (pending.size() - used >= 4) {
            Request request;
            request.urgent = pending[used] == 1;
            request.archive = pending[used + 1];
            request.group = (int32_t(pending[used + 2]) << 8) | pending[used + 3];
            used += 4;
            m_requests.push_back(request);
            ++m_requestCounts[{request.archive, request.group}];
            (request.urgent ? m_urgentQueue : m_prefetchQueue).push_back(request);
            any = true;
        }
    }
    pending.erase(pending.begin(), pending.begin() + int64_t(used));
    if (any) {
        m_changed.notify_all();
    }
    return true;
}

bool ContentServer::SendAll(int connection, const uint8_t* pBytes, size_t length)
{
    return SendAllUnlessStopping(connection, pBytes, length, POLL_SLICE_MS, [this] { return IsStopping(); });
}

void ContentServer::Serve(int connection)
{
    m_urgentQueue.clear();
    m_prefetchQueue.clear();
    m_interrupted.clear();
    if (!ReadHello(connection)) {
        return;
    }
    Bytes pending;
    std::optional<Reply> active;
    bool waitForRequest = false;
    while (!IsStopping()) {
        bool stalled;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Held replies wait, like stalled ones, while reading goes on.
            stalled = m_stalled || m_requests.size() < m_holdRepliesUntil;
        }
        const bool idle = !active && m_interrupted.empty() && m_urgentQueue.empty() && m_prefetchQueue.empty();
        if (!TakeRequests(connection, pending, idle || stalled || waitForRequest)) {
            return;
        }
        waitForRequest = false;
        if (stalled) {
            continue;
        }
        if (!active) {
            bool resumed = false;
            if (!m_interrupted.empty()) {
                active = std::move(m_interrupted.back());
                m_interrupted.pop_back();
                active->sent = 0;
                active->blocksSent = 0;
                resumed = true;
            } else {
                std::deque<Request>& queue = !m_urgentQueue.empty() ? m_urgentQueue : m_prefetchQueue;
                if (queue.empty()) {
                    continue;
                }
                const Request request = queue.front();
                queue.pop_front();
                active = MakeReply({request.archive, request.group}, request.urgent);
                if (!active) {
                    continue;
                }
            }
            std::optional<Key> unasked;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                auto stall = m_stallKeys.find(active->key);
                if (m_stallEverything || stall != m_stallKeys.end()) {
                    if (stall != m_stallKeys.end()) {
                        m_stallKeys.erase(stall);
                    }
                    m_stalled = true;
                    m_interrupted.push_back(std::move(*active));
                    active.reset();
                    continue;
                }
                if (!resumed && !m_unasked.empty()) {
                    unasked = m_unasked.front();
                    m_unasked.pop_front();
                }
            }
            if (unasked) {
                std::optional<Bytes> container = GetContainer(unasked->first, unasked->second);
                if (!container) {
                    container = Bytes{0, 0, 0, 0, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
                }
                const Bytes wire = WireForm(unasked->first, unasked->second, *container);
                if (!SendAll(connection, wire.data(), wire.size())) {
                    return;
                }
            }
        }

        // At a block boundary inside the reply: may it be interrupted?
        std::optional<int> preemptAt;
        if (active->sent < active->wire->size()) {
            std::optional<Preemption> script;
            bool preemptForUrgent;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                const auto found = m_preemptions.find(active->key);
                if (found != m_preemptions.end()) {
                    script = found->second;
                }
                preemptForUrgent = m_preemptForUrgent;
            }
            if (script && active->blocksSent >= script->afterBlocks) {
                auto matches = [&](const Request& r) { return Key{r.archive, r.group} == script->by; };
                std::optional<Request> by;
                for (std::deque<Request>* pQueue : {&m_urgentQueue, &m_prefetchQueue}) {
                    const auto found = std::find_if(pQueue->begin(), pQueue->end(), matches);
                    if (!by && found != pQueue->end()) {
                        by = *found;
                        pQueue->erase(found);
                    }
                }
                if (!by) {
                    waitForRequest = true;
                    continue;
                }
                {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_preemptions.erase(active->key);
                }
                std::optional<Reply> next = MakeReply(script->by, by->urgent);
                if (next) {
                    m_interrupted.push_back(std::move(*active));
                    active = std::move(next);
                }
                // The interrupting reply may have a script of its own.
                continue;
            } else if (script) {
                preemptAt = script->afterBlocks;
            } else if (preemptForUrgent && !active->urgent && active->blocksSent > 0 && !m_urgentQueue.empty()) {
                const Request urgent = m_urgentQueue.front();
                m_urgentQueue.pop_front();
                std::optional<Reply> next = MakeReply({urgent.archive, urgent.group}, true);
                if (next) {
                    m_interrupted.push_back(std::move(*active));
                    active = std::move(next);
                }
                continue;
            }
        }

        // Send some blocks.
        int blocks = BLOCKS_PER_TURN;
        if (preemptAt) {
            blocks = std::max(1, *preemptAt - active->blocksSent);
        }
        const size_t end = std::min(active->wire->size(), (size_t(active->blocksSent) + size_t(blocks)) * BLOCK);
        size_t sendTo = end;
        bool closeAfter = false;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            const auto found = m_closeMidReply.find(active->key);
            if (found != m_closeMidReply.end() && found->second < end) {
                sendTo = std::max<size_t>(active->sent, found->second);
                closeAfter = true;
                m_closeMidReply.erase(found);
            } else if (m_closeEveryReplyAfter >= 0 && size_t(m_closeEveryReplyAfter) < end) {
                sendTo = std::max<size_t>(active->sent, size_t(m_closeEveryReplyAfter));
                closeAfter = true;
            }
        }
        if (!SendAll(connection, active->wire->data() + active->sent, sendTo - active->sent) || closeAfter) {
            return;
        }
        active->blocksSent += int((end - active->sent + BLOCK - 1) / BLOCK);
        active->sent = end;
        if (active->sent == active->wire->size()) {
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_replyCounts[active->key];
            }
            m_changed.notify_all();
            active.reset();
        }
    }
}

} // namespace zun::testcontent
