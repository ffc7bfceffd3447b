#pragma once
// The client's one TCP connection to a game server. It owns the socket, a
// writer thread ("ServerConnection Writer") that connects, runs the login
// exchange and writes client messages, a reader thread ("ServerConnection
// Reader", started after each successful login) that frames the server's
// messages, and the two ISAAC generators that encipher message kinds.
//
// The logic thread never touches the socket: it hands the connection login
// requests (Connect), client messages (Send), and polls for results and
// server messages (ProcessEvents, Receive). Between the threads run two
// lock-free stacks of nodes: the outgoing one (logic thread to writer) and
// the incoming one (writer and reader to the logic thread: login results,
// written client messages to release, blocks of server messages, the
// reader's end). A third stack takes the blocks back from the logic thread
// to the reader, each with the buffers its messages' receivers gave back:
// the reader reuses them, so that a warm pool costs no allocation and the
// buffers go back to the thread that allocated them.
// Every operation here but the two thread loops belongs to the logic thread.
//
// The client object holds one connection for the whole run and reads from
// it: GetConnectionState, the LoginState of each result (TakeLoginState),
// the outbound generator for ClientMessage::Create, and the byte counters.
//
// Waits are bounded: the socket's connect and I/O time limits hold during
// the login exchange (a game session then waits without limit, ended by
// Disconnect), Disconnect closes the socket and cancels a proof-of-work
// search, and the proof of work refuses difficulties above its bound. See
// docs/login.md.
//
// What the reader holds is bounded too (ReceiveQueueLimits): at the bound it
// stops reading until the logic thread has received half of what it holds,
// so the socket's own buffer holds the server back; a queue that the logic
// thread does not empty within the stall limit of the reader's first stop
// ends the connection as a lost one.

#include "libs/crypto/IsaacRandom.h"
#include "libs/tidemark/quorl3/core/io/net/BufferedSocket.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/session/LoginState.h"
#include "projects/etclient/session/ServerMessage.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zun::tidemark {

class ClientMessage;

enum class ConnectionState : int32_t {
    // No connection; a new Connect may start.
    DISCONNECTED = 0,
    // A login request is with the writer; its result is not processed yet.
    CONNECTING = 1,
    // The writer finished a login step and waits for the client's next
    // request (socket open, no reader).
    CONNECTING_IDLE = 2,
    // Logged in: the reader runs and messages flow both ways.
    CONNECTED = 3,
};

// The kinds of node on the two stacks.
enum class ConnectionNodeType : int32_t {
    CONNECTION_REQUEST = 1,
    CLIENT_MESSAGE = 2,
    SERVER_MESSAGE = 3,
    READER_CLOSED = 4,
};

// Warnings about what the game server sent that ended a connection.
extern constinit WarningChannel g_gameServerWarnings;

class ServerConnection {
public:
    // What the reader may hold: messages and payload bytes it has handed to
    // the logic thread in blocks not yet received to their end.
    struct ReceiveQueueLimits {
        // Counted in whole blocks of 64 message slots (rounded up): a block
        // handed over with a single message holds as much memory as a full
        // one.
        uint32_t m_messages = 8192;
        uint64_t m_bytes = uint64_t(1) << 20;
        // From the reader's first stop at a bound, the logic thread must
        // receive every message handed over within this time, or the
        // connection ends.
        std::chrono::milliseconds m_stallLimit{30000};
    };

    ServerConnection();
    // Shutdown, then frees what is left.
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    ConnectionState GetConnectionState() const { return m_connectionState; }

    // Hands a login request to the writer, which takes over the LoginState
    // (`loginState` becomes null). Only in DISCONNECTED or CONNECTING_IDLE;
    // otherwise nothing changes and the caller keeps its state. The state's
    // step must be LOGIN_STEP_PREPARE, LOGIN_STEP_SEND_LOGIN_PACKET (with the
    // login message) or LOGIN_STEP_GET_ONE_TIME_LOGIN_TOKEN (read the next
    // reply). Starts the writer thread on first use.
    void Connect(std::unique_ptr<LoginState>& loginState);
    // For tests and fuzz targets: a session on `descriptor`, a stream socket
    // already connected to a peer that stands where a successful login
    // leaves the server, without connect, handshake or login message. As
    // Connect, only in DISCONNECTED (otherwise false, and the caller keeps
    // the state and the descriptor). The writer takes the descriptor (and
    // closes it if it cannot use it), seeds both ciphers from the state's
    // seed words as a login does, and hands the state back as a login's
    // result: LOGIN_STEP_LOGGED_IN, then CONNECTED with a reader running.
    bool AdoptSession(int descriptor, std::unique_ptr<LoginState>& loginState);
    // Only in CONNECTED: moves the message into a node for the writer,
    // leaving `message` empty. Otherwise the caller's message is untouched.
    void Send(ClientMessage& message);
    // Handles incoming nodes in arrival order until a server message is at
    // the head (true) or none is left (false). A login result moves the
    // state on; the reader's end brings DISCONNECTED.
    bool ProcessEvents();
    // Only in CONNECTED: the next server message, moved into `message`: its
    // packet then holds exactly the payload, position 0, no bit access, not
    // failed. The packet's previous buffer goes to the reader.
    bool Receive(ServerMessage& message);
    // Sleeps until something arrives for ProcessEvents (a server message, a
    // login result, the reader's end, a written message to release) or the
    // timeout passes; true when something is there. For a logic thread
    // with nothing else to do: it wakes on arrival rather than poll. It
    // looks again for a few microseconds before it sleeps, since the
    // reader's pushes come close together while the server streams.
    bool WaitForIncoming(std::chrono::milliseconds timeout);
    // Ends a login in progress (waiting for its result, whose LoginState is
    // destroyed) and closes the socket. The state then is DISCONNECTED, or
    // stays CONNECTED until the reader's end has been processed.
    void Disconnect();
    // Disconnect, then stops both threads and frees every node left.
    void Shutdown();

    // The LoginState of the last request once its result is processed (not
    // while CONNECTING); null when there is none.
    std::unique_ptr<LoginState> TakeLoginState();
    // The generator of client message kinds (for ClientMessage::Create):
    // seeded by the writer at each login, then advanced by the logic thread.
    IsaacRandom* GetOutboundCipher() { return &m_outbound; }
    // Bytes of client messages written, and of server payloads received
    // (kind and length bytes not counted).
    uint64_t GetBytesSent() const { return m_bytesSent.load(std::memory_order_relaxed); }
    uint64_t GetBytesReceived() const { return m_bytesReceived.load(std::memory_order_relaxed); }

    // Takes effect at the next login (the reader reads it when it starts).
    // Every field must be above zero.
    void SetReceiveQueueLimits(const ReceiveQueueLimits& limits);
    // Messages, and their payload bytes, in the blocks the reader has handed
    // over and the logic thread has not received to their end.
    uint64_t GetQueuedMessages() const;
    uint64_t GetQueuedBytes() const;
    // True from the reader's stop at a bound until the logic thread has
    // received enough to let it go on.
    bool IsReaderHeldBack() const { return m_readerWaiting.load(); }
    // For tests: called on the logic thread when a block it has received to
    // its end brings the counts that a reader stopped at a bound waits for,
    // just before the reader is let go; null for none. It may hold the
    // logic thread there, where other threads' pauses fall too seldom.
    using ReleaseHook = void (*)(void* pContext);
    void SetReleaseHook(ReleaseHook pHook, void* pContext)
    {
        m_pReleaseHook = pHook;
        m_pReleaseHookContext = pContext;
    }

private:
    struct ConnectionNode {
        explicit ConnectionNode(ConnectionNodeType type) : m_type(type) {}
        ConnectionNode* m_pNext = nullptr;
        ConnectionNodeType m_type;
    };
    // Nodes gathered for one push, newest first as on the stack.
    struct NodeChain {
        void Add(ConnectionNode* pNode)
        {
            pNode->m_pNext = m_pFirst;
            if (m_pFirst == nullptr) {
                m_pLast = pNode;
            }
            m_pFirst = pNode;
        }
        void Clear()
        {
            m_pFirst = nullptr;
            m_pLast = nullptr;
        }
        ConnectionNode* m_pFirst = nullptr;
        ConnectionNode* m_pLast = nullptr;
    };
    struct ConnectionRequestNode : ConnectionNode {
        ConnectionRequestNode() : ConnectionNode(ConnectionNodeType::CONNECTION_REQUEST) {}
        std::unique_ptr<LoginState> m_state;
    };
    struct ClientMessageNode;
    // A block of server messages in arrival order: the reader fills its
    // slots and pushes it as one node; the logic thread receives them one by
    // one and hands the block back with the buffers its receivers gave back.
    struct ServerMessageBatch;
    // The reader's own account of the room left below the queue's bounds,
    // and of a stop at them.
    struct ReaderFlow;

    static void Push(std::atomic<ConnectionNode*>& stack, ConnectionNode* pNode);
    // A push on m_incoming, waking a logic thread in WaitForIncoming.
    void PushIncoming(ConnectionNode* pFirst, ConnectionNode* pLast);
    // Pushes the chain from pFirst to pLast (linked by m_pNext) in one step.
    static void PushChain(std::atomic<ConnectionNode*>& stack, ConnectionNode* pFirst, ConnectionNode* pLast);
    // Takes the whole stack and reverses it into the order of the pushes.
    static ConnectionNode* TakeAll(std::atomic<ConnectionNode*>& stack);
    static void FreeNodes(ConnectionNode* pList);

    // Server message blocks, with the buffers that received messages give
    // back, are kept for the reader's next messages: the logic thread hands
    // each block back once its messages are received (a chain at a time,
    // before it takes the next incoming nodes). The reader allocates and
    // frees blocks and buffers (Shutdown frees what is left, once no reader
    // runs).
    // Reader thread.
    ServerMessageBatch* AcquireBatch();
    // Gives `payload` (empty) a buffer of `length` bytes, a kept one when
    // there is one of that size.
    void PreparePayload(CheckedPacket& payload, uint32_t length);
    bool PopKeptBuffer(CheckedPacket& payload, uint32_t length);
    // Keeps the buffer of `payload` for a later payload of its size, or
    // frees it; `payload` is left empty.
    void KeepBuffer(CheckedPacket& payload);
    void TakeReturnedNodes();
    // The room left from what the logic thread has received so far.
    void UpdateQueueRoom(ReaderFlow& flow) const;
    // At a bound: waits until the logic thread has received half of what
    // the reader holds (true), or the connection ends (closed, shut down,
    // or the stall limit passed: false).
    bool WaitForQueueRoom(ReaderFlow& flow);
    // Logic thread.
    void ReturnBatch(ServerMessageBatch* pBatch);
    // Ends the reader's stop at a bound when these received counts reach
    // what it waits for.
    void ReleaseReader(uint64_t batches, uint64_t bytes);
    void FlushReturnedNodes();

    void WakeWriter();
    // Ends a wait of the reader at a bound, so that it sees a closed socket
    // or a queue with room again.
    void WakeReader();
    // The threads' entry closures: each runs its loop on the new thread.
    static void WriterEntry(ServerConnection* pConnection);
    static void ReaderEntry(ServerConnection* pConnection);
    // A thread that cannot be created stops the program ("thread
    // constructor failed"): the connection cannot work without it.
    static std::thread StartThread(void (*entry)(ServerConnection*), ServerConnection* pConnection);
    void WriterThread();
    void ReaderThread();
    void WriteClientMessage(ClientMessageNode& node);
    // The login steps of m_connectionRequest's state, then its result.
    // Hands the state to the writer as the connection request, starting
    // the writer on first use.
    void PushConnectionRequest(std::unique_ptr<LoginState>& loginState);
    void RunLoginRequest();
    void Handshake(LoginState& state);
    void SendLoginMessage(LoginState& state);
    // The ciphers of a session under the state's seed words.
    void SeedCiphers(const LoginState& state);
    // AdoptSession's request: m_adoptedDescriptor becomes the socket.
    void AdoptSocket(LoginState& state);
    void StartReader();
    void JoinReader();

    std::thread m_writer;
    // Started by the writer, joined by the logic thread.
    std::mutex m_readerMutex;
    std::thread m_reader;

    std::atomic<ConnectionNode*> m_incoming{nullptr};
    // A logic thread asleep in WaitForIncoming: the pushers wake it.
    std::atomic<bool> m_incomingAwaited{false};
    std::mutex m_incomingMutex;
    std::condition_variable m_incomingCondition;
    // Logic thread only: what it has taken from m_incoming, in arrival order;
    // how many messages of the block at its head were received; the blocks
    // received to the end, not yet handed back.
    ConnectionNode* m_pTaken = nullptr;
    uint32_t m_batchTaken = 0;
    NodeChain m_returning;
    ReleaseHook m_pReleaseHook = nullptr;
    void* m_pReleaseHookContext = nullptr;
    // What the blocks received to their end held, since construction; the
    // reader counts what it holds against the last two.
    uint64_t m_receivedMessages = 0;
    std::atomic<uint64_t> m_receivedBatches{0};
    std::atomic<uint64_t> m_receivedBytes{0};
    std::atomic<ConnectionNode*> m_outgoing{nullptr};

    // Guards m_wake and m_resultPushed.
    std::mutex m_mutex;
    std::condition_variable m_wakeCondition;
    bool m_wake = false;
    std::condition_variable m_resultCondition;
    bool m_resultPushed = false;

    ConnectionState m_connectionState = ConnectionState::DISCONNECTED;
    BufferedSocket m_socket{BufferedSocket::GAME_WINDOW_SIZE};
    ConnectionRequestNode m_connectionRequest;
    // The descriptor of an AdoptSession request, -1 otherwise: set by the
    // logic thread before the request's push, taken by the writer.
    int m_adoptedDescriptor = -1;
    ConnectionNode m_readerClosed{ConnectionNodeType::READER_CLOSED};

    // Server message blocks handed back by the logic thread.
    std::atomic<ConnectionNode*> m_returnedNodes{nullptr};

    IsaacRandom m_inbound;
    IsaacRandom m_outbound;

    // The reader's kept blocks, and its kept buffers listed by size (a
    // buffer is used again only for a payload of its size). Apart from the
    // logic thread's members above, so that the two threads' writes per
    // message stay on lines of their own. Reader threads follow one another
    // (each is joined before the next login), so one at a time uses these.
    ConnectionNode* m_pKeptBatches = nullptr;
    int32_t m_keptBatchCount = 0;
    std::vector<std::vector<CheckedPacket>> m_keptBuffers;
    int32_t m_keptBufferCount = 0;
    uint64_t m_keptBufferBytes = 0;
    // Blocks and payload bytes the readers have taken for the logic thread
    // (the block being filled included), since construction; and the
    // messages they have pushed.
    uint64_t m_handedBatches = 0;
    uint64_t m_handedBytes = 0;
    std::atomic<uint64_t> m_handedMessages{0};

    // The reader's stop at a bound. It waits on the condition, under the
    // mutex, with `m_readerWaiting` set, until the logic thread has received
    // the counts `m_resumeBatches` and `m_resumeBytes`; the logic thread that
    // brings them there clears the flag, under the mutex, and wakes it. The
    // three are set and the flag cleared only under the mutex, so that one
    // stop's counts never clear another's flag. Disconnect wakes it
    // too. `m_queueEmptied` is set by a logic thread that found nothing left
    // to receive: the reader's stall, if any, is over.
    ReceiveQueueLimits m_receiveLimits;
    std::mutex m_readerWaitMutex;
    std::condition_variable m_readerWaitCondition;
    std::atomic<bool> m_readerWaiting{false};
    std::atomic<uint64_t> m_resumeBatches{0};
    std::atomic<uint64_t> m_resumeBytes{0};
    std::atomic<bool> m_queueEmptied{false};

    std::atomic<bool> m_running{true};
    // Set by Disconnect: the login request under way ends at its next step.
    std::atomic<bool> m_cancel{false};
    bool m_shutDown = false;
    std::atomic<uint64_t> m_bytesSent{0};
    std::atomic<uint64_t> m_bytesReceived{0};
};

} // namespace zun::tidemark
