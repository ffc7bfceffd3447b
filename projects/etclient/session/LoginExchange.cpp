#include "projects/etclient/session/LoginExchange.h"

#include "libs/tidemark/quorl3/shared/prot/ServerProt.h"
#include "projects/etclient/session/ServerFrameReader.h"
#include "projects/etclient/proofofwork/ProofOfWorkSolver.h"

#include <cstring>

namespace zun::tidemark {

namespace {

// Wipes a block that held secrets before its memory is freed.
void WipeBlock(CheckedPacket& block)
{
    if (block.GetSize() > 0) {
        explicit_bzero(block.GetData(), block.GetSize());
    }
}

} // namespace

LoginStep LoginExchange::FailRead(LoginState& state, int error)
{
    return Fail(state, error != 0 ? error : LoginError::REPLY_FAILED);
}

LoginStep LoginExchange::Fail(LoginState& state, int32_t error)
{
    state.m_error.m_value = error;
    return LoginStep::LOGIN_STEP_FAILED;
}

bool LoginExchange::ReadBlock(LoginState& state, uint32_t length, CheckedPacket& block)
{
    block = CheckedPacket(length);
    int error = 0;
    if (!m_channel.Read(block.GetData(), length, &error)) {
        FailRead(state, error);
        return false;
    }
    return true;
}

bool LoginExchange::ReadLength(LoginState& state, uint32_t width, uint32_t& length)
{
    uint8_t bytes[2] = {};
    int error = 0;
    if (!m_channel.Read(bytes, width, &error)) {
        FailRead(state, error);
        return false;
    }
    length = width == 1 ? bytes[0] : uint32_t(bytes[0]) << 8 | bytes[1];
    return true;
}

bool LoginExchange::ReadFirstPayload(LoginState& state, uint32_t length)
{
    CheckedPacket payload;
    if (length > 0 && !ReadBlock(state, length, payload)) {
        return false;
    }
    state.m_firstMessagePayload = std::move(payload);
    return true;
}

LoginStep LoginExchange::ReadReply(LoginState& state)
{
    int8_t code = 0;
    int error = 0;
    if (!m_channel.Read(&code, 1, &error)) {
        return FailRead(state, error);
    }
    // Replies 2 and 15 and the first reply 23 keep the code read before.
    if (code != REPLY_LOGGED_IN && code != REPLY_RECONNECTED && code != REPLY_CONNECT_AGAIN) {
        state.m_replyCode = code;
    }
    switch (code) {
    case REPLY_LOGGED_IN:
        return ReadLoggedIn(state);
    case REPLY_RECONNECTED:
        // Only a reconnect resumes a session: a new login taking it would
        // play on with the old session's player, rights and account.
        if (!state.m_reconnect) {
            state.m_replyCode = code;
            return Fail(state, LoginError::REPLY_FAILED);
        }
        return ReadReconnected(state);
    case REPLY_RETRY_WAIT: {
        uint32_t wait = 0;
        if (!ReadLength(state, 1, wait)) {
            return LoginStep::LOGIN_STEP_FAILED;
        }
        state.m_waitCount = static_cast<int32_t>(wait) * 60 + 180;
        return LoginStep::LOGIN_STEP_RETRY_WAIT;
    }
    case REPLY_CONNECT_AGAIN:
        if (!state.m_retried) {
            state.m_retried = true;
            return LoginStep::LOGIN_STEP_PREPARE;
        }
        state.m_replyCode = code;
        return Fail(state, LoginError::RETRIED_TWICE);
    case REPLY_SERVER_MESSAGE:
        return ReadServerMessageLines(state);
    case REPLY_TITLE_SCREEN_FLAG: {
        uint8_t flag = 0;
        state.m_titleScreenFlag = m_channel.Read(&flag, 1, &error) && flag == 1;
        return Fail(state, LoginError::REPLY_FAILED);
    }
    case REPLY_TOKEN_REQUEST:
        return ReadTokenRequest(state);
    case REPLY_PENDING_TRANSACTIONS:
        return LoginStep::LOGIN_STEP_PENDING_TRANSACTIONS;
    case REPLY_PROOF_OF_WORK:
        return AnswerProofOfWork(state);
    default:
        return Fail(state, LoginError::REPLY_FAILED);
    }
}

LoginStep LoginExchange::ReadLoggedIn(LoginState& state)
{
    uint32_t length = 0;
    CheckedPacket block;
    if (!ReadLength(state, 1, length) || !ReadBlock(state, length, block)) {
        return LoginStep::LOGIN_STEP_FAILED;
    }
    state.m_remember = block.GetUInt8() == 1;
    state.m_rememberedValue = block.GetUInt32();
    state.m_rightsLevel = block.GetUInt8();
    state.m_accountFlag = block.GetUInt8() == 1;
    state.m_localPlayerIndex = block.GetUInt16();
    state.m_memberFlag = block.GetUInt8();
    state.m_accountId = block.Get<uint64_t>();
    state.m_userId = length >= 29 ? block.GetInt64() : -1;
    int32_t kind = -1;
    const auto readSecond = [&](uint8_t& second) {
        second = block.GetUInt8();
        return !block.HasFailed();
    };
    const uint8_t first = block.GetUInt8();
    if (block.HasFailed() || !ReadKind(first, m_inbound, readSecond, kind)) {
        return Fail(state, LoginError::REPLY_FAILED);
    }
    if (kind >= ServerProt::NUM_PROT_IDS) {
        state.m_replyCode = -4;
        return Fail(state, LoginError::BAD_FIRST_MESSAGE);
    }
    const uint32_t payloadLength = block.GetUInt16();
    if (block.HasFailed()) {
        return Fail(state, LoginError::REPLY_FAILED);
    }
    state.m_firstMessageKind = kind;
    if (!ReadFirstPayload(state, payloadLength)) {
        return LoginStep::LOGIN_STEP_FAILED;
    }
    return LoginStep::LOGIN_STEP_LOGGED_IN;
}

LoginStep LoginExchange::ReadReconnected(LoginState& state)
{
    uint32_t length = 0;
    if (!ReadLength(state, 2, length)) {
        return LoginStep::LOGIN_STEP_FAILED;
    }
    state.m_firstMessageKind = RECONNECT_FIRST_KIND;
    if (!ReadFirstPayload(state, length)) {
        return LoginStep::LOGIN_STEP_FAILED;
    }
    return LoginStep::LOGIN_STEP_RECONNECTED;
}

LoginStep LoginExchange::ReadServerMessageLines(LoginState& state)
{
    uint32_t length = 0;
    CheckedPacket block;
    if (!ReadLength(state, 2, length) || !ReadBlock(state, length, block)) {
        return LoginStep::LOGIN_STEP_FAILED;
    }
    for (vmk::string& line : state.m_messageLines) {
        block.GetString(line);
    }
    if (block.HasFailed()) {
        for (vmk::string& line : state.m_messageLines) {
            line.clear();
        }
        return Fail(state, LoginError::REPLY_FAILED);
    }
    return LoginStep::LOGIN_STEP_SERVER_MESSAGE;
}

LoginStep LoginExchange::ReadTokenRequest(LoginState& state)
{
    uint32_t length = 0;
    CheckedPacket block;
    if (!ReadLength(state, 1, length) || !ReadBlock(state, length, block)) {
        return LoginStep::LOGIN_STEP_FAILED;
    }
    uint8_t* pBytes = block.GetData();
    for (uint32_t i = 0; i < length; ++i) {
        pBytes[i] = static_cast<uint8_t>(pBytes[i] - m_inbound.NextInt());
    }
    if (state.m_oneTimeTokenRequested) {
        for (vmk::string& text : state.m_tokenTexts) {
            block.GetString(text);
        }
    }
    block.GetString(state.m_accountName);
    const int64_t userId = block.GetInt64();
    const bool failed = block.HasFailed();
    WipeBlock(block);
    if (failed) {
        for (vmk::string& text : state.m_tokenTexts) {
            explicit_bzero(text.data(), text.size());
            text.clear();
        }
        explicit_bzero(state.m_accountName.data(), state.m_accountName.size());
        state.m_accountName.clear();
        return Fail(state, LoginError::REPLY_FAILED);
    }
    state.m_userId = userId;
    return LoginStep::LOGIN_STEP_GET_ONE_TIME_LOGIN_TOKEN;
}

LoginStep LoginExchange::AnswerProofOfWork(LoginState& state)
{
    // Challenges that follow one another without end would hold the login
    // as surely as one too hard.
    if (state.m_challengesAnswered >= state.m_limits.m_maxChallenges) {
        return Fail(state, LoginError::HANDSHAKE_FAILED);
    }
    uint32_t length = 0;
    CheckedPacket challenge;
    if (!ReadLength(state, 2, length) || !ReadBlock(state, length, challenge)) {
        return LoginStep::LOGIN_STEP_FAILED;
    }
    const uint8_t type = challenge.GetUInt8();
    const std::unique_ptr<ProofOfWorkSolver> solver =
        challenge.HasFailed() ? nullptr : ProofOfWorkSolver::Create(type);
    // No solver for the type, a challenge shorter than its fields, one above
    // the difficulty bound, or a search cancelled by Disconnect (the login's
    // deadline among others).
    const std::unique_ptr<zun::Packet> answer =
        solver ? solver->CreateAnswer(challenge, state.m_limits.m_maxDifficulty, m_pCancel) : nullptr;
    if (answer == nullptr) {
        return Fail(state, LoginError::HANDSHAKE_FAILED);
    }
    const uint32_t answerLength = static_cast<uint32_t>(answer->GetPos());
    uint8_t message[3 + ProofOfWorkSolver::ANSWER_BUFFER_SIZE];
    message[0] = ProofOfWorkSolver::ANSWER_MESSAGE_KIND;
    message[1] = static_cast<uint8_t>(answerLength >> 8);
    message[2] = static_cast<uint8_t>(answerLength);
    memcpy(message + 3, answer->GetData(), answerLength);
    int error = 0;
    if (!m_channel.Write(message, 3 + answerLength, &error)) {
        return Fail(state, error != 0 ? error : LoginError::HANDSHAKE_FAILED);
    }
    ++state.m_challengesAnswered;
    return LoginStep::LOGIN_STEP_READ_REPLY;
}

} // namespace zun::tidemark
