#pragma once
// The engine archive provider's network worker: a task runner on its own
// thread ("Xr4WorkerThread") that owns the connection to the content
// server, shakes hands on it, owns the TCP and HTTP request queues, turns
// the provider's tasks into queue requests and checks everything that
// comes back (CRC-32, Whirlpool digest, decompression, conversion to the
// forms the caches keep) before it posts one result per request. The
// provider and the worker share nothing: tasks come in through PostTask,
// results go out through PostToManager (Xr4WorkerMessages has both
// layouts), and reach the provider's handler through OnMessage.
//
// Connection cycle: connect to the current address (primary or secondary,
// switched after every failed attempt), send the handshake block, wait for
// the accept byte (0), skip the announced words, then hand the connection
// to the TCP queue. Attempts are at least a second apart; a refused
// handshake retries on the same address. Every waiting request that a
// failed attempt or new addresses drop is answered as not sent, so that the
// provider asks again; none is left without a result.
//
// What the server sends is outside data: a reply that does not check out is
// answered with a failure status, never a stop.

#include "libs/bytepacking/Packet.h"
#include "libs/hal/taskrunner/TaskRunner.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "libs/xr4/Xr4WorkerMessages.h"
#include "libs/xr4/worker/Xr4WorkerSettings.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>

namespace zun {

class ClientConnection;
class ModeGame;
class Xr4HTTPQueue;
class Xr4NetQueue;
struct Xr4ArchiveIndexTask;
struct Xr4WorkerRequestMessage;

class Xr4WorkerThread : public TaskRunner {
public:
    static constexpr const char* NAME = "Xr4WorkerThread";
    // The connection's receive ring, send buffer and socket buffers.
    static constexpr int32_t RING_SIZE = 4194304;
    static constexpr uint32_t SEND_BUFFER_SIZE = 10240;
    static constexpr int32_t SOCKET_RECEIVE_BUFFER = 1048576;
    static constexpr int32_t SOCKET_SEND_BUFFER = 8192;
    // Handshake words the worker takes; a longer handshake is dropped and
    // retried like a refused one.
    static constexpr uint32_t MAX_HANDSHAKE_WORDS = 250;
    // Archive and group ids of the master index and of archive indexes in
    // the queues.
    static constexpr int32_t INDEX_ARCHIVE = 255;
    static constexpr int32_t MASTER_INDEX_GROUP = 255;
    // User data of a group request before the digest.
    static constexpr uint32_t GROUP_USER_DATA_SIZE = 11;
    static constexpr uint8_t USER_FLAG_DIGEST = 1 << 0;
    static constexpr uint8_t USER_FLAG_SERVER_COMPRESSED = 1 << 1;

    // Handshake states.
    enum ConnectionState : int32_t {
        SEND_HANDSHAKE = 0,
        WAIT_ACCEPT = 1,
        WAIT_WORDS = 2,
        RUNNING = 3,
    };

    using MessageHandler = std::function<void(const vmk::shared_ptr<Packet>& message)>;
    using ResultSink = std::function<void(vmk::shared_ptr<CheckedPacket> result)>;

    Xr4WorkerThread();
    explicit Xr4WorkerThread(const Xr4WorkerSettings& settings);
    ~Xr4WorkerThread() override;

    // TaskRunner.
    void OnUpdate(uint64_t now, float dt) override;
    void ProcessTask(const vmk::shared_ptr<Packet>& task) override;
    void OnMessage(const vmk::shared_ptr<Packet>& message) override;

    // The provider's handler for delivered results (null: they are
    // dropped). Safe from any thread; the provider clears it before it goes.
    void SetMessageHandler(MessageHandler handler);
    // Results go to `sink` instead of the task-runner manager (tests, and
    // the fuzz target, drive the worker without one).
    void SetResultSink(ResultSink sink);

    // Lets the queues and the connection go (nothing is answered). Only once
    // the worker's thread has ended: the task-runner manager keeps finished
    // runners, and a connection left open would hold the server's side.
    void Release();

    // One provider task (the kind byte first; the position is ignored).
    void ProcessTaskBytes(const CheckedPacket& task);
    // The periodic step at `nowMs`.
    void Update(int64_t nowMs);

    // Received data: checked, converted and answered with one result.
    void OnMasterIndexReceived(std::span<const uint8_t> container, bool overHttp);
    void PostMasterIndexFailure(bool overHttp);
    void OnIndexReceived(int32_t archiveId, std::span<const uint8_t> reply, const vmk::vector<uint8_t>& userData);
    // `reply` is the container followed by 2 trailing bytes.
    void OnGroupReceived(int32_t archiveId, int32_t groupId, std::span<const uint8_t> reply,
                         const vmk::vector<uint8_t>& userData, bool urgent);
    void PostGroupResult(int32_t archiveId, int32_t groupId, bool urgent, Xr4GroupStatus status);
    void PostIndexResult(int32_t archiveId, Xr4IndexStatus status);
    void PostConnectionStatus(int32_t failureCount, int32_t status);

    // The user data a request carries to its verification.
    static vmk::vector<uint8_t> MakeIndexUserData(const Xr4ArchiveIndexTask& task);
    static vmk::vector<uint8_t> MakeGroupUserData(const Xr4WorkerRequestMessage& request);

    // State, for tests.
    int32_t GetConnectionState() const { return m_connectionState; }
    bool IsConnecting() const { return m_connecting; }
    bool WantsConnection() const { return m_wantConnection; }
    int32_t GetFailureCount() const { return m_failureCount; }
    int32_t GetAddressSelector() const { return m_addressSelector; }
    const vmk::string& GetCurrentAddress() const { return m_currentAddress; }
    const ModeGame* GetModeGame() const { return m_pModeGame; }
    Xr4NetQueue* GetNetQueue() const { return m_pNetQueue.get(); }
    Xr4HTTPQueue* GetHttpQueue() const { return m_pHttpQueue.get(); }
    const vmk::shared_ptr<ClientConnection>& GetConnection() const { return m_connection; }
    bool IsRunning() const;

private:
    int64_t NowMs() const;
    void Post(vmk::shared_ptr<CheckedPacket> result);
    void ApplyAddresses(const Xr4ConfigureTask& addresses);
    void ResetQueues();
    void RequestMasterIndex();
    void RequestMasterIndexHTTP();
    void RequestIndex(const Xr4ArchiveIndexTask& task);
    void RequestGroup(const Xr4WorkerRequestMessage& request);
    void Reconnect(int64_t nowMs);
    void UpdateConnection();
    // A refused or broken handshake: the connection goes, another attempt
    // follows after the delay on the same address.
    void DropHandshake(int32_t status);

    Xr4WorkerSettings m_settings;
    std::mutex m_handlerMutex;
    MessageHandler m_messageHandler;
    ResultSink m_resultSink;
    vmk::shared_ptr<ClientConnection> m_connection;
    std::unique_ptr<Xr4NetQueue> m_pNetQueue;
    std::unique_ptr<Xr4HTTPQueue> m_pHttpQueue;
    vmk::string m_currentAddress;
    vmk::string m_primaryAddress;
    vmk::string m_httpBaseAddress;
    vmk::string m_secondaryAddress;
    int32_t m_addressSelector = 0;
    const ModeGame* m_pModeGame = nullptr;
    vmk::vector<uint8_t> m_handshakeBlock;
    uint32_t m_wordCount = 0;
    bool m_wantConnection = true;
    bool m_connecting = false;
    int64_t m_lastAttemptMs = 0;
    int32_t m_connectionState = SEND_HANDSHAKE;
    int32_t m_failureCount = 0;
    bool m_bucketAdded = false;
};

} // namespace zun
