// Any bytes as a player information message (kind 49) after a login: one
// client for the run, logged in afresh before each input. The first
// byte picks how the input starts:
// - bit 0: the login's positions are drawn from the next four bytes (the
//   local index too, which may be no player index); otherwise from fixed
//   ones;
// - bit 1: the rest are update blocks of the local player, after a fixed
//   section that flags it (with positions drawn from the input);
// - otherwise the rest is the whole message.
// The promises: an accepted message leaves every high-resolution index with
// a player and every low-resolution index without one, both lists cover
// 1 to 2047 in ascending order, and no trigger list is left over; a refused
// one says why; entity fields stay within their bounds.

#include "fuzz/FuzzCheck.h"
#include "fuzz/etclient/EntityFuzz.h"
#include "fuzz/etclient/FuzzClient.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "projects/etclient/session/ServerConnection.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

using zun::fuzz::Check;

int g_warnings = 0;

zun::Client& PlayerFuzzClient()
{
    static std::unique_ptr<zun::Client> s_pClient = [] {
        zun::fuzz::ServeEntityRecords();
        zun::tidemark::g_gameServerWarnings.SetSink([](const char*) { ++g_warnings; });
        zun::ClientServices services;
        services.m_pAudio = vmk::make_unique<zun::AudioService>();
        return std::make_unique<zun::Client>(nullptr, std::move(services));
    }();
    return *s_pClient;
}

// The login's positions when the input gives none.
constexpr uint32_t FIXED_LOGIN_SEED = 0x2F0A5C13;

// The login section from a small generator seeded by `seed`: the other
// indices spread over a few coarse squares and levels.
std::vector<uint8_t> LoginSection(uint32_t seed)
{
    std::vector<uint8_t> bytes((zun::ReceivePlayerPositions::LOGIN_BITS + 7) / 8);
    uint32_t state = seed | 1;
    for (uint8_t& byte : bytes) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        byte = static_cast<uint8_t>(state & 0x11);
    }
    // The local player inside the build area: the first 30 bits.
    const uint32_t local = (3250u << 14 | 3250u) << 2;
    bytes[0] = static_cast<uint8_t>(local >> 24);
    bytes[1] = static_cast<uint8_t>(local >> 16);
    bytes[2] = static_cast<uint8_t>(local >> 8);
    bytes[3] = static_cast<uint8_t>((local & 0xFC) | (bytes[3] & 3));
    return bytes;
}

// A fresh session, logged in with the positions of `seed`: what the player
// information reaches (the players, their positions, the public chat, the
// level) starts again.
void Login(zun::Client& client, uint32_t seed)
{
    zun::fuzz::ClearEntities(client);
    zun::fuzz::ResetPlayerPositions(client);
    client.GetChatHistory().Clear();
    client.SetCurrentLevel(0);
    client.GetBuildArea().SetMapBase(3200, 3200);
    client.SetCycle(1);
    client.GetEntities().SetLocalPlayerIndex(static_cast<int32_t>(seed & 0x7FF));
    static const std::vector<uint8_t> s_fixedSection = LoginSection(FIXED_LOGIN_SEED);
    const std::vector<uint8_t> bytes = seed == FIXED_LOGIN_SEED ? s_fixedSection : LoginSection(seed);
    zun::tidemark::CheckedPacket section(bytes.data(), bytes.size());
    client.GetPlayerPositions().InitFromLogin(client, section);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    if (size < 5) {
        return 0;
    }
    zun::Client& client = PlayerFuzzClient();
    zun::ReceivePlayerPositions& positions = client.GetPlayerPositions();
    const uint8_t mode = pData[0];
    Login(client, (mode & 3) != 0 ? uint32_t(pData[1]) | uint32_t(pData[2]) << 8 | uint32_t(pData[3]) << 16 |
                                        uint32_t(pData[4]) << 24
                                  : FIXED_LOGIN_SEED);
    std::vector<uint8_t> message;
    if ((mode & 2) != 0) {
        // Pass 0: the local player, active with blocks; pass 3: 2046 still.
        message = {0xC0, 0x7F, 0xF4};
    }
    message.insert(message.end(), pData + 5, pData + size);

    const int warningsBefore = g_warnings;
    zun::tidemark::CheckedPacket payload(message.data(), message.size());
    const bool accepted = client.HandlePlayerInfo(payload);
    if (!accepted) {
        Check(g_warnings > warningsBefore);
    }
    Check(positions.GetAddedCount() == 0 && positions.GetMovedCount() == 0);
    Check(positions.GetHighResolutionCount() + positions.GetLowResolutionCount() ==
          zun::ReceivePlayerPositions::MAX_PLAYERS - 1);
    const int32_t* const pHigh = positions.GetHighResolutionList();
    for (int32_t i = 0; i < positions.GetHighResolutionCount(); ++i) {
        Check(i == 0 || pHigh[i - 1] < pHigh[i]);
        const zun::Player* const pPlayer = client.GetEntities().GetPlayer(uint32_t(pHigh[i]));
        Check(pPlayer != nullptr);
        Check(pPlayer->m_headBars.size() <= zun::ClientEntity::MAX_HEAD_BARS);
        Check(pPlayer->m_routeLength >= 0 && pPlayer->m_routeLength <= zun::ClientEntity::MAX_ROUTE_LENGTH);
        Check(pPlayer->m_hitmarkNext >= 0 && pPlayer->m_hitmarkNext < zun::ClientEntity::HITMARK_SLOTS);
        Check(pPlayer->m_level >= 0 && pPlayer->m_level <= 3);
        Check(pPlayer->m_orientation >= 0 && pPlayer->m_orientation <= 2047);
        Check(pPlayer->m_faceEntity >= -1 && pPlayer->m_faceEntity < 32768 + 2048);
    }
    const int32_t* const pLow = positions.GetLowResolutionList();
    for (int32_t i = 0; i < positions.GetLowResolutionCount(); ++i) {
        Check(i == 0 || pLow[i - 1] < pLow[i]);
        Check(client.GetEntities().GetPlayer(uint32_t(pLow[i])) == nullptr);
        Check((positions.GetLowResolutionPosition(pLow[i]) & ~(3u << 28 | 0xFFu << 14 | 0xFFu)) == 0);
    }
    Check(client.GetCurrentLevel() >= 0 && client.GetCurrentLevel() <= 3);
    return 0;
}
