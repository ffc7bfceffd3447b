// Any bytes as a stream of server messages (kind byte, 16-bit length,
// payload) applied by the client's dispatcher in the game state, with the
// null services and no connection. No message reads outside its payload or
// stops the client; a message that ends the session leaves the client on
// the title screen (or the world-switch state), and the next one starts
// again in the game. The record types the messages reach are served from
// memory (a few entity records; locations and player variables read as
// missing), as the loading stage serves them before any login. One client
// for the run, back to a fresh session before each input, the extended NPC
// layout too (the entities' reset undoes it): building a client anew took
// a seventh of the run.

#include "fuzz/FuzzCheck.h"
#include "fuzz/etclient/EntityFuzz.h"
#include "fuzz/etclient/FuzzClient.h"
#include "libs/tidemark/sv2lib/configdecoder/EffectAnimType.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarPlayerType.h"
#include "platform/uikit/openurl/SystemURLOpener.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/session/ServerMessageWarning.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

using zun::fuzz::Check;

int64_t FixedClock()
{
    return 1000000;
}

// Kept for the run (never destroyed at exit, after the record providers).
zun::Client* g_pDispatchClient = nullptr;

zun::Client& DispatchFuzzClient()
{
    if (g_pDispatchClient == nullptr) {
        g_pDispatchClient = new zun::Client(nullptr, zun::ClientServices::MakeNull());
        g_pDispatchClient->GetConfig().SetEnvironment(zun::Client::ENVIRONMENT_LOCAL);
    }
    zun::fuzz::ResetSession(*g_pDispatchClient);
    // Each input starts in the standard layout, as a new client does.
    Check(!g_pDispatchClient->IsNpcInfoExtended());
    return *g_pDispatchClient;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Web addresses are only recorded, never handed to a desktop opener.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    zun::g_serverMessageWarnings.SetSink([](const char*) {});
    zun::g_webAddressLog.SetSink([](const char*) {});
    zun::Client::SetClock(&FixedClock);
    zun::fuzz::ServeEntityRecords();
    static zun::testcontent::ConfigArchive* s_pNoRecords = new zun::testcontent::ConfigArchive;
    const auto noRecords = s_pNoRecords->OpenLoaded();
    zun::tidemark::LocType::SetProvider(noRecords, nullptr, false);
    zun::tidemark::VarPlayerType::SetProvider(noRecords);
    zun::tidemark::EffectAnimType::SetProvider(noRecords, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    zun::Client& client = DispatchFuzzClient();
    size_t pos = 0;
    while (size - pos >= 3) {
        zun::tidemark::ServerMessage message;
        // Mostly the kinds there are; now and then one beyond them.
        message.m_kind = pData[pos] < 208 ? pData[pos] % 104 : pData[pos];
        const size_t length = std::min<size_t>(size_t(pData[pos + 1]) << 8 | pData[pos + 2], size - pos - 3);
        pos += 3;
        if (length != 0) {
            message.p = zun::tidemark::CheckedPacket(pData + pos, length);
        }
        pos += length;
        client.SetState(zun::Client::CLIENT_STATE_GAME);
        client.GetSession().SetLastLogicPassMs(FixedClock());
        const zun::StockMarketOfferList* const pListBefore = client.GetStockMarketList();
        const bool going = client.ApplyServerMessage(message);
        const int32_t state = client.GetState();
        Check(message.p.GetPos() <= message.p.GetSize());
        if (going) {
            Check(state == zun::Client::CLIENT_STATE_GAME || state == zun::Client::CLIENT_STATE_TITLE ||
                  state == zun::Client::CLIENT_STATE_MAP_BUILD);
        } else {
            Check(state == zun::Client::CLIENT_STATE_TITLE || state == zun::Client::CLIENT_STATE_WORLD_HOP_WAIT);
        }
        // A list just decoded holds no more entries than its bytes can.
        const zun::StockMarketOfferList* pList = client.GetStockMarketList();
        if (pList != nullptr && pList != pListBefore) {
            Check(pList->Count() <= int32_t(length / zun::StockMarketOfferList::MIN_ENTRY_SIZE));
        }
    }
    zun::platform::TakeOpenedURLs();
    return 0;
}
