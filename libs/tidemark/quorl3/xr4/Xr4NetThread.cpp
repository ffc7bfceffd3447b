#include "libs/tidemark/quorl3/xr4/Xr4NetThread.h"

#include "libs/bytepacking/SharedPacket.h"
#include "libs/codec/Crc32.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/tidemark/quorl3/xr4/Xr4LocalCache.h"
#include "libs/vmk/Assert.h"
#include "libs/xr4/Xr4Log.h"

#include <algorithm>
#include <chrono>
#include <string_view>

namespace zun::tidemark {

namespace {

constexpr std::string_view OWN_SCHEME = "tidemark";

} // namespace

Xr4NetThread::Xr4NetThread(Xr4RequestStack* pDone, Xr4LocalCache* pCache, const Settings& settings)
    : m_pDone(pDone)
    , m_pCache(pCache)
    , m_settings(settings)
    , m_socket(BufferedSocket::CONTENT_WINDOW_SIZE)
{
    m_socket.AllocateBuffer();
    m_socket.SetConnectTimeoutMs(settings.m_connectTimeoutMs);
    m_socket.SetIoTimeoutMs(settings.m_ioTimeoutMs);
    m_thread = std::thread([this] { ThreadMain(); });
}

Xr4NetThread::~Xr4NetThread()
{
    Stop();
}

bool Xr4NetThread::SetHosts(const char* const* ppHosts, bool connectNow)
{
    ZUN_ASSERT(m_isConnected.load() == false);
    ZUN_ASSERT(m_wantConnection.load() == false);
    vmk::vector<vmk::string> hosts;
    for (const char* const* pp = ppHosts; pp != nullptr && *pp != nullptr; ++pp) {
        const std::string_view entry(*pp);
        const size_t scheme = entry.find(":/");
        std::string_view host;
        if (scheme == std::string_view::npos) {
            host = entry;
        } else if (entry.substr(0, scheme) == OWN_SCHEME) {
            // "tidemark://host:port": the scheme, its colon and two slashes go.
            host = entry.substr(std::min(entry.size(), scheme + 3));
        }
        if (!host.empty()) {
            hosts.emplace_back(host);
        }
    }
    const bool any = !hosts.empty();
    {
        std::lock_guard<std::mutex> lock(m_hostsMutex);
        m_hosts = std::move(hosts);
        m_hostIndex = 0;
    }
    if (connectNow) {
        WantConnection();
    }
    return any;
}

vmk::vector<vmk::string> Xr4NetThread::GetHosts() const
{
    std::lock_guard<std::mutex> lock(m_hostsMutex);
    return m_hosts;
}

void Xr4NetThread::WantConnection()
{
    if (m_wantConnection.exchange(true, std::memory_order_acq_rel)) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_wakeMutex);
    m_wake = true;
    m_wakeCondition.notify_one();
}

void Xr4NetThread::SendRequest(Xr4RequestData* pRecord)
{
    pRecord->m_origin = Xr4RequestData::ORIGIN_NETWORK;
    const uint32_t connection = m_connectionId.load(std::memory_order_acquire);
    // The request carries one byte of archive and two of group.
    if (connection == 0 || pRecord->m_group < 0 || pRecord->m_group > 0xFFFF || pRecord->m_archive > 0xFF) {
        pRecord->m_result = Xr4RequestData::RESULT_NOT_SENT;
        m_pDone->Push(pRecord);
        return;
    }
    pRecord->m_connection = connection;
    pRecord->m_result = Xr4RequestData::RESULT_NOT_SENT;
    const uint32_t group = uint32_t(pRecord->m_group);
    const uint8_t request[4] = {uint8_t(pRecord->m_params.m_priority == Xr4FetchPriority::URGENT ? 1 : 0),
                                uint8_t(pRecord->m_archive), uint8_t(group >> 8), uint8_t(group)};
    // Handed over before the bytes go out, so that its reply always finds it.
    if (m_sent.Push(pRecord)) {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_wake = true;
        m_wakeCondition.notify_one();
    }
    int error = 0;
    if (!m_socket.Write(request, sizeof(request), &error)) {
        // The reading side sees the closed socket and fails what was sent.
        m_socket.Close();
    }
}

void Xr4NetThread::Stop()
{
    if (!m_thread.joinable()) {
        return;
    }
    m_stop.store(true, std::memory_order_release);
    m_socket.Close();
    {
        std::lock_guard<std::mutex> lock(m_wakeMutex);
        m_wake = true;
        m_wakeCondition.notify_all();
    }
    m_thread.join();
    m_socket.Close();
    // Whatever was handed over meanwhile.
    TakeSent();
    FailAll(Xr4RequestData::RESULT_CANCELLED);
}

int32_t Xr4NetThread::GetReconnectPauseMs(const Settings& settings, uint32_t failures)
{
    if (failures == 0) {
        return 0;
    }
    const uint32_t shift = std::min<uint32_t>(failures - 1, 30);
    const int64_t pause = int64_t(std::max(settings.m_reconnectPauseMs, 0)) << shift;
    return int32_t(std::min<int64_t>(pause, std::max(settings.m_maxReconnectPauseMs, 0)));
}

void Xr4NetThread::Pause(int32_t milliseconds)
{
    if (m_settings.m_pause) {
        m_settings.m_pause(milliseconds);
        return;
    }
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    m_wakeCondition.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return IsStopping(); });
}

void Xr4NetThread::WaitForWake()
{
    std::unique_lock<std::mutex> lock(m_wakeMutex);
    m_wakeCondition.wait(lock, [this] { return m_wake || IsStopping(); });
    m_wake = false;
}

void Xr4NetThread::ThreadMain()
{
    this_thread::SetName("Xr4NetThread");
    while (!IsStopping()) {
        if (!m_isConnected.load(std::memory_order_acquire)) {
            // Requests handed over while there was no connection never went out.
            TakeSent();
            FailAll(Xr4RequestData::RESULT_CONNECTION_LOST);
            TryConnect();
            continue;
        }
        TakeSent();
        if (m_pending.empty()) {
            WaitForWake();
            continue;
        }
        const int32_t code = ReadReply(1);
        // A stop closes the socket under the reader: not a lost connection.
        if (code != 0 && !IsStopping()) {
            Drop(code);
        }
    }
    TakeSent();
    FailAll(Xr4RequestData::RESULT_CANCELLED);
}

bool Xr4NetThread::TryConnect()
{
    if (!m_wantConnection.load(std::memory_order_acquire)) {
        WaitForWake();
        return false;
    }
    // No busy loop against servers that are down, refuse us, or take us in
    // and drop us again.
    if (m_failedAttempts > 0) {
        Pause(GetReconnectPauseMs(m_settings, m_failedAttempts));
        if (IsStopping()) {
            return false;
        }
    }
    m_socket.Close();
    vmk::vector<vmk::string> hosts;
    uint32_t first;
    {
        std::lock_guard<std::mutex> lock(m_hostsMutex);
        hosts = m_hosts;
        first = m_hostIndex;
    }
    int32_t lastError = ERROR_NO_HOSTS;
    for (uint32_t i = 0; i < hosts.size() && !IsStopping(); ++i) {
        const uint32_t index = uint32_t((first + i) % hosts.size());
        int error = 0;
        if (!m_socket.Connect(hosts[index].c_str(), &error)) {
            lastError = error != 0 ? error : ERROR_REFUSED;
            continue;
        }
        if (Handshake(&error)) {
            {
                std::lock_guard<std::mutex> lock(m_hostsMutex);
                m_hostIndex = index;
            }
            m_connectionId.store(++m_connectionCount == 0 ? ++m_connectionCount : m_connectionCount,
                                 std::memory_order_release);
            m_servedOnConnection = false;
            m_isConnected.store(true, std::memory_order_release);
            PushEvent(Xr4RequestData::EVENT_CONNECTED, 0);
            return true;
        }
        lastError = error;
        m_socket.Close();
    }
    if (IsStopping()) {
        return false;
    }
    ++m_failedAttempts;
    PushEvent(Xr4RequestData::EVENT_CONNECT_FAILED, lastError);
    return false;
}

bool Xr4NetThread::Handshake(int* pError)
{
    const uint32_t build = m_settings.m_buildNumber;
    const uint8_t hello[5] = {HELLO, uint8_t(build >> 24), uint8_t(build >> 16), uint8_t(build >> 8), uint8_t(build)};
    if (!m_socket.Write(hello, sizeof(hello), pError)) {
        return false;
    }
    uint8_t answer = 0;
    if (!m_socket.Read(&answer, 1, pError)) {
        return false;
    }
    if (answer != 0) {
        Xr4LogWarning("The content server refused the connection (answer %u).", unsigned(answer));
        *pError = ERROR_REFUSED;
        return false;
    }
    return true;
}

void Xr4NetThread::TakeSent()
{
    const uint32_t connection = m_connectionId.load(std::memory_order_acquire);
    Xr4RequestData* pList = m_sent.TakeAllInOrder();
    while (pList != nullptr) {
        Xr4RequestData* pRecord = pList;
        pList = pList->m_pNext;
        pRecord->m_pNext = nullptr;
        if (connection == 0 || pRecord->m_connection != connection) {
            Fail(pRecord, Xr4RequestData::RESULT_CONNECTION_LOST);
            continue;
        }
        Xr4RequestData*& pSlot = m_pending[WireKey(pRecord->m_archive, uint32_t(pRecord->m_group))];
        if (pSlot != nullptr && pSlot != pRecord) {
            Fail(pSlot, Xr4RequestData::RESULT_CONNECTION_LOST);
        }
        pSlot = pRecord;
    }
}

Xr4RequestData* Xr4NetThread::TakePending(uint32_t key)
{
    TakeSent();
    const auto found = m_pending.find(key);
    if (found == m_pending.end()) {
        return nullptr;
    }
    Xr4RequestData* pRecord = found->second;
    m_pending.erase(found);
    return pRecord;
}

void Xr4NetThread::Fail(Xr4RequestData* pRecord, int32_t result)
{
    pRecord->m_result = result;
    pRecord->m_pData.reset();
    pRecord->m_receivedBytes.store(0, std::memory_order_relaxed);
    m_pDone->Push(pRecord);
}

void Xr4NetThread::FailRead(Xr4RequestData* pRecord)
{
    if (IsStopping()) {
        // Cancelled with the others.
        m_pending[WireKey(pRecord->m_archive, uint32_t(pRecord->m_group))] = pRecord;
        return;
    }
    Fail(pRecord, Xr4RequestData::RESULT_IO_ERROR);
}

void Xr4NetThread::FailAll(int32_t result)
{
    for (const auto& entry : m_pending) {
        Fail(entry.second, result);
    }
    m_pending.clear();
}

void Xr4NetThread::PushEvent(int32_t event, int32_t code)
{
    // Each event is a record of its own: one still waiting on the done
    // stack must never be pushed again.
    auto* pEvent = new Xr4RequestData();
    pEvent->m_origin = Xr4RequestData::ORIGIN_CONNECTION_EVENT;
    pEvent->m_event = event;
    pEvent->m_result = code;
    m_pDone->Push(pEvent);
}

void Xr4NetThread::Drop(int32_t code)
{
    if (!m_servedOnConnection) {
        ++m_failedAttempts;
    }
    m_isConnected.store(false, std::memory_order_release);
    m_connectionId.store(0, std::memory_order_release);
    m_wantConnection.store(false, std::memory_order_release);
    m_socket.Close();
    TakeSent();
    FailAll(Xr4RequestData::RESULT_CONNECTION_LOST);
    PushEvent(Xr4RequestData::EVENT_LOST, code);
}

int32_t Xr4NetThread::ReadReply(int32_t depth)
{
    if (depth > MAX_PREEMPTION_DEPTH) {
        Xr4LogWarning("Xr4 packets preempted too many times, giving up on the connection.");
        return ERROR_TOO_MANY_PREEMPTIONS;
    }
    uint8_t header[REPLY_HEADER_SIZE];
    int error = 0;
    if (!m_socket.Read(header, REPLY_HEADER_SIZE, &error)) {
        return error != 0 ? error : ERROR_HEADER;
    }
    const uint32_t archive = header[0];
    const uint32_t group = (uint32_t(header[1]) << 8) | header[2];
    const uint8_t type = header[3];
    const uint32_t compressed =
        (uint32_t(header[4]) << 24) | (uint32_t(header[5]) << 16) | (uint32_t(header[6]) << 8) | header[7];
    Xr4RequestData* pRecord = TakePending(WireKey(archive, group));
    if (pRecord == nullptr) {
        Xr4LogWarning("The content server sent group %u of archive %u, which was not asked for.", group, archive);
        return ERROR_NO_REQUEST;
    }
    const uint32_t headerSize = type == 0 ? 5 : 9;
    if (compressed >= MAX_CONTAINER_SIZE - headerSize) {
        Xr4LogWarning("The content server sent group %u of archive %u with a length of %u.", group, archive,
                      compressed);
        Fail(pRecord, Xr4RequestData::RESULT_IO_ERROR);
        return ERROR_BAD_LENGTH;
    }
    const uint32_t total = compressed + headerSize;
    pRecord->m_totalBytes.store(total, std::memory_order_relaxed);
    pRecord->m_receivedBytes.store(5, std::memory_order_relaxed);

    CheckedPacket container;
    container.ResizeUninitialised(total);
    uint8_t* pOut = container.GetData();
    memcpy(pOut, header + 3, 5);
    uint32_t crc = Crc32(pOut, 5, CRC32_INITIAL);
    uint32_t at = 5;
    uint32_t piece = std::min(FIRST_BLOCK_PAYLOAD, total - at);
    for (;;) {
        if (!m_socket.Read(pOut + at, piece, &error)) {
            FailRead(pRecord);
            return error != 0 ? error : ERROR_HEADER;
        }
        crc = Crc32(pOut + at, piece, ~crc);
        at += piece;
        if (at == total) {
            break;
        }
        pRecord->m_receivedBytes.store(at, std::memory_order_relaxed);
        uint8_t marker = 0;
        if (!m_socket.PeekByte(&marker, &error)) {
            FailRead(pRecord);
            return error != 0 ? error : ERROR_HEADER;
        }
        if (marker != CONTINUATION) {
            // Another reply interrupts this one, which will come again whole.
            pRecord->m_receivedBytes.store(0, std::memory_order_relaxed);
            m_pending[WireKey(archive, group)] = pRecord;
            container = CheckedPacket();
            return ReadReply(depth + 1);
        }
        m_socket.Read(&marker, 1, &error);
        piece = std::min(BLOCK_PAYLOAD, total - at);
    }

    const bool checked = pRecord->m_params.m_crc != 0 || pRecord->m_params.m_version != 0;
    if (checked && crc != pRecord->m_params.m_crc) {
        Xr4LogWarning("Group %d of archive %u failed its CRC check.", pRecord->m_group, pRecord->m_archive);
        Fail(pRecord, Xr4RequestData::RESULT_CRC_MISMATCH);
        return 0;
    }
    pRecord->m_result = Xr4RequestData::RESULT_OK;
    pRecord->m_pData = MakeSharedPacket(std::move(container));
    m_servedOnConnection = true;
    m_failedAttempts = 0;
    m_pCache->QueueWrite(pRecord);
    return 0;
}

} // namespace zun::tidemark
