#include "libs/xr4/worker/Xr4WorkerThread.h"

#include "libs/bytepacking/SharedPacket.h"
#include "libs/codec/Crc32.h"
#include "libs/constants/EncodeType.h"
#include "libs/constants/ModeGame.h"
#include "libs/constants/Priority.h"
#include "libs/crypto/Whirlpool.h"
#include "libs/hal/network/ClientConnection.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/allocator/Bucket.h"
#include "libs/xr4/Xr4Compression.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/Xr4WorkerRequestMessage.h"
#include "libs/xr4/caching/Xr4DiskFileFormat.h"
#include "libs/xr4/network/Xr4HTTPQueue.h"
#include "libs/xr4/network/Xr4NetQueue.h"

#include <chrono>
#include <cstring>

namespace zun {

namespace {

// The worker's bucket for its result packets' bookkeeping.
constexpr uint64_t BUCKET_SLOT_SIZE = 16256;
constexpr uint64_t BUCKET_SLOT_COUNT = 4;
constexpr uint64_t BUCKET_ALIGNMENT = 64;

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

void AppendBig32(vmk::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 24));
    out.push_back(uint8_t(value >> 16));
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

bool DigestMatches(std::span<const uint8_t> bytes, const uint8_t* pExpected)
{
    Whirlpool whirlpool;
    whirlpool.Init();
    whirlpool.Add(bytes.data(), uint64_t(bytes.size()) * 8);
    uint8_t digest[Whirlpool::DIGEST_BYTES];
    whirlpool.Finalize(digest);
    return memcmp(digest, pExpected, sizeof(digest)) == 0;
}

std::span<const uint8_t> BytesOf(const CheckedPacket& packet)
{
    return {packet.GetData(), packet.GetSize()};
}

} // namespace

Xr4WorkerThread::Xr4WorkerThread() : Xr4WorkerThread(Xr4WorkerSettings{})
{
}

Xr4WorkerThread::Xr4WorkerThread(const Xr4WorkerSettings& settings) : m_settings(settings)
{
}

Xr4WorkerThread::~Xr4WorkerThread()
{
    Release();
}

// The queues go before the connection they may hold.
void Xr4WorkerThread::Release()
{
    m_pNetQueue.reset();
    m_pHttpQueue.reset();
    m_connection.reset();
}

int64_t Xr4WorkerThread::NowMs() const
{
    return m_settings.m_pClockMs != nullptr ? m_settings.m_pClockMs() : SteadyMs();
}

void Xr4WorkerThread::SetMessageHandler(MessageHandler handler)
{
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    m_messageHandler = std::move(handler);
}

void Xr4WorkerThread::SetResultSink(ResultSink sink)
{
    m_resultSink = std::move(sink);
}

void Xr4WorkerThread::OnMessage(const vmk::shared_ptr<Packet>& message)
{
    // Held while the handler runs, so that clearing it waits for a delivery
    // under way.
    std::lock_guard<std::mutex> lock(m_handlerMutex);
    if (m_messageHandler) {
        m_messageHandler(message);
    }
}

void Xr4WorkerThread::Post(vmk::shared_ptr<CheckedPacket> result)
{
    if (m_resultSink) {
        m_resultSink(std::move(result));
        return;
    }
    // The manager's queue carries fatal-read packets; the bytes move over.
    PostToManager(vmk::make_shared<Packet>(std::move(*result)));
}

bool Xr4WorkerThread::IsRunning() const
{
    return m_connectionState == RUNNING && m_connection &&
           m_connection->GetState() == ClientConnection::STATE_CONNECTED;
}

void Xr4WorkerThread::ProcessTask(const vmk::shared_ptr<Packet>& task)
{
    if (!task) {
        return;
    }
    // Tasks are small; a checked copy lets the readers refuse a short one.
    const CheckedPacket copy(task->GetData(), task->GetSize());
    ProcessTaskBytes(copy);
}

void Xr4WorkerThread::ProcessTaskBytes(const CheckedPacket& task)
{
    if (task.GetSize() == 0) {
        return;
    }
    switch (Xr4MessageKind(task.GetData()[0])) {
    case Xr4MessageKind::CONFIGURE: {
        Xr4ConfigureTask configure;
        if (!Xr4WorkerMessages::ReadConfigureTask(task, configure)) {
            Xr4LogWarning("xr4 worker: configure task cut short");
            return;
        }
        m_pModeGame = ModeGame::TryFromId(configure.m_modeGameId);
        m_handshakeBlock = std::move(configure.m_handshakeBlock);
        m_wordCount = configure.m_wordCount;
        ApplyAddresses(configure);
        // Only a thread with buckets of its own (the worker's thread) adds
        // one; a caller that drives the worker by hand has none.
        if (!m_bucketAdded && vmk::Bucket::GetBucketCount() > 0) {
            vmk::Bucket::CreateBucket(BUCKET_SLOT_SIZE, BUCKET_SLOT_COUNT, BUCKET_ALIGNMENT);
            m_bucketAdded = true;
        }
        SetUpdateInterval(m_settings.m_updateIntervalMs);
        break;
    }
    case Xr4MessageKind::CHANGE_ADDRESSES: {
        Xr4ConfigureTask addresses;
        if (Xr4WorkerMessages::ReadChangeAddressesTask(task, addresses)) {
            ApplyAddresses(addresses);
        }
        break;
    }
    case Xr4MessageKind::MASTER_INDEX_TCP:
        RequestMasterIndex();
        break;
    case Xr4MessageKind::ARCHIVE_INDEX: {
        Xr4ArchiveIndexTask index;
        if (Xr4WorkerMessages::ReadArchiveIndexTask(task, index)) {
            RequestIndex(index);
        }
        break;
    }
    case Xr4MessageKind::GROUP: {
        Xr4WorkerRequestMessage request;
        if (Xr4WorkerRequestMessage::Deserialise(task, request)) {
            RequestGroup(request);
        }
        break;
    }
    case Xr4MessageKind::MASTER_INDEX_HTTP:
        RequestMasterIndexHTTP();
        break;
    default:
        break;
    }
}

void Xr4WorkerThread::ApplyAddresses(const Xr4ConfigureTask& addresses)
{
    m_primaryAddress = addresses.m_primaryAddress;
    m_httpBaseAddress = addresses.m_httpBaseAddress;
    m_secondaryAddress = addresses.m_secondaryAddress;
    m_addressSelector = 0;
    ResetQueues();
}

void Xr4WorkerThread::ResetQueues()
{
    m_currentAddress = m_addressSelector == 1 ? m_secondaryAddress : m_primaryAddress;
    // Requests the old queues drop are answered as not sent: the provider
    // would otherwise wait for them for ever.
    if (m_pNetQueue) {
        m_pNetQueue->ForEachRequest([this](const Xr4NetQueue::RequestData& request) {
            if (request.GetArchiveID() == INDEX_ARCHIVE && request.GetGroupID() == MASTER_INDEX_GROUP) {
                PostMasterIndexFailure(false);
            } else if (request.GetArchiveID() == INDEX_ARCHIVE) {
                PostIndexResult(request.GetGroupID(), Xr4IndexStatus::NOT_RECEIVED);
            } else {
                PostGroupResult(request.GetArchiveID(), request.GetGroupID(), request.IsUrgent(),
                                Xr4GroupStatus::NOT_SENT);
            }
        });
    }
    if (m_pHttpQueue) {
        m_pHttpQueue->ForEachRequest([this](const Xr4HTTPQueue::RequestData& request) {
            if (int32_t(request.GetArchiveID()) == INDEX_ARCHIVE &&
                int32_t(request.GetGroupID()) == MASTER_INDEX_GROUP) {
                PostMasterIndexFailure(true);
            } else {
                PostGroupResult(int32_t(request.GetArchiveID()), int32_t(request.GetGroupID()), request.IsUrgent(),
                                Xr4GroupStatus::NOT_SENT);
            }
        });
    }
    Xr4NetQueue::Settings netSettings;
    netSettings.m_pClockMs = m_settings.m_pClockMs;
    netSettings.m_idleCutMs = m_settings.m_idleCutMs;
    netSettings.m_maxContainerBytes = m_settings.m_maxContainerBytes;
    m_pNetQueue = std::make_unique<Xr4NetQueue>(netSettings);
    Xr4HTTPQueue::Settings httpSettings;
    httpSettings.m_timeLimitSeconds = m_settings.m_httpTimeLimitSeconds;
    m_pHttpQueue = std::make_unique<Xr4HTTPQueue>(m_httpBaseAddress.c_str(), httpSettings);
    m_wantConnection = true;
    m_connectionState = SEND_HANDSHAKE;
}

void Xr4WorkerThread::RequestMasterIndex()
{
    if (!IsRunning()) {
        m_wantConnection = true;
        PostMasterIndexFailure(false);
        return;
    }
    vmk::vector<uint8_t> none;
    const bool queued = m_pNetQueue->AddRequest(
        INDEX_ARCHIVE, MASTER_INDEX_GROUP, 0, true,
        [this](int32_t, int32_t, vmk::shared_ptr<CheckedPacket>& reply, vmk::vector<uint8_t>&, bool) {
            OnMasterIndexReceived({reply->GetData(), reply->GetPos()}, false);
        },
        std::move(none), Priority::LOW);
    if (!queued) {
        PostMasterIndexFailure(false);
    }
}

void Xr4WorkerThread::RequestMasterIndexHTTP()
{
    if (!IsRunning()) {
        m_wantConnection = true;
        PostMasterIndexFailure(true);
        return;
    }
    vmk::vector<uint8_t> none;
    const bool queued = m_pHttpQueue->AddRequest(
        INDEX_ARCHIVE, MASTER_INDEX_GROUP, 0, 0, 0, true,
        [this](int32_t, int32_t, const vmk::vector<uint8_t>& body, vmk::vector<uint8_t>&, bool) {
            OnMasterIndexReceived(body, true);
        },
        [this](int32_t, int32_t, bool) { PostMasterIndexFailure(true); }, std::move(none), Priority::LOW);
    if (!queued) {
        PostMasterIndexFailure(true);
    }
}

vmk::vector<uint8_t> Xr4WorkerThread::MakeIndexUserData(const Xr4ArchiveIndexTask& task)
{
    vmk::vector<uint8_t> userData;
    userData.reserve(5 + Xr4ArchiveIndexTask::DIGEST_SIZE);
    AppendBig32(userData, task.m_crc);
    userData.push_back(1);
    userData.insert(userData.end(), task.m_digest, task.m_digest + Xr4ArchiveIndexTask::DIGEST_SIZE);
    return userData;
}

vmk::vector<uint8_t> Xr4WorkerThread::MakeGroupUserData(const Xr4WorkerRequestMessage& request)
{
    vmk::vector<uint8_t> userData;
    userData.reserve(GROUP_USER_DATA_SIZE + request.m_digest.size());
    AppendBig32(userData, uint32_t(request.m_fileCount));
    userData.push_back(uint8_t(request.m_pEncodeType->id));
    userData.push_back(request.m_overHttp ? 1 : 0);
    AppendBig32(userData, uint32_t(request.m_crc));
    uint8_t flags = 0;
    if (request.m_digest.size() == Xr4WorkerRequestMessage::DIGEST_SIZE) {
        flags |= USER_FLAG_DIGEST;
    }
    if (request.m_diskFormat == Xr4DiskCacheFormat::SERVER_COMPRESSED) {
        flags |= USER_FLAG_SERVER_COMPRESSED;
    }
    userData.push_back(flags);
    if ((flags & USER_FLAG_DIGEST) != 0) {
        userData.insert(userData.end(), request.m_digest.begin(), request.m_digest.end());
    }
    return userData;
}

void Xr4WorkerThread::RequestIndex(const Xr4ArchiveIndexTask& task)
{
    if (!IsRunning()) {
        m_wantConnection = true;
        PostIndexResult(task.m_archiveId, Xr4IndexStatus::NOT_RECEIVED);
        return;
    }
    const bool queued = m_pNetQueue->AddRequest(
        INDEX_ARCHIVE, task.m_archiveId, 0, true,
        [this](int32_t, int32_t group, vmk::shared_ptr<CheckedPacket>& reply, vmk::vector<uint8_t>& userData, bool) {
            OnIndexReceived(group, {reply->GetData(), reply->GetPos()}, userData);
        },
        MakeIndexUserData(task), Priority::URGENT);
    if (!queued) {
        PostIndexResult(task.m_archiveId, Xr4IndexStatus::NOT_RECEIVED);
    }
}

void Xr4WorkerThread::RequestGroup(const Xr4WorkerRequestMessage& request)
{
    const int32_t archive = request.m_archiveId;
    const int32_t group = request.m_groupId;
    const bool urgent = request.m_urgent;
    if (!IsRunning()) {
        m_wantConnection = true;
        PostGroupResult(archive, group, urgent, Xr4GroupStatus::NOT_SENT);
        return;
    }
    bool queued = false;
    if (request.m_overHttp) {
        queued = m_pHttpQueue->AddRequest(
            uint32_t(archive), uint32_t(group), request.m_crc, request.m_version, 2, urgent,
            [this](int32_t a, int32_t g, const vmk::vector<uint8_t>& body, vmk::vector<uint8_t>& userData, bool u) {
                OnGroupReceived(a, g, body, userData, u);
            },
            [this](int32_t a, int32_t g, bool u) { PostGroupResult(a, g, u, Xr4GroupStatus::NOT_SENT); },
            MakeGroupUserData(request), request.m_pPriority);
    } else {
        queued = m_pNetQueue->AddRequest(
            archive, group, 2, urgent,
            [this](int32_t a, int32_t g, vmk::shared_ptr<CheckedPacket>& reply, vmk::vector<uint8_t>& userData,
                   bool u) { OnGroupReceived(a, g, BytesOf(*reply), userData, u); },
            MakeGroupUserData(request), request.m_pPriority);
    }
    if (!queued) {
        PostGroupResult(archive, group, urgent, Xr4GroupStatus::NOT_SENT);
    }
}

void Xr4WorkerThread::OnUpdate(uint64_t, float)
{
    Update(NowMs());
}

void Xr4WorkerThread::Update(int64_t nowMs)
{
    // Nothing to do before the configure task.
    if (!m_pNetQueue) {
        return;
    }
    if (m_connecting && m_connection && m_connection->GetState() == ClientConnection::STATE_CLOSED) {
        m_addressSelector ^= 1;
        ResetQueues();
        PostConnectionStatus(m_failureCount + 1, -1);
    }
    const int32_t state = m_connection ? m_connection->GetState() : ClientConnection::STATE_CLOSED;
    if (state == ClientConnection::STATE_CONNECTED) {
        UpdateConnection();
    } else if (state == ClientConnection::STATE_CLOSED) {
        Reconnect(nowMs);
    }
    if (m_pHttpQueue) {
        m_pHttpQueue->Update();
    }
}

void Xr4WorkerThread::Reconnect(int64_t nowMs)
{
    if (m_wantConnection && m_lastAttemptMs < nowMs - m_settings.m_reconnectDelayMs) {
        // The queue lets its link go before the connection it shares does.
        m_connection = vmk::make_shared<ClientConnection>(m_currentAddress.c_str(), RING_SIZE, SEND_BUFFER_SIZE,
                                                          SOCKET_RECEIVE_BUFFER, SOCKET_SEND_BUFFER, true);
        m_lastAttemptMs = nowMs;
        m_wantConnection = false;
        m_connecting = true;
        m_connectionState = SEND_HANDSHAKE;
        return;
    }
    if (m_connection) {
        m_connection.reset();
        m_connectionState = SEND_HANDSHAKE;
    }
}

void Xr4WorkerThread::DropHandshake(int32_t status)
{
    m_connection->Close();
    m_connection.reset();
    m_connectionState = SEND_HANDSHAKE;
    m_wantConnection = true;
    PostConnectionStatus(m_failureCount + 1, status);
}

void Xr4WorkerThread::UpdateConnection()
{
    ClientConnection& connection = *m_connection;
    switch (m_connectionState) {
    case SEND_HANDSHAKE:
        if (!m_handshakeBlock.empty()) {
            connection.Send(m_handshakeBlock.data(), uint32_t(m_handshakeBlock.size()));
            connection.Flush();
        }
        m_connectionState = WAIT_ACCEPT;
        break;
    case WAIT_ACCEPT: {
        uint8_t answer = 0;
        if (connection.Read(&answer, 1) == 0) {
            break;
        }
        if (answer != 0) {
            DropHandshake(answer);
            return;
        }
        m_connectionState = WAIT_WORDS;
        break;
    }
    case WAIT_WORDS: {
        if (m_wordCount > MAX_HANDSHAKE_WORDS) {
            Xr4LogWarning("xr4 worker: a handshake of %u words is more than %u; dropped", m_wordCount,
                          MAX_HANDSHAKE_WORDS);
            DropHandshake(-1);
            return;
        }
        const uint32_t wanted = 4 * m_wordCount;
        if (wanted > 0) {
            int error = 0;
            const ClientSocket& socket = connection.GetSocket();
            const uint32_t pending = socket.IsOpen() ? socket.GetAvailableBytes(&error) : 0;
            if (uint64_t(connection.GetRingCount()) + pending < wanted) {
                // Too few yet; a closed connection is seen below.
                if (error == 0 && !socket.HasPeerClosed(&error)) {
                    break;
                }
                connection.Close();
                break;
            }
            uint8_t words[4 * MAX_HANDSHAKE_WORDS];
            uint32_t got = 0;
            while (got < wanted) {
                const uint32_t read = connection.Read(words + got, wanted - got);
                if (read == 0) {
                    break;
                }
                got += read;
            }
            if (got < wanted) {
                connection.Close();
                break;
            }
        }
        m_pNetQueue->SetConnection(m_connection, false);
        m_connectionState = RUNNING;
        m_wantConnection = false;
        m_connecting = false;
        PostConnectionStatus(0, 0);
        return;
    }
    case RUNNING:
        m_wantConnection = !m_pNetQueue->Update();
        return;
    default:
        break;
    }
    if (m_connection && m_connection->GetState() != ClientConnection::STATE_CONNECTED) {
        m_connectionState = SEND_HANDSHAKE;
        m_wantConnection = true;
    }
}

void Xr4WorkerThread::PostConnectionStatus(int32_t failureCount, int32_t status)
{
    m_failureCount = failureCount;
    Post(Xr4WorkerMessages::MakeConnectionStatusResult(failureCount, status));
}

void Xr4WorkerThread::OnMasterIndexReceived(std::span<const uint8_t> container, bool overHttp)
{
    // Checked by the provider against its key; a container too long for
    // the message's 16-bit length goes as a failed fetch.
    Post(Xr4WorkerMessages::MakeMasterIndexResult(overHttp, container));
}

void Xr4WorkerThread::PostMasterIndexFailure(bool overHttp)
{
    Post(Xr4WorkerMessages::MakeMasterIndexResult(overHttp, {}));
}

void Xr4WorkerThread::PostIndexResult(int32_t archiveId, Xr4IndexStatus status)
{
    Post(Xr4WorkerMessages::MakeArchiveIndexResult(uint8_t(archiveId), status, {}));
}

void Xr4WorkerThread::PostGroupResult(int32_t archiveId, int32_t groupId, bool urgent, Xr4GroupStatus status)
{
    Post(Xr4WorkerMessages::MakeGroupResult(uint8_t(archiveId), groupId, urgent, status, {}, {}));
}

void Xr4WorkerThread::OnIndexReceived(int32_t archiveId, std::span<const uint8_t> reply,
                                      const vmk::vector<uint8_t>& userData)
{
    if (userData.size() < 5) {
        PostIndexResult(archiveId, Xr4IndexStatus::NOT_RECEIVED);
        return;
    }
    if (Crc32(reply.data(), reply.size()) != Big32(userData.data())) {
        PostIndexResult(archiveId, Xr4IndexStatus::CRC_MISMATCH);
        return;
    }
    if (userData[4] == 1) {
        if (userData.size() < 5 + Xr4ArchiveIndexTask::DIGEST_SIZE || !DigestMatches(reply, userData.data() + 5)) {
            PostIndexResult(archiveId, Xr4IndexStatus::DIGEST_MISMATCH);
            return;
        }
    }
    int32_t failed = 0;
    const CheckedPacket index = Xr4Compression::Decompress(reply, failed);
    if (failed != 0) {
        PostIndexResult(archiveId, Xr4IndexStatus::NOT_RECEIVED);
        return;
    }
    Post(Xr4WorkerMessages::MakeArchiveIndexResult(uint8_t(archiveId), Xr4IndexStatus::OK, BytesOf(index)));
}

void Xr4WorkerThread::OnGroupReceived(int32_t archiveId, int32_t groupId, std::span<const uint8_t> reply,
                                      const vmk::vector<uint8_t>& userData, bool urgent)
{
    const auto fail = [&](Xr4GroupStatus status) { PostGroupResult(archiveId, groupId, urgent, status); };
    // Not even a container: answered, so that the request does not wait on.
    if (reply.size() < 3 || userData.size() < GROUP_USER_DATA_SIZE) {
        fail(Xr4GroupStatus::DECOMPRESSION_FAILED);
        return;
    }
    const uint32_t fileCount = Big32(userData.data());
    const EncodeType* pEncodeType = EncodeType::TryFromId(userData[4]);
    const uint32_t expectedCrc = Big32(userData.data() + 6);
    const uint8_t flags = userData[10];
    if (pEncodeType == nullptr) {
        fail(Xr4GroupStatus::DECOMPRESSION_FAILED);
        return;
    }
    // The 2 trailing bytes never take part.
    const std::span<const uint8_t> container = reply.first(reply.size() - 2);
    if (Crc32(container.data(), container.size()) != expectedCrc) {
        fail(Xr4GroupStatus::CRC_MISMATCH);
        return;
    }
    if ((flags & USER_FLAG_DIGEST) != 0) {
        if (userData.size() < GROUP_USER_DATA_SIZE + Whirlpool::DIGEST_BYTES ||
            !DigestMatches(container, userData.data() + GROUP_USER_DATA_SIZE)) {
            fail(Xr4GroupStatus::DIGEST_MISMATCH);
            return;
        }
    }
    const bool serverCompressed = (flags & USER_FLAG_SERVER_COMPRESSED) != 0;
    const bool mipped = pEncodeType == EncodeType::PNG_MIPPED;
    ZUN_ASSERT_MSG(!(mipped && serverCompressed),
                   "PNG_MIPPED Cannot suppport SERVER_COMPRESSION unless DecodePNG is moved to the disk thread");

    // A server-compressed archive's disk rows hold the container exactly as
    // its CRC describes it: without the trailing bytes.
    if (!urgent && serverCompressed) {
        Post(Xr4WorkerMessages::MakeGroupResult(uint8_t(archiveId), groupId, false, Xr4GroupStatus::OK, container,
                                                {}));
        return;
    }
    int32_t failed = 0;
    CheckedPacket decoded = Xr4Compression::Decompress(container, failed);
    if (failed != 0) {
        fail(Xr4GroupStatus::DECOMPRESSION_FAILED);
        return;
    }
    // Converted to the layouts the caches keep: several files (every file
    // count but one for an urgent group, two or more for a prefetch) go to
    // the disk group-file layout; mipped PNG content to its pixel block.
    const bool layout = urgent ? fileCount != 1 : fileCount >= 2;
    if (layout) {
        CheckedPacket files;
        if (!Xr4DiskFileFormat::WriteGroup(files, decoded, 0, uint32_t(decoded.GetSize()), fileCount)) {
            fail(Xr4GroupStatus::DECOMPRESSION_FAILED);
            return;
        }
        decoded = std::move(files);
    } else if (mipped) {
        if (!Xr4Compression::ConvertMippedPNG(decoded)) {
            fail(Xr4GroupStatus::DECOMPRESSION_FAILED);
            return;
        }
    }
    const std::span<const uint8_t> memoryForm = BytesOf(decoded);
    if (!urgent) {
        Post(Xr4WorkerMessages::MakeGroupResult(uint8_t(archiveId), groupId, false, Xr4GroupStatus::OK, memoryForm,
                                                {}));
        return;
    }
    const std::span<const uint8_t> diskForm = serverCompressed ? container : memoryForm;
    Post(Xr4WorkerMessages::MakeGroupResult(uint8_t(archiveId), groupId, true, Xr4GroupStatus::OK, diskForm,
                                            memoryForm));
}

} // namespace zun
