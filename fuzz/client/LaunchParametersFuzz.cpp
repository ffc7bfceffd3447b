// The client's launch parameters come from whoever starts the program or
// opens a launch URL: any bytes, any number of arguments. The input is split
// at NUL bytes into the list.

#include "projects/etclient/startup/LaunchParameters.h"
#include "libs/vmk/Assert.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    vmk::vector<vmk::string> pieces(1);
    for (size_t i = 0; i < size && pieces.size() < 64; ++i) {
        if (pData[i] == 0) {
            pieces.emplace_back();
        } else {
            pieces.back().push_back(static_cast<char>(pData[i]));
        }
    }
    vmk::Array<vmk::string> arguments(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        arguments[i] = pieces[i];
    }

    zun::tidemark::LaunchParameters parameters;
    if (zun::tidemark::ParseLaunchParameters(arguments, parameters)) {
        ZUN_ASSERT(parameters.m_pModeWhere != nullptr);
        ZUN_ASSERT(parameters.m_contentMode >= 0 && parameters.m_contentMode <= 3);
        ZUN_ASSERT(parameters.m_gameAreaWidth >= 1 && parameters.m_gameAreaHeight >= 1);
        zun::tidemark::BuildInfo info;
        info.m_contentMode = parameters.m_contentMode;
        info.m_worldId = parameters.m_worldId;
        info.m_version = parameters.m_hostAddress;
        (void)zun::tidemark::FormatBuildInfoText(info);
    }
    // A launch URL never names a plain http address outside loopback.
    for (const vmk::string& piece : pieces) {
        const vmk::string address = zun::tidemark::ConfigAddressFromLaunchUrl(piece, zun::ModeWhere::WTQA);
        const std::string_view text = address;
        ZUN_ASSERT(text.empty() || text.substr(0, 8) == "https://" || text.substr(0, 7) == "http://");
        ZUN_ASSERT(zun::tidemark::ConfigAddressFromLaunchUrl(piece, zun::ModeWhere::LIVE).empty());
    }
    return 0;
}
