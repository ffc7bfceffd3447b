#include "tests/support/gamepeer/GamePeer.h"

#include "tests/support/gamepeer/PeerProtocol.h"
#include "tests/support/gamepeer/PeerXtea.h"

#include <openssl/evp.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace zun::test {

namespace {

constexpr int PEER_SLICE_MS = 20;
constexpr auto PEER_BYTE_PAUSE = std::chrono::milliseconds(2);
constexpr uint8_t PEER_HANDSHAKE_REQUEST = 14;
constexpr uint8_t PEER_NEW_LOGIN = 16;
constexpr uint8_t PEER_RECONNECT_LOGIN = 18;
constexpr uint8_t PEER_ANSWER_KIND = 19;
// Answers above this are not checked for being the smallest.
constexpr uint64_t PEER_CHECKABLE_ANSWER = uint64_t(1) << 22;

[[noreturn]] void PeerDie(const char* what)
{
    perror(what);
    abort();
}

uint32_t PeerLoad32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void PeerAppend(PeerBytes& bytes, uint64_t value, int width)
{
    for (int shift = (width - 1) * 8; shift >= 0; shift -= 8) {
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}

void PeerAppendText(PeerBytes& bytes, const std::string& text)
{
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
}

std::string PeerHex(uint64_t value)
{
    char text[24];
    snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(value));
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// Session.

bool GamePeerSession::Send(const PeerBytes& bytes, PeerDelivery delivery)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        if (!m_peer.WaitFor(m_connection, POLLOUT)) {
            return false;
        }
        const size_t chunk = delivery == PeerDelivery::BYTE_AT_A_TIME ? 1 : bytes.size() - sent;
        const ssize_t result = send(m_connection, bytes.data() + sent, chunk, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (result > 0) {
            sent += static_cast<size_t>(result);
            if (delivery == PeerDelivery::BYTE_AT_A_TIME && sent < bytes.size()) {
                std::this_thread::sleep_for(PEER_BYTE_PAUSE);
            }
        } else if (result != -1 || (errno != EAGAIN && errno != EINTR)) {
            return false;
        }
    }
    return true;
}

bool GamePeerSession::Receive(uint8_t* pDestination, size_t length)
{
    size_t received = 0;
    while (received < length) {
        if (!m_peer.WaitFor(m_connection, POLLIN)) {
            return false;
        }
        const ssize_t result = recv(m_connection, pDestination + received, length - received, MSG_DONTWAIT);
        if (result == 0) {
            return false;
        }
        if (result > 0) {
            received += static_cast<size_t>(result);
        } else if (errno != EAGAIN && errno != EINTR) {
            return false;
        }
    }
    return true;
}

bool GamePeerSession::Receive(PeerBytes& destination, size_t length)
{
    destination.resize(length);
    return Receive(destination.data(), length);
}

bool GamePeerSession::WaitReadable(int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (m_peer.IsStopping()) {
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        const int slice = static_cast<int>(std::min<int64_t>(std::max<int64_t>(left.count(), 0), PEER_SLICE_MS));
        pollfd entry{m_connection, POLLIN, 0};
        const int ready = poll(&entry, 1, slice);
        if (ready > 0) {
            return true;
        }
        if ((ready == -1 && errno != EINTR) || left.count() <= 0) {
            return false;
        }
    }
}

bool GamePeerSession::Hold()
{
    std::unique_lock lock(m_peer.m_mutex);
    m_peer.m_holding = true;
    m_peer.m_changed.notify_all();
    bool released = false;
    while (!m_peer.m_stop) {
        if (m_peer.m_released) {
            m_peer.m_released = false;
            released = true;
            break;
        }
        // A client that closes ends the hold.
        uint8_t byte = 0;
        const ssize_t peeked = recv(m_connection, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if (peeked == 0 || (peeked == -1 && errno != EAGAIN && errno != EINTR)) {
            break;
        }
        m_peer.m_changed.wait_for(lock, std::chrono::milliseconds(PEER_SLICE_MS));
    }
    m_peer.m_holding = false;
    return released;
}

void GamePeerSession::SeedCiphers(const uint32_t (&seedWords)[4])
{
    uint32_t serverSeed[4];
    for (int i = 0; i < 4; ++i) {
        serverSeed[i] = seedWords[i] + 50;
    }
    m_pClientCipher = std::make_unique<PeerIsaac>(seedWords);
    m_pServerCipher = std::make_unique<PeerIsaac>(serverSeed);
}

PeerBytes GamePeerSession::EncipherKind(int kind, bool twoBytes)
{
    if (kind < 128 && !twoBytes) {
        return {static_cast<uint8_t>(kind + ServerCipher().Next())};
    }
    const uint32_t first = static_cast<uint32_t>((kind >> 8) + 128);
    const uint32_t second = static_cast<uint32_t>(kind & 0xFF);
    const uint8_t b0 = static_cast<uint8_t>(first + ServerCipher().Next());
    const uint8_t b1 = static_cast<uint8_t>(second + ServerCipher().Next());
    return {b0, b1};
}

PeerBytes GamePeerSession::Frame(int kind, const PeerBytes& payload, const FrameOptions& options)
{
    PeerBytes bytes = EncipherKind(kind, options.m_twoByteKind);
    const uint32_t length = options.m_declaredLength.value_or(static_cast<uint32_t>(payload.size()));
    const int size = kind < PEER_SERVER_KINDS ? PeerServerSize(kind) : 0;
    if (size >= 0 && kind < PEER_SERVER_KINDS && payload.size() != static_cast<size_t>(size)) {
        m_peer.AddProblem("server kind " + std::to_string(kind) + " is " + std::to_string(size) +
                          " bytes, not " + std::to_string(payload.size()));
    }
    if (size == PEER_LENGTH_BYTE) {
        PeerAppend(bytes, length, 1);
    } else if (size == PEER_LENGTH_SHORT) {
        PeerAppend(bytes, length, 2);
    }
    for (const uint8_t byte : payload) {
        bytes.push_back(kind == 97 ? static_cast<uint8_t>(byte + ServerCipher().Next()) : byte);
    }
    return bytes;
}

// ---------------------------------------------------------------------------
// Peer.

GamePeer::GamePeer()
{
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener == -1) {
        PeerDie("game peer socket");
    }
    const int one = 1;
    setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == -1) {
        PeerDie("game peer bind");
    }
    if (listen(m_listener, 8) == -1) {
        PeerDie("game peer listen");
    }
    socklen_t length = sizeof(address);
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { ThreadBody(); });
}

GamePeer::~GamePeer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
    CloseConnection();
    close(m_listener);
}

std::string GamePeer::GetAddress() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

bool GamePeer::IsStopping() const
{
    std::lock_guard lock(m_mutex);
    return m_stop;
}

bool GamePeer::WaitFor(int descriptor, short events)
{
    for (;;) {
        if (IsStopping()) {
            return false;
        }
        pollfd entry{descriptor, events, 0};
        const int ready = poll(&entry, 1, PEER_SLICE_MS);
        if (ready > 0) {
            return true;
        }
        if (ready == -1 && errno != EINTR) {
            return false;
        }
    }
}

bool GamePeer::EnsureConnection()
{
    if (m_connection != -1) {
        return true;
    }
    if (!WaitFor(m_listener, POLLIN)) {
        return false;
    }
    m_connection = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (m_connection == -1) {
        return false;
    }
    const int one = 1;
    setsockopt(m_connection, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    m_pSession.reset(new GamePeerSession(*this, m_connection));
    std::lock_guard lock(m_mutex);
    ++m_connections;
    m_changed.notify_all();
    return true;
}

void GamePeer::CloseConnection()
{
    m_pSession.reset();
    if (m_connection != -1) {
        close(m_connection);
        m_connection = -1;
    }
}

void GamePeer::ThreadBody()
{
    for (;;) {
        QueuedStep step;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_stop || !m_steps.empty(); });
            if (m_stop) {
                return;
            }
            step = std::move(m_steps.front());
            m_steps.pop_front();
            m_running = true;
        }
        if (step.m_action) {
            step.m_action();
        } else if (EnsureConnection() && !step.m_step(*m_pSession)) {
            CloseConnection();
        }
        std::lock_guard lock(m_mutex);
        m_running = false;
        m_changed.notify_all();
    }
}

void GamePeer::AddProblem(std::string problem)
{
    std::lock_guard lock(m_mutex);
    m_problems.push_back(std::move(problem));
    m_changed.notify_all();
}

void GamePeer::Run(Step step)
{
    std::lock_guard lock(m_mutex);
    m_steps.push_back({std::move(step), nullptr});
    m_changed.notify_all();
}

void GamePeer::RunApart(std::function<void()> action)
{
    std::lock_guard lock(m_mutex);
    m_steps.push_back({nullptr, std::move(action)});
    m_changed.notify_all();
}

void GamePeer::Release()
{
    std::lock_guard lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
}

bool GamePeer::WaitIdle(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_steps.empty() && !m_running; });
}

bool GamePeer::WaitForClientMessages(size_t count, std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] { return m_clientMessages.size() >= count; });
}

bool GamePeer::WaitHolding(std::chrono::milliseconds limit)
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, limit, [this] { return m_holding; });
}

std::vector<PeerLogin> GamePeer::GetLogins() const
{
    std::lock_guard lock(m_mutex);
    return m_logins;
}

std::vector<PeerClientMessage> GamePeer::GetClientMessages() const
{
    std::lock_guard lock(m_mutex);
    return m_clientMessages;
}

std::vector<uint64_t> GamePeer::GetAnswers() const
{
    std::lock_guard lock(m_mutex);
    return m_answers;
}

std::vector<PeerBytes> GamePeer::GetAnswerMessages() const
{
    std::lock_guard lock(m_mutex);
    return m_answerMessages;
}

std::vector<std::string> GamePeer::GetProblems() const
{
    std::lock_guard lock(m_mutex);
    return m_problems;
}

int GamePeer::GetConnectionCount() const
{
    std::lock_guard lock(m_mutex);
    return m_connections;
}

// ---------------------------------------------------------------------------
// Steps.

void GamePeer::AnswerHandshake(uint64_t serverSeed)
{
    Run([this, serverSeed](GamePeerSession& session) {
        uint8_t request = 0;
        if (!session.Receive(&request, 1)) {
            return false;
        }
        if (request != PEER_HANDSHAKE_REQUEST) {
            AddProblem("handshake request " + std::to_string(request));
            return false;
        }
        session.m_serverSeed = serverSeed;
        PeerBytes answer = {0};
        PeerAppend(answer, serverSeed, 8);
        return session.Send(answer);
    });
}

void GamePeer::RefuseHandshake(uint8_t answer)
{
    Run([answer](GamePeerSession& session) {
        uint8_t request = 0;
        return session.Receive(&request, 1) && session.Send({answer});
    });
}

void GamePeer::IgnoreHandshake()
{
    Run([](GamePeerSession& session) {
        uint8_t request = 0;
        return session.Receive(&request, 1) && session.Hold();
    });
}

void GamePeer::ReadLogin()
{
    Run([this](GamePeerSession& session) { return ReadLoginMessage(session); });
}

bool GamePeer::ReadLoginMessage(GamePeerSession& session)
{
    uint8_t header[3];
    if (!session.Receive(header, sizeof header)) {
        return false;
    }
    if (header[0] != PEER_NEW_LOGIN && header[0] != PEER_RECONNECT_LOGIN) {
        AddProblem("login kind " + std::to_string(header[0]));
        return false;
    }
    PeerBytes body;
    if (!session.Receive(body, size_t(header[1]) << 8 | header[2])) {
        return false;
    }
    PeerLogin login;
    login.m_kind = header[0];
    if (body.size() < 13) {
        AddProblem("login message of " + std::to_string(body.size()) + " bytes");
        return false;
    }
    login.m_build = PeerLoad32(&body[0]);
    login.m_subBuild = PeerLoad32(&body[4]);
    login.m_fixedByte = body[8];
    login.m_serviceFlag = body[9];
    const size_t blockLength = size_t(body[10]) << 8 | body[11];
    if (blockLength < 1 || body[12] != 0 || 12 + blockLength > body.size()) {
        AddProblem("login block header");
        return false;
    }
    const PeerBytes opened = m_key.Open(&body[13], blockLength - 1);
    if (opened.size() < 25) {
        AddProblem("login block does not open (" + std::to_string(opened.size()) + " bytes)");
        return false;
    }
    login.m_blockMagic = opened[0];
    for (int i = 0; i < 4; ++i) {
        login.m_seedWords[i] = PeerLoad32(&opened[1 + 4 * i]);
    }
    login.m_serverSeed = uint64_t(PeerLoad32(&opened[17])) << 32 | PeerLoad32(&opened[21]);
    login.m_blockRest.assign(opened.begin() + 25, opened.end());
    if (login.m_serverSeed != session.m_serverSeed) {
        AddProblem("login block carries another server seed");
    }
    login.m_tail.assign(body.begin() + static_cast<std::ptrdiff_t>(12 + blockLength), body.end());
    PeerXteaDecipher(login.m_tail.data(), login.m_tail.size(), login.m_seedWords);
    for (const uint8_t byte : login.m_tail) {
        if (byte == 0) {
            break;
        }
        login.m_userName.push_back(static_cast<char>(byte));
    }
    session.SeedCiphers(login.m_seedWords);
    std::lock_guard lock(m_mutex);
    m_logins.push_back(std::move(login));
    m_changed.notify_all();
    return true;
}

void GamePeer::SendReply(int8_t code, PeerBytes payload)
{
    Run([code, payload = std::move(payload)](GamePeerSession& session) {
        PeerBytes bytes = {static_cast<uint8_t>(code)};
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        return session.Send(bytes);
    });
}

void GamePeer::SendLoginSuccess(LoginSuccess success)
{
    Run([this, success = std::move(success)](GamePeerSession& session) { return WriteLoginSuccess(session, success); });
}

bool GamePeer::WriteLoginSuccess(GamePeerSession& session, const LoginSuccess& success)
{
    if (!session.HasCiphers()) {
        AddProblem("login success before a login message");
        return false;
    }
    PeerBytes block;
    block.push_back(success.m_remember ? 1 : 0);
    PeerAppend(block, success.m_rememberedValue, 4);
    block.push_back(success.m_rightsLevel);
    block.push_back(success.m_accountFlag ? 1 : 0);
    PeerAppend(block, success.m_localPlayerIndex, 2);
    block.push_back(success.m_memberFlag);
    PeerAppend(block, success.m_accountId, 8);
    if (success.m_userId) {
        PeerAppend(block, *success.m_userId, 8);
    }
    const PeerBytes kind = session.EncipherKind(success.m_firstKind);
    block.insert(block.end(), kind.begin(), kind.end());
    PeerAppend(block, success.m_firstPayload.size(), 2);
    PeerBytes bytes = {2, static_cast<uint8_t>(block.size())};
    bytes.insert(bytes.end(), block.begin(), block.end());
    bytes.insert(bytes.end(), success.m_firstPayload.begin(), success.m_firstPayload.end());
    return session.Send(bytes);
}

void GamePeer::SendReconnected(PeerBytes firstPayload)
{
    PeerBytes payload;
    PeerAppend(payload, firstPayload.size(), 2);
    payload.insert(payload.end(), firstPayload.begin(), firstPayload.end());
    SendReply(15, std::move(payload));
}

void GamePeer::SendMessageLines(std::string first, std::string second, std::string third)
{
    PeerBytes lines;
    PeerAppendText(lines, first);
    PeerAppendText(lines, second);
    PeerAppendText(lines, third);
    PeerBytes payload;
    PeerAppend(payload, lines.size(), 2);
    payload.insert(payload.end(), lines.begin(), lines.end());
    SendReply(29, std::move(payload));
}

void GamePeer::SendTokenRequest(std::vector<std::string> requestTexts, std::string accountName, uint64_t value)
{
    PeerBytes plain;
    for (const std::string& text : requestTexts) {
        PeerAppendText(plain, text);
    }
    PeerAppendText(plain, accountName);
    PeerAppend(plain, value, 8);
    if (plain.size() > 255) {
        abort();
    }
    Run([this, plain = std::move(plain)](GamePeerSession& session) {
        if (!session.HasCiphers()) {
            AddProblem("token request before a login message");
            return false;
        }
        PeerBytes bytes = {64, static_cast<uint8_t>(plain.size())};
        for (const uint8_t byte : plain) {
            bytes.push_back(static_cast<uint8_t>(byte + session.ServerCipher().Next()));
        }
        return session.Send(bytes);
    });
}

void GamePeer::SendChallenge(uint8_t firstValue, uint8_t difficulty, std::string text, uint8_t type)
{
    Run([this, firstValue, difficulty, text = std::move(text), type](GamePeerSession& session) {
        PeerBytes challenge = {type, firstValue, difficulty};
        PeerAppendText(challenge, text);
        PeerBytes bytes = {69};
        PeerAppend(bytes, challenge.size(), 2);
        bytes.insert(bytes.end(), challenge.begin(), challenge.end());
        if (!session.Send(bytes)) {
            return false;
        }
        if (type != 0) {
            return true;
        }
        return ReadChallengeAnswer(session, PeerHex(firstValue) + PeerHex(difficulty) + text, difficulty);
    });
}

bool GamePeer::ReadChallengeAnswer(GamePeerSession& session, const std::string& prefix, int difficulty)
{
    PeerBytes message;
    if (!session.Receive(message, 3)) {
        return false;
    }
    const size_t length = size_t(message[1]) << 8 | message[2];
    PeerBytes answer;
    if (message[0] != PEER_ANSWER_KIND || length != 8 || !session.Receive(answer, length)) {
        AddProblem("proof-of-work answer header");
        return false;
    }
    message.insert(message.end(), answer.begin(), answer.end());
    const uint64_t n = uint64_t(PeerLoad32(&answer[0])) << 32 | PeerLoad32(&answer[4]);
    {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(n);
        m_answerMessages.push_back(message);
    }
    if (n > PEER_CHECKABLE_ANSWER) {
        AddProblem("proof-of-work answer " + std::to_string(n) + " too large to check");
    } else if (SolveChallenge(prefix, difficulty, n) != n) {
        AddProblem("proof-of-work answer " + std::to_string(n) + " is not the smallest that meets the difficulty");
    }
    return true;
}

std::optional<uint64_t> GamePeer::SolveChallenge(const std::string& prefix, int difficulty, uint64_t limit)
{
    for (uint64_t n = 0; n <= limit; ++n) {
        const std::string text = prefix + PeerHex(n);
        uint8_t digest[EVP_MAX_MD_SIZE];
        unsigned int size = 0;
        if (EVP_Digest(text.data(), text.size(), digest, &size, EVP_sha256(), nullptr) != 1) {
            abort();
        }
        int zeros = 0;
        for (unsigned int i = 0; i < size; ++i) {
            if (digest[i] == 0) {
                zeros += 8;
                continue;
            }
            for (int bit = 7; bit >= 0 && (digest[i] >> bit & 1) == 0; --bit) {
                ++zeros;
            }
            break;
        }
        if (zeros >= difficulty) {
            return n;
        }
    }
    return std::nullopt;
}

void GamePeer::SendMessage(int kind, PeerBytes payload, PeerDelivery delivery)
{
    Run([kind, payload = std::move(payload), delivery](GamePeerSession& session) {
        return session.Send(session.Frame(kind, payload), delivery);
    });
}

void GamePeer::SendBytes(PeerBytes bytes, PeerDelivery delivery)
{
    Run([bytes = std::move(bytes), delivery](GamePeerSession& session) { return session.Send(bytes, delivery); });
}

void GamePeer::ReceiveClientMessages(int count)
{
    Run([this, count](GamePeerSession& session) {
        for (int i = 0; i < count; ++i) {
            PeerClientMessage message;
            if (!ReadClientMessage(session, message)) {
                return false;
            }
        }
        return true;
    });
}

bool GamePeer::ReadClientMessage(GamePeerSession& session, PeerClientMessage& message)
{
    if (!session.HasCiphers()) {
        AddProblem("client messages before a login message");
        return false;
    }
    uint8_t kindByte = 0;
    if (!session.Receive(&kindByte, 1)) {
        return false;
    }
    message.m_kind = static_cast<uint8_t>(kindByte - session.ClientCipher().Next());
    if (message.m_kind >= PEER_CLIENT_KINDS) {
        AddProblem("client message kind " + std::to_string(message.m_kind));
        return false;
    }
    const int size = PeerClientSize(message.m_kind);
    size_t length = static_cast<size_t>(size);
    if (size < 0) {
        uint8_t bytes[2] = {};
        const size_t width = size == PEER_LENGTH_BYTE ? 1 : 2;
        if (!session.Receive(bytes, width)) {
            return false;
        }
        length = width == 1 ? bytes[0] : size_t(bytes[0]) << 8 | bytes[1];
    }
    if (!session.Receive(message.m_payload, length)) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_clientMessages.push_back(message);
    m_changed.notify_all();
    return true;
}

void GamePeer::Hold()
{
    RunApart([this] {
        if (m_pSession != nullptr && !m_pSession->Hold()) {
            CloseConnection();
        }
    });
}

void GamePeer::Close()
{
    RunApart([this] { CloseConnection(); });
}

} // namespace zun::test
