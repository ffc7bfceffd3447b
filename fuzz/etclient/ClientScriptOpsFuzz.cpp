// Decodes the input as a compiled client script and runs it on a client's
// own script machine, so that the operations acting on the client (client
// messages and switches, store, sounds and options, key states, player
// state, window, camera, screenshots, account actions, viewport, device and
// world list, and the game world: highlights, the minimenu, ground objects,
// overlays, the minimap, the world map and the active entities) meet script
// values: every run ends within its budget with the
// runner idle, its stacks in bounds and at most one screenshot pending.
// The platform services answer without reaching the system (no link is
// opened).

#include "libs/tidemark/quorl3/client/platform/PlatformServices_iOS.h"
#include "libs/tidemark/sv2lib/configdecoder/InvType.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/NpcType.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamSetType.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamType.h"
#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarBitType.h"
#include "tests/support/content/ConfigRecordWriter.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/script/ClientScript.h"
#include "projects/etclient/script/ClientOpRanges.h"
#include "projects/etclient/script/ClientScripts.h"
#include "projects/etclient/script/WorldOpRanges.h"
#include "projects/etclient/buildarea/GroundObject.h"
#include "projects/etclient/entities/NPC.h"
#include "projects/etclient/entities/Player.h"
#include "projects/etclient/state/EntityOverlays.h"
#include "libs/vmk/WarningChannel.h"

#include "fuzz/FuzzCheck.h"

#include <cstdint>
#include <memory>

namespace {

using zun::fuzz::Check;

class QuietPlatform final : public zun::tidemark::PlatformServices_iOS {
public:
    bool OpenURL(std::string_view, int32_t) override { return false; }
};

constexpr int32_t BUDGET = 20000;

int64_t g_fuzzNowMs = 1000000;
int64_t FuzzNowMs()
{
    return g_fuzzNowMs;
}

void Quiet(const char*) {}

zun::Client& FuzzedClient()
{
    static zun::Client* s_pClient = [] {
        zun::tidemark::GetPlatformServices() = vmk::make_shared<QuietPlatform>();
        zun::Client::SetClock(&FuzzNowMs);
        zun::GetClientOpWarnings().SetSink(&Quiet);
        zun::GetWorldOpWarnings().SetSink(&Quiet);
        zun::g_overlayWarnings.SetSink(&Quiet);
        auto* pClient = new zun::Client(nullptr, zun::ClientServices::MakeNull());
        // A few entities and a ground stack for the world operations to find.
        auto pNpc = vmk::make_shared<zun::NPC>(0);
        pNpc->m_type = zun::tidemark::NpcType::Get(0);
        pNpc->m_routeLength = 1;
        pClient->GetEntities().SetNpc(0, pNpc);
        vmk::shared_ptr<zun::Player> pPlayer = pClient->CreatePlayer(1);
        pPlayer->m_hasName = true;
        pPlayer->m_routeLength = 2;
        pClient->GetEntities().SetLocalPlayer(pPlayer);
        pClient->GetEntities().SetLocalPlayerIndex(1);
        pClient->GetGroundObjList(0, 0, 0).push_back(vmk::make_shared<zun::GroundObject>(995, 10));
        return pClient;
    }();
    return *s_pClient;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The record types a script reaches answer from an archive without
    // records, as after a load that found none.
    static zun::testcontent::ConfigArchive* s_pNoRecords = new zun::testcontent::ConfigArchive;
    const auto noRecords = s_pNoRecords->OpenLoaded();
    zun::tidemark::NpcType::SetProvider(noRecords, nullptr);
    zun::tidemark::LocType::SetProvider(noRecords, nullptr, false);
    zun::tidemark::ObjType::SetProvider(noRecords, nullptr, false, nullptr);
    zun::tidemark::ParamSetType::SetProvider(noRecords);
    zun::tidemark::ParamType::SetProvider(noRecords);
    zun::tidemark::InvType::SetProvider(noRecords);
    zun::tidemark::VarBitType::SetProvider(noRecords);
    zun::tidemark::SeqType::SetProvider(noRecords, nullptr, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::CheckedPacket packet(pData, size);
    const vmk::shared_ptr<zun::ClientScript> pScript = zun::DecodeClientScript(packet);
    if (pScript == nullptr) {
        return 0;
    }
    zun::Client& client = FuzzedClient();
    client.GetSwitches() = zun::ClientSwitches();
    client.RemoveTimer(zun::Client::TIMER_ID_ACCOUNT_LINK);
    zun::ScriptRunnerImpl& runner = client.GetScripts().GetRunner();
    runner.m_intStackSize = 0;
    runner.m_stringStackSize = 0;
    runner.m_intLocals.assign(size_t(pScript->m_intLocalCount), 0);
    runner.m_stringLocals.assign(size_t(pScript->m_stringLocalCount), vmk::string());
    const size_t timersBefore = client.GetTimerCount();
    runner.ExecuteScript(pScript, BUDGET);
    Check(!runner.IsRunning());
    Check(runner.m_intStackSize >= 0 && runner.m_intStackSize <= zun::ScriptRunnerImpl::STACK_SIZE);
    Check(runner.m_stringStackSize >= 0 && runner.m_stringStackSize <= zun::ScriptRunnerImpl::STACK_SIZE);
    // A run adds the screenshot pair at most once and the account poll;
    // a second later they have run and ended.
    Check(client.GetTimerCount() <= timersBefore + 3);
    g_fuzzNowMs += 1000;
    client.RunTimers();
    client.RemoveTimer(zun::Client::TIMER_ID_ACCOUNT_LINK);
    Check(client.GetTimerCount() <= timersBefore);
    return 0;
}
