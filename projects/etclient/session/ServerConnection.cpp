#include "projects/etclient/session/ServerConnection.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/tidemark/quorl3/shared/prot/ClientMessage.h"
#include "libs/vmk/Assert.h"
#include "projects/etclient/session/LoginExchange.h"
#include "projects/etclient/session/ServerFrameReader.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <unistd.h>

namespace zun::tidemark {

constinit WarningChannel g_gameServerWarnings{"game server"};

namespace {

constexpr uint32_t CONNECTION_ZERO_SEED[4] = {};
constexpr uint8_t HANDSHAKE_REQUEST = 14;
// Between looks at the incoming stack while Disconnect waits for a login
// result; the writer's push wakes the wait at once.
constexpr auto RESULT_WAIT_SLICE = std::chrono::milliseconds(100);

// The login exchange's reads and writes on the connection's socket.
class SocketLoginChannel final : public LoginExchange::Channel {
public:
    explicit SocketLoginChannel(BufferedSocket& socket) : m_socket(socket) {}
    bool Read(void* pDestination, uint32_t length, int* pError) override
    {
        return m_socket.Read(pDestination, length, pError);
    }
    bool Write(const void* pBytes, uint32_t length, int* pError) override
    {
        return m_socket.Write(pBytes, length, pError);
    }

private:
    BufferedSocket& m_socket;
};

// The reader's byte source: the socket, calling `publish` before a read that
// needs more than the window holds.
template <class PUBLISH>
class PublishingSource {
public:
    PublishingSource(BufferedSocket& socket, const PUBLISH& publish) : m_socket(socket), m_publish(publish) {}
    bool Read(void* pDestination, uint32_t length, int* pError)
    {
        if (m_socket.ReadBuffered(pDestination, length)) {
            return true;
        }
        if (length > m_socket.GetBufferedCount()) {
            m_publish();
        }
        return m_socket.Read(pDestination, length, pError);
    }

private:
    BufferedSocket& m_socket;
    const PUBLISH& m_publish;
};

} // namespace

struct ServerConnection::ClientMessageNode : ConnectionNode {
    explicit ClientMessageNode(ClientMessage&& message)
        : ConnectionNode(ConnectionNodeType::CLIENT_MESSAGE)
        , m_message(std::move(message))
    {
    }
    ClientMessage m_message;
};

namespace {

// Messages per block. Blocks cut the handing over to one push and one
// exchange per block rather than per message, and the logic thread reads
// the slots in order from contiguous memory: in bench_gameserver the
// per-message nodes these replace cost the reader about a third of its
// time, most of it waiting for node lines that the other thread had
// written last.
constexpr uint32_t MESSAGE_BATCH_SLOTS = 64;

} // namespace

struct ServerConnection::ServerMessageBatch : ConnectionNode {
    struct Slot {
        int32_t m_kind = -1;
        // The payload; once received, the buffer its receiver gave back.
        CheckedPacket m_payload;
    };
    ServerMessageBatch() : ConnectionNode(ConnectionNodeType::SERVER_MESSAGE) {}
    // Slots filled, and their payload bytes; written by the reader before
    // the push only.
    uint32_t m_count = 0;
    uint32_t m_bytes = 0;
    Slot m_slots[MESSAGE_BATCH_SLOTS];
};

struct ServerConnection::ReaderFlow {
    explicit ReaderFlow(const ReceiveQueueLimits& limits)
        : m_batchLimit((uint64_t(limits.m_messages) + MESSAGE_BATCH_SLOTS - 1) / MESSAGE_BATCH_SLOTS)
        , m_byteLimit(limits.m_bytes)
        , m_stallLimit(limits.m_stallLimit)
    {
    }
    const uint64_t m_batchLimit;
    const uint64_t m_byteLimit;
    const std::chrono::milliseconds m_stallLimit;
    // Blocks and bytes the reader may still take before it looks again at
    // what the logic thread has received: the loop's test per message stays
    // on the reader's own data.
    int64_t m_batchRoom = 0;
    int64_t m_byteRoom = 0;
    // Set at a stop at a bound, until the logic thread is seen to have
    // emptied the queue; the connection ends at the deadline.
    bool m_stalled = false;
    std::chrono::steady_clock::time_point m_stallDeadline;
};

namespace {

// The reader keeps blocks and buffers for its next messages. A buffer is
// used again only for a payload of its size, so kept buffers are listed by
// size: in a steady stream every size comes back as often as it is used,
// and the reader allocates only while the logic thread lags. The pool grows
// to what was in flight at once, up to these bounds: 128 blocks (8192
// messages, about 400 kB; the queue's own bound by default, so a lag up to
// it frees nothing), after a logic thread that fell that far behind, and
// 8192 buffers of at most 4096 bytes, 1 MB in all. A smaller bound made the
// reader free and allocate again after every such lag (bench_gameserver on
// a loaded machine lags to the queue's bound).
constexpr int32_t MESSAGE_BATCHES_KEPT = 128;
constexpr int32_t KEPT_BUFFER_COUNT = 8192;
constexpr uint64_t KEPT_BUFFER_BYTES = 4096;
constexpr uint64_t KEPT_BUFFER_TOTAL_BYTES = uint64_t(1) << 20;

} // namespace

ServerConnection::ServerConnection()
    : m_inbound(CONNECTION_ZERO_SEED)
    , m_outbound(CONNECTION_ZERO_SEED)
    , m_keptBuffers(KEPT_BUFFER_BYTES + 1)
{
    m_socket.AllocateBuffer();
}

ServerConnection::~ServerConnection()
{
    Shutdown();
}

// ---------------------------------------------------------------------------
// The stacks. Producers push with a compare-and-swap loop; the one consumer
// takes the whole stack with one exchange. Sequentially consistent, so a
// node's contents are complete before another thread can see the node.

void ServerConnection::Push(std::atomic<ConnectionNode*>& stack, ConnectionNode* pNode)
{
    ConnectionNode* pHead = stack.load();
    do {
        pNode->m_pNext = pHead;
    } while (!stack.compare_exchange_weak(pHead, pNode));
}

void ServerConnection::PushChain(std::atomic<ConnectionNode*>& stack, ConnectionNode* pFirst,
                                 ConnectionNode* pLast)
{
    ConnectionNode* pHead = stack.load();
    do {
        pLast->m_pNext = pHead;
    } while (!stack.compare_exchange_weak(pHead, pFirst));
}

void ServerConnection::PushIncoming(ConnectionNode* pFirst, ConnectionNode* pLast)
{
    PushChain(m_incoming, pFirst, pLast);
    // Sequentially consistent against the waiter's setting of the flag
    // before it looks at the stack: one of the two sees the other.
    if (m_incomingAwaited.load()) {
        std::lock_guard lock(m_incomingMutex);
        m_incomingCondition.notify_one();
    }
}

ServerConnection::ConnectionNode* ServerConnection::TakeAll(std::atomic<ConnectionNode*>& stack)
{
    // A consumer that polls an empty stack only reads its line, leaving the
    // producer's next push uncontended.
    if (stack.load() == nullptr) {
        return nullptr;
    }
    ConnectionNode* pNode = stack.exchange(nullptr);
    ConnectionNode* pReversed = nullptr;
    while (pNode != nullptr) {
        ConnectionNode* pNext = pNode->m_pNext;
        pNode->m_pNext = pReversed;
        pReversed = pNode;
        pNode = pNext;
    }
    return pReversed;
}

void ServerConnection::FreeNodes(ConnectionNode* pList)
{
    while (pList != nullptr) {
        ConnectionNode* pNode = pList;
        pList = pList->m_pNext;
        switch (pNode->m_type) {
        case ConnectionNodeType::CLIENT_MESSAGE:
            delete static_cast<ClientMessageNode*>(pNode);
            break;
        case ConnectionNodeType::SERVER_MESSAGE:
            delete static_cast<ServerMessageBatch*>(pNode);
            break;
        default:
            // The two embedded nodes.
            break;
        }
    }
}

void ServerConnection::WakeWriter()
{
    {
        std::lock_guard lock(m_mutex);
        m_wake = true;
    }
    m_wakeCondition.notify_one();
}

// ---------------------------------------------------------------------------
// Logic thread.

void ServerConnection::Connect(std::unique_ptr<LoginState>& loginState)
{
    if (m_connectionState != ConnectionState::DISCONNECTED &&
        m_connectionState != ConnectionState::CONNECTING_IDLE) {
        return;
    }
    ZUN_ASSERT(loginState != nullptr);
    m_connectionState = ConnectionState::CONNECTING;
    LoginState* const state = loginState.get();
    ZUN_ASSERT(state->m_loginProgress == LoginStep::LOGIN_STEP_PREPARE ||
               state->m_loginProgress == LoginStep::LOGIN_STEP_GET_ONE_TIME_LOGIN_TOKEN ||
               state->m_loginProgress == LoginStep::LOGIN_STEP_SEND_LOGIN_PACKET);
    if (state->m_loginProgress == LoginStep::LOGIN_STEP_GET_ONE_TIME_LOGIN_TOKEN) {
        state->m_loginProgress = LoginStep::LOGIN_STEP_READ_REPLY;
    }
    PushConnectionRequest(loginState);
}

void ServerConnection::PushConnectionRequest(std::unique_ptr<LoginState>& loginState)
{
    m_connectionRequest.m_state = std::move(loginState);
    // The writer is done with the previous request: its result was processed.
    m_cancel.store(false);
    Push(m_outgoing, &m_connectionRequest);
    WakeWriter();
    if (!m_writer.joinable()) {
        m_writer = StartThread(&WriterEntry, this);
    }
}

bool ServerConnection::AdoptSession(int descriptor, std::unique_ptr<LoginState>& loginState)
{
    if (m_connectionState != ConnectionState::DISCONNECTED) {
        return false;
    }
    ZUN_ASSERT(loginState != nullptr);
    // Through the writer like a login request, so that it comes after every
    // client message handed over before it.
    m_connectionState = ConnectionState::CONNECTING;
    loginState->m_loginProgress = LoginStep::LOGIN_STEP_LOGGED_IN;
    m_adoptedDescriptor = descriptor;
    PushConnectionRequest(loginState);
    return true;
}

void ServerConnection::Send(ClientMessage& message)
{
    if (m_connectionState != ConnectionState::CONNECTED) {
        return;
    }
    Push(m_outgoing, new ClientMessageNode(std::move(message)));
    WakeWriter();
}

bool ServerConnection::ProcessEvents()
{
    for (;;) {
        if (m_pTaken == nullptr) {
            FlushReturnedNodes();
            m_pTaken = TakeAll(m_incoming);
            if (m_pTaken == nullptr) {
                // Every message handed over is received: ends a stall of the
                // reader. Written only when it changes, so that polling an
                // empty queue leaves the reader's line alone. The reader
                // counts a window as handed just before it pushes it, so an
                // empty list with messages counted is a push under way, not
                // an emptied queue.
                if (!m_queueEmptied.load(std::memory_order_relaxed) &&
                    m_handedMessages.load(std::memory_order_relaxed) == m_receivedMessages) {
                    m_queueEmptied.store(true, std::memory_order_relaxed);
                }
                return false;
            }
        }
        ConnectionNode* const pItem = m_pTaken;
        switch (pItem->m_type) {
        case ConnectionNodeType::SERVER_MESSAGE:
            // The reader pushes no block empty, and Receive hands a block
            // back with its last message.
            ZUN_ASSERT(m_batchTaken < static_cast<ServerMessageBatch*>(pItem)->m_count);
            return true;
        case ConnectionNodeType::CONNECTION_REQUEST: {
            ZUN_ASSERT(pItem == &m_connectionRequest);
            m_pTaken = pItem->m_pNext;
            if (m_connectionState != ConnectionState::CONNECTING) {
                break;
            }
            LoginState& result = *m_connectionRequest.m_state;
            switch (result.m_loginProgress) {
            case LoginStep::LOGIN_STEP_SEND_LOGIN_PACKET:
            case LoginStep::LOGIN_STEP_GET_ONE_TIME_LOGIN_TOKEN:
            case LoginStep::LOGIN_STEP_PENDING_TRANSACTIONS:
                m_connectionState = ConnectionState::CONNECTING_IDLE;
                break;
            case LoginStep::LOGIN_STEP_LOGGED_IN:
            case LoginStep::LOGIN_STEP_RECONNECTED:
                m_connectionState = ConnectionState::CONNECTED;
                break;
            case LoginStep::LOGIN_STEP_RETRY_WAIT:
            case LoginStep::LOGIN_STEP_SERVER_MESSAGE:
                m_connectionState = ConnectionState::DISCONNECTED;
                break;
            default:
                ZUN_ASSERT(m_connectionRequest.m_state->m_error.IsError());
                result.m_loginProgress = LoginStep::LOGIN_STEP_FAILED;
                m_connectionState = ConnectionState::DISCONNECTED;
                break;
            }
            break;
        }
        case ConnectionNodeType::CLIENT_MESSAGE:
            m_pTaken = pItem->m_pNext;
            // The message's buffer goes back to the pool here, on the logic
            // thread.
            delete static_cast<ClientMessageNode*>(pItem);
            break;
        case ConnectionNodeType::READER_CLOSED:
            m_pTaken = pItem->m_pNext;
            m_connectionState = ConnectionState::DISCONNECTED;
            JoinReader();
            break;
        }
    }
}

namespace {
constexpr uint32_t INCOMING_SPINS = 512;
} // namespace

bool ServerConnection::WaitForIncoming(std::chrono::milliseconds timeout)
{
    if (m_pTaken != nullptr || m_incoming.load() != nullptr) {
        return true;
    }
    // The reader's next push is often a few microseconds away: look again
    // briefly before paying for a sleep and a wake.
    for (uint32_t spin = 0; spin < INCOMING_SPINS; ++spin) {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
        if (m_incoming.load(std::memory_order_relaxed) != nullptr) {
            return true;
        }
    }
    m_incomingAwaited.store(true);
    bool arrived = false;
    {
        std::unique_lock lock(m_incomingMutex);
        arrived = m_incomingCondition.wait_for(lock, timeout, [this] { return m_incoming.load() != nullptr; });
    }
    m_incomingAwaited.store(false);
    return arrived;
}

bool ServerConnection::Receive(ServerMessage& message)
{
    if (m_connectionState != ConnectionState::CONNECTED || !ProcessEvents()) {
        return false;
    }
    auto* const pBatch = static_cast<ServerMessageBatch*>(m_pTaken);
    ServerMessageBatch::Slot& slot = pBatch->m_slots[m_batchTaken];
    message.m_kind = slot.m_kind;
    // The payload and the message's previous buffer change places: no copy,
    // and the block takes that buffer back to the reader, which reuses it
    // for a payload of its size or frees it on its own thread. A bit cursor
    // was made on this thread and ends here.
    message.p.EndBitAccess();
    message.p.Swap(slot.m_payload);
    if (++m_batchTaken == pBatch->m_count) {
        m_pTaken = pBatch->m_pNext;
        ReturnBatch(pBatch);
    }
    return true;
}

void ServerConnection::ReturnBatch(ServerMessageBatch* pBatch)
{
    m_batchTaken = 0;
    m_receivedMessages += pBatch->m_count;
    // Sole writer: a plain add and a store, no read-modify-write.
    const uint64_t batches = m_receivedBatches.load(std::memory_order_relaxed) + 1;
    const uint64_t bytes = m_receivedBytes.load(std::memory_order_relaxed) + pBatch->m_bytes;
    m_receivedBytes.store(bytes);
    m_receivedBatches.store(batches);
    m_returning.Add(pBatch);
    // Sequentially consistent against the reader's setting of the flag
    // before it tests these counts: one of the two sees the other. A look
    // without the lock, so that a reader that is not held costs nothing
    // here; ReleaseReader decides under it.
    if (m_readerWaiting.load() && batches >= m_resumeBatches.load() && bytes >= m_resumeBytes.load()) {
        // The reader takes these blocks up again rather than allocate.
        FlushReturnedNodes();
        if (m_pReleaseHook != nullptr) {
            m_pReleaseHook(m_pReleaseHookContext);
        }
        ReleaseReader(batches, bytes);
    }
}

void ServerConnection::ReleaseReader(uint64_t batches, uint64_t bytes)
{
    // Under the lock the flag and the counts are those of the stop the
    // reader is in. Cleared without it, the flag seen set could be that of
    // the reader's next stop: the reader found these counts on its own and
    // went on, stopped again, and that stop lost its only wake, its flag
    // clear while it waited for counts not yet received: no message came
    // for the whole stall limit, the queue empty.
    {
        std::lock_guard lock(m_readerWaitMutex);
        if (!m_readerWaiting.load() || batches < m_resumeBatches.load() || bytes < m_resumeBytes.load()) {
            return;
        }
        m_readerWaiting.store(false);
    }
    m_readerWaitCondition.notify_all();
}

void ServerConnection::FlushReturnedNodes()
{
    if (m_returning.m_pFirst != nullptr) {
        PushChain(m_returnedNodes, m_returning.m_pFirst, m_returning.m_pLast);
        m_returning.Clear();
    }
}

void ServerConnection::Disconnect()
{
    if (m_connectionState == ConnectionState::CONNECTING) {
        // The writer's blocking calls fail at once on the closed socket, and
        // a proof-of-work search stops at the flag.
        m_cancel.store(true);
        m_socket.Close();
        for (;;) {
            ProcessEvents();
            if (m_connectionState != ConnectionState::CONNECTING && m_connectionRequest.m_state != nullptr) {
                break;
            }
            std::unique_lock lock(m_mutex);
            m_resultCondition.wait_for(lock, RESULT_WAIT_SLICE, [this] { return m_resultPushed; });
            m_resultPushed = false;
        }
        m_connectionRequest.m_state.reset();
    }
    ZUN_ASSERT(m_connectionState == ConnectionState::CONNECTING_IDLE ||
               m_connectionState == ConnectionState::CONNECTED ||
               m_connectionState == ConnectionState::DISCONNECTED);
    if (m_connectionState == ConnectionState::CONNECTING_IDLE) {
        // No reader runs to bring DISCONNECTED later, and a connection left
        // idle would take no new login.
        m_socket.Close();
        m_connectionState = ConnectionState::DISCONNECTED;
    } else if (m_connectionState == ConnectionState::CONNECTED) {
        // The reader's read fails, or its wait at a bound ends; its end
        // brings DISCONNECTED.
        m_socket.Close();
        WakeReader();
    }
}

void ServerConnection::Shutdown()
{
    if (m_shutDown) {
        return;
    }
    m_shutDown = true;
    Disconnect();
    m_running.store(false);
    WakeWriter();
    WakeReader();
    // The writer first: it is the one that starts readers.
    if (m_writer.joinable()) {
        m_writer.join();
    }
    JoinReader();
    // Messages queued after the writer's last turn, and whatever was never
    // taken, are freed here on the logic thread.
    FreeNodes(TakeAll(m_outgoing));
    FreeNodes(m_pTaken);
    m_pTaken = nullptr;
    FreeNodes(TakeAll(m_incoming));
    m_batchTaken = 0;
    // The reader's pool, on this thread now that no reader runs.
    FreeNodes(m_returning.m_pFirst);
    m_returning.Clear();
    FreeNodes(TakeAll(m_returnedNodes));
    FreeNodes(m_pKeptBatches);
    m_pKeptBatches = nullptr;
    m_keptBatchCount = 0;
    for (std::vector<CheckedPacket>& buffers : m_keptBuffers) {
        std::vector<CheckedPacket>().swap(buffers);
    }
    m_keptBufferCount = 0;
    m_keptBufferBytes = 0;
    m_connectionState = ConnectionState::DISCONNECTED;
}

void ServerConnection::SetReceiveQueueLimits(const ReceiveQueueLimits& limits)
{
    // No reader runs in DISCONNECTED: the next reads them when it starts.
    ZUN_ASSERT(m_connectionState == ConnectionState::DISCONNECTED);
    ZUN_ASSERT(limits.m_messages > 0 && limits.m_bytes > 0 && limits.m_stallLimit.count() > 0);
    m_receiveLimits = limits;
}

uint64_t ServerConnection::GetQueuedMessages() const
{
    return m_handedMessages.load(std::memory_order_relaxed) - m_receivedMessages;
}

uint64_t ServerConnection::GetQueuedBytes() const
{
    return m_bytesReceived.load(std::memory_order_relaxed) - m_receivedBytes.load(std::memory_order_relaxed);
}

std::unique_ptr<LoginState> ServerConnection::TakeLoginState()
{
    if (m_connectionState == ConnectionState::CONNECTING) {
        return nullptr;
    }
    return std::move(m_connectionRequest.m_state);
}

void ServerConnection::JoinReader()
{
    std::thread reader;
    {
        std::lock_guard lock(m_readerMutex);
        reader = std::move(m_reader);
    }
    if (reader.joinable()) {
        reader.join();
    }
}

std::thread ServerConnection::StartThread(void (*entry)(ServerConnection*), ServerConnection* pConnection)
{
    try {
        return std::thread(entry, pConnection);
    } catch (const std::system_error&) {
        ZUN_FAIL("thread constructor failed");
    }
}

void ServerConnection::WriterEntry(ServerConnection* pConnection)
{
    pConnection->WriterThread();
}

void ServerConnection::ReaderEntry(ServerConnection* pConnection)
{
    pConnection->ReaderThread();
}

// ---------------------------------------------------------------------------
// Writer thread.

void ServerConnection::WriterThread()
{
    this_thread::SetName("ServerConnection Writer");
    while (m_running.load()) {
        ConnectionNode* pCur = TakeAll(m_outgoing);
        while (pCur != nullptr) {
            ConnectionNode* const pNext = pCur->m_pNext;
            if (pCur->m_type == ConnectionNodeType::CLIENT_MESSAGE) {
                auto& node = static_cast<ClientMessageNode&>(*pCur);
                WriteClientMessage(node);
                // Released on the logic thread, which owns the pool.
                PushIncoming(&node, &node);
            } else if (pCur->m_type == ConnectionNodeType::CONNECTION_REQUEST) {
                ZUN_ASSERT(pCur == &m_connectionRequest);
                RunLoginRequest();
            }
            pCur = pNext;
        }
        std::unique_lock lock(m_mutex);
        m_wakeCondition.wait(lock, [this] { return m_wake; });
        m_wake = false;
    }
}

void ServerConnection::WriteClientMessage(ClientMessageNode& node)
{
    const Packet& bytes = node.m_message.p;
    const uint32_t length = static_cast<uint32_t>(bytes.GetPos());
    int error = 0;
    if (m_socket.Write(bytes.GetData(), length, &error)) {
        m_bytesSent.fetch_add(length, std::memory_order_relaxed);
        return;
    }
    // Part of the message may have gone out: anything written after it
    // would be read out of step. The reader's failed read (or its woken
    // wait) ends the session.
    m_socket.Close();
    WakeReader();
}

void ServerConnection::RunLoginRequest()
{
    LoginState& state = *m_connectionRequest.m_state;
    state.m_error.Clear();
    SocketLoginChannel channel(m_socket);
    LoginExchange exchange(channel, m_inbound, &m_cancel);
    if (m_adoptedDescriptor != -1) {
        AdoptSocket(state);
    }
    for (bool more = state.m_loginProgress != LoginStep::LOGIN_STEP_LOGGED_IN &&
                     state.m_loginProgress != LoginStep::LOGIN_STEP_FAILED;
         more;) {
        switch (state.m_loginProgress) {
        case LoginStep::LOGIN_STEP_PREPARE:
            Handshake(state);
            more = false;
            break;
        case LoginStep::LOGIN_STEP_SEND_LOGIN_PACKET:
            SendLoginMessage(state);
            more = state.m_loginProgress == LoginStep::LOGIN_STEP_READ_REPLY;
            break;
        case LoginStep::LOGIN_STEP_READ_REPLY:
            if (m_cancel.load()) {
                state.m_error.m_value = ECANCELED;
                state.m_loginProgress = LoginStep::LOGIN_STEP_FAILED;
                more = false;
                break;
            }
            state.m_loginProgress = exchange.ReadReply(state);
            more = state.m_loginProgress == LoginStep::LOGIN_STEP_READ_REPLY ||
                   state.m_loginProgress == LoginStep::LOGIN_STEP_PREPARE;
            break;
        default:
            // Connect hands over no other step.
            ZUN_FAIL("login request at step %d", static_cast<int>(state.m_loginProgress));
        }
    }
    if (state.m_loginProgress == LoginStep::LOGIN_STEP_FAILED && !state.m_error.IsError()) {
        state.m_error.m_value = LoginError::REPLY_FAILED;
    }
    if (state.m_error.IsError()) {
        m_socket.Close();
    }
    const bool loggedIn = state.m_loginProgress == LoginStep::LOGIN_STEP_LOGGED_IN ||
                          state.m_loginProgress == LoginStep::LOGIN_STEP_RECONNECTED;
    if (loggedIn) {
        // A game session may be quiet for long; Disconnect ends its waits.
        m_socket.SetIoTimeoutMs(0);
    }
    // From here on the state belongs to the logic thread.
    PushIncoming(&m_connectionRequest, &m_connectionRequest);
    {
        std::lock_guard lock(m_mutex);
        m_resultPushed = true;
    }
    m_resultCondition.notify_all();
    if (loggedIn) {
        StartReader();
    }
}

void ServerConnection::Handshake(LoginState& state)
{
    state.m_loginProgress = LoginStep::LOGIN_STEP_FAILED;
    m_socket.Close();
    m_socket.SetIoTimeoutMs(ClientSocket::DEFAULT_IO_TIMEOUT_MS);
    if (m_cancel.load()) {
        state.m_error.m_value = ECANCELED;
        return;
    }
    int error = 0;
    if (!m_socket.Connect(state.m_address.c_str(), &error)) {
        state.m_error.m_value = error != 0 ? error : LoginError::HANDSHAKE_FAILED;
        return;
    }
    // A Disconnect that closed the socket before this connect published it
    // set the flag first: it is seen here and the new socket closed.
    if (m_cancel.load()) {
        state.m_error.m_value = ECANCELED;
        return;
    }
    const uint8_t request = HANDSHAKE_REQUEST;
    if (!m_socket.Write(&request, 1, &error)) {
        state.m_error.m_value = error != 0 ? error : LoginError::HANDSHAKE_FAILED;
        return;
    }
    uint8_t answer = 0;
    if (!m_socket.Read(&answer, 1, &error)) {
        if (error != 0) {
            state.m_error.m_value = error;
        } else {
            state.m_error.m_value = LoginError::HANDSHAKE_FAILED;
            state.m_replyCode = LoginExchange::REPLY_CONNECT_AGAIN;
        }
        return;
    }
    uint8_t seed[8];
    if (answer != 0 || !m_socket.Read(seed, sizeof seed, &error)) {
        state.m_error.m_value = LoginError::HANDSHAKE_FAILED;
        return;
    }
    uint64_t serverSeed = 0;
    for (const uint8_t byte : seed) {
        serverSeed = serverSeed << 8 | byte;
    }
    explicit_bzero(seed, sizeof seed);
    state.m_serverSeed = serverSeed;
    state.m_loginProgress = LoginStep::LOGIN_STEP_SEND_LOGIN_PACKET;
}

void ServerConnection::SeedCiphers(const LoginState& state)
{
    uint32_t inboundSeed[LoginState::SEED_WORDS];
    for (int32_t i = 0; i < LoginState::SEED_WORDS; ++i) {
        inboundSeed[i] = state.m_seedWords[i] + LoginState::INBOUND_SEED_OFFSET;
    }
    m_outbound.Init(state.m_seedWords);
    m_inbound.Init(inboundSeed);
    explicit_bzero(inboundSeed, sizeof inboundSeed);
}

void ServerConnection::AdoptSocket(LoginState& state)
{
    const int descriptor = m_adoptedDescriptor;
    m_adoptedDescriptor = -1;
    m_socket.Close();
    m_socket.SetIoTimeoutMs(ClientSocket::DEFAULT_IO_TIMEOUT_MS);
    int error = 0;
    if (m_cancel.load() || !m_socket.Adopt(descriptor, &error)) {
        close(descriptor);
        state.m_error.m_value = m_cancel.load() ? ECANCELED : error;
        state.m_loginProgress = LoginStep::LOGIN_STEP_FAILED;
        return;
    }
    // A Disconnect that closed the socket before the adoption published it
    // set the flag first: it is seen here and the socket closed.
    if (m_cancel.load()) {
        state.m_error.m_value = ECANCELED;
        state.m_loginProgress = LoginStep::LOGIN_STEP_FAILED;
        return;
    }
    SeedCiphers(state);
}

void ServerConnection::SendLoginMessage(LoginState& state)
{
    SeedCiphers(state);
    const Packet& message = state.m_loginMessage.p;
    int error = 0;
    if (!m_socket.Write(message.GetData(), static_cast<uint32_t>(message.GetPos()), &error)) {
        state.m_error.m_value = error;
        state.m_loginProgress = LoginStep::LOGIN_STEP_FAILED;
        return;
    }
    state.m_loginProgress = LoginStep::LOGIN_STEP_READ_REPLY;
}

void ServerConnection::StartReader()
{
    std::lock_guard lock(m_readerMutex);
    m_reader = StartThread(&ReaderEntry, this);
}

// ---------------------------------------------------------------------------
// Reader thread.

void ServerConnection::ReaderThread()
{
    this_thread::SetName("ServerConnection Reader");
    // Messages framed from the window go into blocks, pushed together,
    // newest first as on the stack, before any read that has to wait for the
    // system: one push per window rather than per message, and no message
    // waits behind bytes that have not come.
    NodeChain window;
    // The newest block of the window, being filled.
    ServerMessageBatch* pBatch = nullptr;
    uint64_t pendingBytes = 0;
    uint64_t pendingMessages = 0;
    const auto publish = [&] {
        if (window.m_pFirst != nullptr) {
            m_bytesReceived.fetch_add(pendingBytes, std::memory_order_relaxed);
            m_handedMessages.fetch_add(pendingMessages, std::memory_order_relaxed);
            PushIncoming(window.m_pFirst, window.m_pLast);
            window.Clear();
            pBatch = nullptr;
            pendingBytes = 0;
            pendingMessages = 0;
        }
    };
    PublishingSource<decltype(publish)> source(m_socket, publish);
    ReaderFlow flow(m_receiveLimits);
    UpdateQueueRoom(flow);
    // The payload being read: it joins a block only once whole, since a
    // read that waits pushes the blocks framed so far.
    CheckedPacket payload;
    while (m_running.load()) {
        int32_t kind = -1;
        uint32_t length = 0;
        const FrameResult result = ReadServerFrame(source, m_inbound, kind, length, [&](uint32_t size) {
            PreparePayload(payload, size);
            return payload.GetData();
        });
        if (result != FrameResult::MESSAGE) {
            if (result == FrameResult::BAD_KIND) {
                g_gameServerWarnings.Warn("message kind %d is not a server message kind (stream out of step); "
                                          "connection closed",
                                          kind);
            }
            // The message that was cut short.
            payload = CheckedPacket();
            break;
        }
        // At a bound, the message waits with the reader, and no more is
        // read: what the socket holds then holds the server back. The
        // blocks framed so far go to the logic thread first, or it could
        // never make room. A block counts from when it is taken, so only a
        // message that needs a new one looks at the block bound: the block
        // being filled takes messages up to its slots, and a read that
        // waited for the system has pushed it. The bounds are looked at
        // once the message is whole rather than before its frame: a read
        // that waited gave the logic thread the time to receive, and the
        // reader that finds the room made goes on without a stop.
        const bool needsBatch = pBatch == nullptr || pBatch->m_count == MESSAGE_BATCH_SLOTS;
        if (flow.m_byteRoom <= 0 || (needsBatch && flow.m_batchRoom <= 0)) {
            UpdateQueueRoom(flow);
            if (flow.m_byteRoom <= 0 || (needsBatch && flow.m_batchRoom <= 0)) {
                publish();
                if (!WaitForQueueRoom(flow)) {
                    payload = CheckedPacket();
                    break;
                }
            }
        }
        if (pBatch == nullptr || pBatch->m_count == MESSAGE_BATCH_SLOTS) {
            pBatch = AcquireBatch();
            window.Add(pBatch);
            ++m_handedBatches;
            --flow.m_batchRoom;
        }
        ServerMessageBatch::Slot& slot = pBatch->m_slots[pBatch->m_count++];
        slot.m_kind = kind;
        slot.m_payload = std::move(payload);
        pBatch->m_bytes += length;
        pendingBytes += length;
        ++pendingMessages;
        m_handedBytes += length;
        flow.m_byteRoom -= length;
    }
    publish();
    // The blocks and buffers kept stay for the next reader; Shutdown frees
    // them. Nothing more can be framed; the writer's next write fails too.
    m_socket.Close();
    PushIncoming(&m_readerClosed, &m_readerClosed);
}

void ServerConnection::UpdateQueueRoom(ReaderFlow& flow) const
{
    const uint64_t heldBatches = m_handedBatches - m_receivedBatches.load();
    const uint64_t heldBytes = m_handedBytes - m_receivedBytes.load();
    flow.m_batchRoom = static_cast<int64_t>(flow.m_batchLimit) - static_cast<int64_t>(heldBatches);
    flow.m_byteRoom = static_cast<int64_t>(flow.m_byteLimit) - static_cast<int64_t>(heldBytes);
}

bool ServerConnection::WaitForQueueRoom(ReaderFlow& flow)
{
    // The stall runs from the first stop until the logic thread has once
    // received everything: a server that keeps the queue at its bound
    // while the client takes what it can is dropped as well as a client
    // that takes nothing.
    if (m_queueEmptied.exchange(false) || !flow.m_stalled) {
        flow.m_stalled = true;
        flow.m_stallDeadline = std::chrono::steady_clock::now() + flow.m_stallLimit;
    }
    // Going on once half is received leaves the reader a stretch of work
    // per wake rather than one block.
    const uint64_t batchSlack = flow.m_batchLimit / 2;
    const uint64_t byteSlack = flow.m_byteLimit / 2;
    const uint64_t resumeBatches = m_handedBatches > batchSlack ? m_handedBatches - batchSlack : 0;
    const uint64_t resumeBytes = m_handedBytes > byteSlack ? m_handedBytes - byteSlack : 0;
    const auto roomOrEnd = [&] {
        return !m_running.load() || !m_socket.IsConnected() ||
               (m_receivedBatches.load() >= resumeBatches && m_receivedBytes.load() >= resumeBytes);
    };
    bool woken;
    {
        std::unique_lock lock(m_readerWaitMutex);
        m_resumeBatches.store(resumeBatches);
        m_resumeBytes.store(resumeBytes);
        m_readerWaiting.store(true);
        // A stop past the deadline ends the session even when the client
        // has just made room: otherwise a client that keeps taking about as
        // much as the server sends, but never all of it, is never dropped
        // whenever each stop happens to find room.
        woken = std::chrono::steady_clock::now() < flow.m_stallDeadline &&
                m_readerWaitCondition.wait_until(lock, flow.m_stallDeadline, roomOrEnd);
        m_readerWaiting.store(false);
    }
    if (!m_running.load() || !m_socket.IsConnected()) {
        return false;
    }
    if (!woken) {
        g_gameServerWarnings.Warn("server messages stayed queued at the bound (%llu blocks, %llu bytes) "
                                  "for %lld ms; connection closed",
                                  static_cast<unsigned long long>(m_handedBatches - m_receivedBatches.load()),
                                  static_cast<unsigned long long>(m_handedBytes - m_receivedBytes.load()),
                                  static_cast<long long>(flow.m_stallLimit.count()));
        return false;
    }
    UpdateQueueRoom(flow);
    return true;
}

void ServerConnection::WakeReader()
{
    {
        std::lock_guard lock(m_readerWaitMutex);
    }
    m_readerWaitCondition.notify_all();
}

ServerConnection::ServerMessageBatch* ServerConnection::AcquireBatch()
{
    if (m_pKeptBatches == nullptr) {
        TakeReturnedNodes();
    }
    auto* const pBatch = static_cast<ServerMessageBatch*>(m_pKeptBatches);
    if (pBatch == nullptr) {
        return new ServerMessageBatch;
    }
    m_pKeptBatches = pBatch->m_pNext;
    --m_keptBatchCount;
    return pBatch;
}

bool ServerConnection::PopKeptBuffer(CheckedPacket& payload, uint32_t length)
{
    std::vector<CheckedPacket>& buffers = m_keptBuffers[length];
    if (buffers.empty()) {
        return false;
    }
    payload.Swap(buffers.back());
    buffers.pop_back();
    --m_keptBufferCount;
    m_keptBufferBytes -= length;
    // Every byte of a buffer of the size is written again.
    payload.SetPos(0);
    return true;
}

void ServerConnection::PreparePayload(CheckedPacket& payload, uint32_t length)
{
    if (length == 0) {
        return;
    }
    if (length <= KEPT_BUFFER_BYTES) {
        if (PopKeptBuffer(payload, length)) {
            return;
        }
        TakeReturnedNodes();
        if (PopKeptBuffer(payload, length)) {
            return;
        }
        // The size's list takes its first block with its first buffer, not
        // when the buffer comes back (later growth frees the block it
        // replaces): a pool that grows then allocates in the same turn
        // everything it keeps. The reader fuzz target counts on that, since
        // libFuzzer takes an input that leaves more blocks than it freed for
        // a possible leak and scans the heap.
        std::vector<CheckedPacket>& buffers = m_keptBuffers[length];
        if (buffers.capacity() == 0) {
            buffers.reserve(1);
        }
    }
    payload.ResizeUninitialised(length);
}

void ServerConnection::KeepBuffer(CheckedPacket& payload)
{
    const uint64_t size = payload.GetSize();
    if (size == 0 || size > KEPT_BUFFER_BYTES || m_keptBufferCount == KEPT_BUFFER_COUNT ||
        m_keptBufferBytes + size > KEPT_BUFFER_TOTAL_BYTES) {
        payload = CheckedPacket();
        return;
    }
    std::vector<CheckedPacket>& buffers = m_keptBuffers[size];
    if (payload.HasFailed()) {
        // A receiver read past the end, and the flag stays with the packet:
        // the bytes move (no copy) through the unchecked form, which has no
        // flag, into a packet whose flag starts clear. Freeing such buffers
        // instead cost an allocation for each one.
        buffers.emplace_back(zun::Packet(std::move(payload)));
        payload = CheckedPacket();
    } else {
        buffers.push_back(std::move(payload));
    }
    ++m_keptBufferCount;
    m_keptBufferBytes += size;
}

void ServerConnection::TakeReturnedNodes()
{
    // In any order: a pool has none.
    ConnectionNode* pList = m_returnedNodes.load() == nullptr ? nullptr : m_returnedNodes.exchange(nullptr);
    while (pList != nullptr) {
        auto* const pBatch = static_cast<ServerMessageBatch*>(pList);
        pList = pList->m_pNext;
        for (uint32_t i = 0; i < pBatch->m_count; ++i) {
            KeepBuffer(pBatch->m_slots[i].m_payload);
        }
        pBatch->m_count = 0;
        pBatch->m_bytes = 0;
        if (m_keptBatchCount == MESSAGE_BATCHES_KEPT) {
            delete pBatch;
            continue;
        }
        pBatch->m_pNext = m_pKeptBatches;
        m_pKeptBatches = pBatch;
        ++m_keptBatchCount;
    }
}

} // namespace zun::tidemark
