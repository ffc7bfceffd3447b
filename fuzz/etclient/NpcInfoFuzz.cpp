// Any bytes as an NPC information message: the first byte picks the kind
// (6, 92, 95 or 91), the rest is the payload. One client for the run, so
// that later inputs meet the NPCs earlier ones left. The promises: an
// accepted message leaves every listed index with an NPC; a refused one
// says why; list positions past the count answer -1; head bars and hit
// mark slots stay within their bounds.

#include "fuzz/FuzzCheck.h"
#include "fuzz/etclient/EntityFuzz.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/session/ServerConnection.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

int g_npcWarnings = 0;

zun::Client& NpcFuzzClient()
{
    static std::unique_ptr<zun::Client> s_pClient = [] {
        zun::fuzz::ServeEntityRecords();
        zun::tidemark::g_gameServerWarnings.SetSink([](const char*) { ++g_npcWarnings; });
        zun::ClientServices services;
        services.m_pAudio = vmk::make_unique<zun::AudioService>();
        auto pClient = std::make_unique<zun::Client>(nullptr, std::move(services));
        pClient->GetEntities().SetLocalPlayer(vmk::make_shared<zun::Player>());
        pClient->GetLocalPlayer()->Teleport(52, 52);
        return pClient;
    }();
    return *s_pClient;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::fuzz::Check;
    if (size == 0) {
        return 0;
    }
    zun::Client& client = NpcFuzzClient();
    static const int32_t KINDS[4] = {6, 92, 95, 91};
    client.SetCycle(client.GetCycle() + 1);
    const int warningsBefore = g_npcWarnings;
    zun::tidemark::CheckedPacket payload(pData + 1, size - 1);
    const bool accepted = client.HandleNpcInfo(KINDS[pData[0] & 3], payload);
    Check(accepted == (g_npcWarnings == warningsBefore));
    const int32_t count = client.GetNpcCount();
    Check(count >= 0 && count <= zun::Client::NPC_SLOT_COUNT);
    Check(client.GetNpcIndexAt(count) == -1);
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = client.GetNpcIndexAt(i);
        if (accepted) {
            Check(client.GetNpcRef(index) != nullptr);
        }
        if (const auto pNpc = client.GetNpcRef(index)) {
            Check(pNpc->m_headBars.size() <= zun::ClientEntity::MAX_HEAD_BARS);
            Check(pNpc->m_routeLength >= 0 && pNpc->m_routeLength <= zun::ClientEntity::MAX_ROUTE_LENGTH);
            Check(pNpc->m_hitmarkNext >= 0 && pNpc->m_hitmarkNext < zun::ClientEntity::HITMARK_SLOTS);
            for (const auto& pBar : pNpc->m_headBars) {
                Check(pBar->GetUpdates().size() <= zun::HeadBar::MAX_UPDATES);
            }
        }
    }
    // A refused message ends the session; the next one starts from a clean
    // table as a reconnect would.
    if (!accepted) {
        for (int32_t i = 0; i < count; ++i) {
            client.RemoveNpc(client.GetNpcIndexAt(i));
        }
    }
    return 0;
}
