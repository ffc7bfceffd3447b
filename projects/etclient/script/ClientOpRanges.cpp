#include "projects/etclient/script/ClientOpRanges.h"

#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/vmk/StringRoutines.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/options/OptionStore.h"
#include "projects/etclient/script/ClientScripts.h"


namespace zun {

namespace {

constinit WarningChannel g_clientOpWarnings{"client script ops"};

} // namespace

WarningChannel& GetClientOpWarnings()
{
    return g_clientOpWarnings;
}

void InstallClientOpRanges(ScriptRunnerImpl& runner)
{
    runner.SetRangeHandler(3000, &RunClientRange);
    runner.SetRangeHandler(3200, &RunSoundOptionRange);
    runner.SetRangeHandler(3300, &RunPlayerStateRange);
    InstallPlayerStateReads(runner);
    runner.SetRangeHandler(3500, &RunKeyStateRange);
    runner.SetRangeHandler(3700, &RunSystemServiceRange);
    runner.SetRangeHandler(5100, &RunWindowRange);
    runner.SetRangeHandler(5400, &RunCameraRange);
    runner.SetRangeHandler(5600, &RunAccountRange);
    runner.SetRangeHandler(5700, &RunViewportRange);
    runner.SetRangeHandler(6300, &RunDeviceRange);
}

tidemark::PlatformServices* GetScriptPlatform()
{
    return tidemark::GetPlatformServices().get();
}

tidemark::AuthLibWrapper* GetScriptWrapper()
{
    tidemark::PlatformServices* pServices = GetScriptPlatform();
    return pServices != nullptr ? pServices->GetAuthLibWrapper() : nullptr;
}

ScriptOption* FindDeviceScriptOption(Client& client, int32_t id)
{
    OptionStore* pStore = client.GetServices().m_pDeviceOptions->GetStore();
    return pStore != nullptr ? pStore->FindScriptOption(id) : nullptr;
}

ScriptOption* FindGameScriptOption(Client& client, int32_t id)
{
    OptionStore* pStore = client.GetServices().m_pGameOptions->GetStore();
    return pStore != nullptr ? pStore->FindScriptOption(id) : nullptr;
}

size_t CodePageLength(std::string_view text)
{
    size_t characters = 0;
    for (uint32_t position = 0; position < text.size();) {
        Utf8DecodeNextBounded(text.data(), position, uint32_t(text.size()));
        ++characters;
    }
    return characters;
}

} // namespace zun
