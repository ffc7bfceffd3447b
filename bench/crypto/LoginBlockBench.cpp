// The login message's costly step, the RSA block, with the project's big
// integers (Packet::RsaEncrypt: the block's bytes imported, raised to the
// key's exponent modulo its 1024-bit modulus, exported behind its length)
// against the same three steps written straight on LibTomMath. Then the
// whole login message (seeds, inner block, RSA, the XTEA tail) as an
// absolute figure: it is built once per login, so what matters is that it
// stays far below a frame.

#include "libs/bytepacking/Packet.h"
#include "libs/hal/securerandom/SecureRandom.h"
#include "libs/math/BigInteger.h"
#include "libs/tidemark/quorl3/render/ETRenderCore_LogicThread.h"
#include "libs/tidemark/quorl3/statics/LoginKey.h"
#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/session/LoginBlock.h"
#include "projects/etclient/session/LoginState.h"

#include <benchmark/benchmark.h>
#include <tommath.h>

#include <array>
#include <cstdint>
#include <cstring>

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

} // namespace

BENCHMARK(RsaBlockOurs)->Name("RsaLoginBlock1024/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK(RsaBlockTomMath)->Name("RsaLoginBlock1024/base:libtommath")->Unit(benchmark::kMicrosecond);
BENCHMARK(LoginMessageOurs)->Name("LoginMessage/ours")->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
