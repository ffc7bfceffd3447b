// The client's side of the world list: the download step and applying a
// world as the current one.

#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/titlescreen/WorldEntry.h"

namespace zun {

namespace {

constinit WarningChannel g_worldApplyWarnings{"world"};

constexpr int64_t MAX_GAME_PORT = 65535;

} // namespace

bool Client::UpdateWorldList()
{
    return m_services.m_pTitleScreen->UpdateWorldList(*this);
}

bool Client::SetCurrentWorld(const WorldEntry& entry)
{
    // The host and port become the login's address: a world that cannot
    // be reached there is not applied at all.
    int32_t primaryPort = LIVE_CONTENT_PORT_1;
    int32_t secondaryPort = LIVE_CONTENT_PORT_2;
    if (m_config.GetEnvironment() != ENVIRONMENT_LIVE) {
        const int64_t primary = int64_t(entry.id) + CONTENT_PORT_OFFSET_1;
        const int64_t secondary = int64_t(entry.id) + CONTENT_PORT_OFFSET_2;
        if (primary <= 0 || primary > MAX_GAME_PORT) {
            g_worldApplyWarnings.Warn("world %d has no game port; not applied", static_cast<int>(entry.id));
            return false;
        }
        primaryPort = static_cast<int32_t>(primary);
        // A second port past the last one is not used.
        secondaryPort = secondary > 0 && secondary <= MAX_GAME_PORT ? static_cast<int32_t>(secondary) : 0;
    }
    if (!IsUsableHost(entry.host)) {
        g_worldApplyWarnings.Warn("world %d names a host that cannot be used (%u bytes); not applied",
                                  static_cast<int>(entry.id), static_cast<unsigned>(entry.host.size()));
        return false;
    }

    const bool members = entry.IsMembers();
    if (members != m_config.IsMembers()) {
        m_config.SetMembers(members);
        tidemark::ObjType::SetMembersWorld(members);
        vmk::shared_ptr<tidemark::PlatformServices>& pServices = tidemark::GetPlatformServices();
        ZUN_ASSERT_MSG(pServices != nullptr, "m_data != nullptr");
        pServices->SetBool(tidemark::MEMBERS_WORLD_KEY, members);
    }
    const bool flagsChanged = entry.flags != m_config.GetWorldFlags();
    m_config.SetHostAddress(entry.host);
    m_config.SetWorldId(entry.id);
    OptionStoreService& options = *m_services.m_pDeviceOptions;
    if (options.GetValue("LastWorldId", 0) != entry.id) {
        options.SetValue("LastWorldId", entry.id);
    }
    m_config.SetWorldFlags(entry.flags);
    m_config.SetContentPort1(primaryPort);
    m_config.SetContentPort2(secondaryPort);
    m_session.SetGameServerPort(primaryPort);
    m_services.m_pTitleScreen->OnWorldApplied(*this, entry.flags, flagsChanged);
    return true;
}

} // namespace zun
