// The launch parameters and the build information. A rejected list ends the
// process with exit status 1 before the logic thread starts.

#include "projects/etclient/Client.h"

#include "libs/clientapp/ClientApp.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/sv2lib/constants/BuildEnvironment.h"
#include "projects/etclient/startup/LaunchParameters.h"

namespace zun {

bool Client::ParseCommandLine(const vmk::Array<vmk::string>& arguments)
{
    tidemark::LaunchParameters parameters;
    tidemark::ParseLaunchParametersOrExit(arguments, parameters);
    m_worldId = parameters.m_worldId;
    m_environment = parameters.m_pModeWhere != nullptr ? parameters.m_pModeWhere->id : ENVIRONMENT_LIVE;
    m_contentMode = parameters.m_contentMode;
    m_lowMemory = parameters.m_lowMemory;
    m_members = parameters.m_members;
    if (parameters.m_pLanguage != nullptr) {
        m_pLanguage = parameters.m_pLanguage;
    }
    if (parameters.m_pModeGame != nullptr) {
        m_pModeGame = parameters.m_pModeGame;
    }
    m_gameModeValue = parameters.m_gameModeValue;
    m_worldFlags = parameters.m_currentWorldFlags;
    m_hostGiven = parameters.m_hostGiven;
    m_hostAddress = parameters.m_hostAddress;
    m_configUrlOverride = parameters.m_configAddressOverride;
    m_gameAreaWidth = parameters.m_gameAreaWidth;
    m_gameAreaHeight = parameters.m_gameAreaHeight;
    m_worldListUrl = parameters.m_worldListAddress;
    m_webPageExtra = parameters.m_webPageExtra;
    m_affiliate = parameters.m_affiliate;
    m_switches.m_renderDebug = parameters.m_renderDebug;

    // Made here, on the main thread, before the logic thread asks for them.
    (void)*tidemark::GetPlatformServices();
    SetLegacyFolders(PRODUCT_TAG, tidemark::BuildEnvironment::GetName(m_contentMode), 0);
    m_services.m_pDeviceOptions->Recreate();
    m_services.m_pGameOptions->Recreate();
    m_services.m_pPreferences->Recreate();
    HandOverWindowDesc();
    return true;
}

void Client::HandOverWindowDesc()
{
    if (m_pApplication == nullptr) {
        return;
    }
    WindowDesc desc = m_pApplication->GetWindowDesc();
    desc.m_Width = WINDOW_DESC_WIDTH;
    desc.m_Height = WINDOW_DESC_HEIGHT;
    desc.m_GameAreaWidth = m_gameAreaWidth;
    desc.m_GameAreaHeight = m_gameAreaHeight;
    desc.m_WindowFlags = 1;
    desc.m_SavedPosition = m_services.m_pDeviceOptions->GetBlock("WindowSavedPosition");
    m_pApplication->SetWindowDesc(desc);
}

vmk::string Client::GetBuildInfoText() const
{
    tidemark::BuildInfo info;
    info.m_contentMode = m_contentMode;
    info.m_engineMode = m_engineMode;
    info.m_members = m_members;
    info.m_version = m_version;
    info.m_contentFolder = m_contentFolder;
    info.m_branch = m_branch;
    info.m_commitHash = m_commitHash;
    info.m_worldId = m_worldId;
    return tidemark::FormatBuildInfoText(info);
}

} // namespace zun
