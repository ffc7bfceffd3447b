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
    m_config.SetWorldId(parameters.m_worldId);
    m_config.SetEnvironment(parameters.m_pModeWhere != nullptr ? parameters.m_pModeWhere->id : ENVIRONMENT_LIVE);
    m_config.SetContentMode(parameters.m_contentMode);
    m_config.SetLowMemory(parameters.m_lowMemory);
    m_config.SetMembers(parameters.m_members);
    if (parameters.m_pLanguage != nullptr) {
        m_config.SetLanguage(parameters.m_pLanguage);
    }
    if (parameters.m_pModeGame != nullptr) {
        m_config.SetModeGame(parameters.m_pModeGame);
    }
    m_config.SetGameModeValue(parameters.m_gameModeValue);
    m_config.SetWorldFlags(parameters.m_currentWorldFlags);
    m_config.SetHostGiven(parameters.m_hostGiven);
    m_config.SetHostAddress(parameters.m_hostAddress);
    m_config.SetConfigUrlOverride(parameters.m_configAddressOverride);
    m_config.SetGameAreaWidth(parameters.m_gameAreaWidth);
    m_config.SetGameAreaHeight(parameters.m_gameAreaHeight);
    m_config.SetWorldListUrl(parameters.m_worldListAddress);
    m_config.SetWebPageExtra(parameters.m_webPageExtra);
    m_config.SetAffiliate(parameters.m_affiliate);
    m_switches.m_renderDebug = parameters.m_renderDebug;

    // Made here, on the main thread, before the logic thread asks for them.
    (void)*tidemark::GetPlatformServices();
    SetLegacyFolders(PRODUCT_TAG, tidemark::BuildEnvironment::GetName(m_config.GetContentMode()), 0);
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
    desc.m_GameAreaWidth = m_config.GetGameAreaWidth();
    desc.m_GameAreaHeight = m_config.GetGameAreaHeight();
    desc.m_WindowFlags = 1;
    desc.m_SavedPosition = m_services.m_pDeviceOptions->GetBlock("WindowSavedPosition");
    m_pApplication->SetWindowDesc(desc);
}

vmk::string Client::GetBuildInfoText() const
{
    tidemark::BuildInfo info;
    info.m_contentMode = m_config.GetContentMode();
    info.m_engineMode = m_config.GetEngineMode();
    info.m_members = m_config.IsMembers();
    info.m_version = m_config.GetVersion();
    info.m_contentFolder = m_config.GetContentFolder();
    info.m_branch = m_config.GetBranch();
    info.m_commitHash = m_config.GetCommitHash();
    info.m_worldId = m_config.GetWorldId();
    return tidemark::FormatBuildInfoText(info);
}

} // namespace zun
