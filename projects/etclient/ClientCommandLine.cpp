// The launch parameters: checked by ParseLaunchParametersOrExit (a rejected
// list ends the process with exit status 1) and copied into the client's
// start values for the configuration step.

#include "projects/etclient/Client.h"
#include "projects/etclient/LaunchParameters.h"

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
    m_worldListUrl = parameters.m_worldListAddress;
    m_webPageExtra = parameters.m_webPageExtra;
    m_affiliate = parameters.m_affiliate;
    return true;
}

} // namespace zun
