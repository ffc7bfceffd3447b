// The login message's costly step, the RSA block, with the project's big
// integers (Packet::RsaEncrypt: the block's bytes imported, raised to the
// key's exponent modulo its 1024-bit modulus, exported behind its length)
// against the same three steps written straight on LibTomMath. Then the
// whole login message (seeds, inner block, RSA, the XTEA tail) as an
// absolute figure: it is built once per login, so what matters is that it
// stays far below a frame; its floor is the RSA step alone, which it cannot
// beat. Last, the exchange's other half: the client reading the server's
// logged-in reply (the success block, the enciphered kind and the first
// message) through the exchange's channel, against the floor of the same
// reads and block allocations with no field decoded.

#include "libs/bytepacking/Packet.h"
#include "libs/hal/securerandom/SecureRandom.h"
#include "libs/math/BigInteger.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/statics/LoginKey.h"
#include "libs/crypto/IsaacRandom.h"
#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/session/LoginBlock.h"
#include "projects/etclient/session/LoginExchange.h"
#include "projects/etclient/session/LoginState.h"

#include <benchmark/benchmark.h>
#include <tommath.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using zun::tidemark::LoginKey;

// About the size of the login message's inner block with a short name.
constexpr size_t BLOCK_BYTES = 100;

std::array<uint8_t, BLOCK_BYTES> Block()
{
    std::array<uint8_t, BLOCK_BYTES> block{};
    block[0] = 1; // the block magic keeps the leading byte non-zero
    for (size_t i = 1; i < BLOCK_BYTES; ++i) {
        block[i] = uint8_t(i * 37 + 11);
    }
    return block;
}

void RsaBlockOurs(benchmark::State& state)
{
    const std::array<uint8_t, BLOCK_BYTES> block = Block();
    zun::Packet packet(512);
    for (auto _ : state) {
        packet.SetPos(0);
        packet.PutBytes(block.data(), block.size());
        if (!packet.RsaEncrypt(LoginKey::GetExponent(), LoginKey::GetModulus())) {
            state.SkipWithError("the RSA step failed");
            break;
        }
        benchmark::DoNotOptimize(packet.GetData());
    }
}

void RsaBlockTomMath(benchmark::State& state)
{
    const std::array<uint8_t, BLOCK_BYTES> block = Block();
    // The same key, exported once from the project's integers.
    uint8_t modulusBytes[LoginKey::MODULUS_BITS / 8 + 1];
    uint8_t exponentBytes[8];
    const size_t modulusSize = LoginKey::GetModulus().ToBytes(modulusBytes, sizeof(modulusBytes));
    const size_t exponentSize = LoginKey::GetExponent().ToBytes(exponentBytes, sizeof(exponentBytes));
    mp_int modulus;
    mp_int exponent;
    mp_int message;
    mp_int cipher;
    if (mp_init_multi(&modulus, &exponent, &message, &cipher, nullptr) != MP_OKAY ||
        mp_from_ubin(&modulus, modulusBytes, modulusSize) != MP_OKAY ||
        mp_from_ubin(&exponent, exponentBytes, exponentSize) != MP_OKAY) {
        state.SkipWithError("LibTomMath set-up failed");
        return;
    }
    uint8_t out[2 + sizeof(modulusBytes)];
    for (auto _ : state) {
        size_t written = 0;
        if (mp_from_ubin(&message, block.data(), block.size()) != MP_OKAY ||
            mp_exptmod(&message, &exponent, &modulus, &cipher) != MP_OKAY ||
            mp_to_ubin(&cipher, out + 2, sizeof(out) - 2, &written) != MP_OKAY) {
            state.SkipWithError("the RSA step failed");
            break;
        }
        out[0] = uint8_t(written >> 8);
        out[1] = uint8_t(written);
        benchmark::DoNotOptimize(out);
    }
    mp_clear_multi(&modulus, &exponent, &message, &cipher, nullptr);
}

void LoginMessageOurs(benchmark::State& state)
{
    zun::tidemark::ETRenderCore_LogicThread::Instance().RegisterLogicThread();
    zun::SecureRandom random;
    zun::tidemark::AccountLogin login;
    login.SetCredentials("hunter2", 0, "Tester");
    zun::tidemark::MachineInfo machine;
    zun::tidemark::LoginBlock::Input input;
    input.m_pAccountLogin = &login;
    input.m_userName = "Tester";
    input.m_canvasWidth = 1024;
    input.m_canvasHeight = 768;
    input.m_settingsText = "xyz;A";
    input.m_pMachineInfo = &machine;
    input.m_pExponent = &LoginKey::GetExponent();
    input.m_pModulus = &LoginKey::GetModulus();
    for (auto _ : state) {
        zun::tidemark::LoginState loginState;
        loginState.m_serverSeed = 0x0123456789ABCDEFull;
        const zun::tidemark::LoginBlock::Result result = zun::tidemark::LoginBlock::Build(input, loginState);
        if (result != zun::tidemark::LoginBlock::Result::OK) {
            state.SkipWithError(zun::tidemark::LoginBlock::Describe(result));
            break;
        }
        // The credential is wiped from the account once written; set it
        // again for the next message, as a new login would.
        login.SetCredentials("hunter2", 0, "Tester");
        benchmark::DoNotOptimize(loginState.m_loginMessage.p.GetData());
    }
}

// The login message's floor: its RSA step, the same block size and key, on
// the same packet type.
void LoginMessageRsaOnly(benchmark::State& state)
{
    RsaBlockOurs(state);
}

// The first game message of a login: about the size of the region set-up
// that a server sends first.
constexpr uint32_t FIRST_PAYLOAD_BYTES = 600;
// A first message kind below 128, which takes one enciphered byte.
constexpr uint8_t FIRST_KIND = 5;
// Where the enciphered kind lies in the reply: code, length, then the
// success block's 26 bytes before it.
constexpr size_t KIND_AT = 2 + 26;

const uint32_t SEEDS[4] = {0x01234567u, 0x89ABCDEFu, 0x0F1E2D3Cu, 0x4B5A6978u};

// Reply 2 with the user id, the kind left to be enciphered per read.
std::vector<uint8_t> LoggedInReply()
{
    std::vector<uint8_t> block = {1, 0, 0, 0x12, 0x34, 2, 1, 0x07, 0xD0, 1};
    for (int i = 0; i < 8; ++i) {
        block.push_back(uint8_t(0x10 + i)); // account id
    }
    for (int i = 0; i < 8; ++i) {
        block.push_back(uint8_t(0x20 + i)); // user id
    }
    block.push_back(0); // the kind
    block.push_back(uint8_t(FIRST_PAYLOAD_BYTES >> 8));
    block.push_back(uint8_t(FIRST_PAYLOAD_BYTES));
    std::vector<uint8_t> reply;
    reply.reserve(2 + block.size() + FIRST_PAYLOAD_BYTES);
    reply.push_back(uint8_t(zun::tidemark::LoginExchange::REPLY_LOGGED_IN));
    reply.push_back(uint8_t(block.size()));
    for (const uint8_t byte : block) {
        reply.push_back(byte);
    }
    for (uint32_t i = 0; i < FIRST_PAYLOAD_BYTES; ++i) {
        reply.push_back(uint8_t(i * 13 + 7));
    }
    return reply;
}

// Serves one reply from memory, again from its start once rewound.
class ReplyChannel final : public zun::tidemark::LoginExchange::Channel {
public:
    explicit ReplyChannel(std::vector<uint8_t>& reply) : m_reply(reply) {}
    bool Read(void* pDestination, uint32_t length, int* pError) override
    {
        *pError = 0;
        if (length > m_reply.size() - m_pos) {
            return false;
        }
        if (length != 0) {
            memcpy(pDestination, m_reply.data() + m_pos, length);
        }
        m_pos += length;
        return true;
    }
    bool Write(const void*, uint32_t, int* pError) override
    {
        *pError = 0;
        return true;
    }
    // Rewinds to the reply's start with its kind enciphered by the next
    // word of the server's cipher, which keeps step with the client's.
    void Rewind(zun::IsaacRandom& serverCipher)
    {
        m_reply[KIND_AT] = uint8_t(FIRST_KIND + serverCipher.NextInt());
        m_pos = 0;
    }

private:
    std::vector<uint8_t>& m_reply;
    size_t m_pos = 0;
};

void LoggedInReplyOurs(benchmark::State& state)
{
    std::vector<uint8_t> reply = LoggedInReply();
    ReplyChannel channel(reply);
    zun::IsaacRandom serverCipher(SEEDS);
    zun::IsaacRandom inbound(SEEDS);
    zun::tidemark::LoginExchange exchange(channel, inbound, nullptr);
    zun::tidemark::LoginState loginState;
    for (auto _ : state) {
        channel.Rewind(serverCipher);
        if (exchange.ReadReply(loginState) != zun::tidemark::LoginStep::LOGIN_STEP_LOGGED_IN ||
            loginState.m_firstMessageKind != FIRST_KIND ||
            loginState.m_firstMessagePayload.GetSize() != FIRST_PAYLOAD_BYTES) {
            state.SkipWithError("the reply was not read as a login");
            break;
        }
        benchmark::DoNotOptimize(loginState.m_firstMessagePayload.GetData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}

// The floor: the same reads through the same channel into blocks allocated
// as the exchange allocates them, with no field decoded.
void LoggedInReplyCopyOnly(benchmark::State& state)
{
    std::vector<uint8_t> reply = LoggedInReply();
    ReplyChannel channel(reply);
    zun::IsaacRandom serverCipher(SEEDS);
    zun::tidemark::LoginExchange::Channel& reader = channel;
    for (auto _ : state) {
        channel.Rewind(serverCipher);
        int error = 0;
        uint8_t head[2] = {};
        bool ok = reader.Read(head, 1, &error) && reader.Read(head + 1, 1, &error);
        std::vector<uint8_t> block(head[1]);
        ok = ok && reader.Read(block.data(), uint32_t(block.size()), &error);
        std::vector<uint8_t> payload(FIRST_PAYLOAD_BYTES);
        ok = ok && reader.Read(payload.data(), FIRST_PAYLOAD_BYTES, &error);
        if (!ok) {
            state.SkipWithError("the reply was short");
            break;
        }
        benchmark::DoNotOptimize(block.data());
        benchmark::DoNotOptimize(payload.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}

} // namespace

BENCHMARK(RsaBlockOurs)->Name("RsaLoginBlock1024/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(RsaBlockTomMath)->Name("RsaLoginBlock1024/base:libtommath")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoginMessageOurs)->Name("LoginMessage/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoginMessageRsaOnly)->Name("LoginMessage/base:rsa_step_only")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoggedInReplyOurs)->Name("LoginReplyLoggedIn/ours")->Unit(benchmark::kNanosecond);
BENCHMARK(LoggedInReplyCopyOnly)->Name("LoginReplyLoggedIn/base:channel_reads")->Unit(benchmark::kNanosecond);
BENCHMARK_MAIN();
