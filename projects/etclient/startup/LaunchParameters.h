#pragma once
// The client's launch parameters: seven positional values ("worldid",
// "modewhere", "contentmode", "mem", "members", "lang", "modegame"), then
// switches ("--gameaddress HOST", "--frame X,Y,W,H", "--configURI ADDRESS",
// "--renderdebug") and launch URLs of the app's scheme. The client takes them on the main
// thread before the logic thread starts; a rejected list ends the process
// with exit status 1 and the reason on standard error
// (ParseLaunchParametersOrExit), since a client that does not know where it
// runs has nothing to fetch.
//
// "--renderdebug" gives a staff member's console the render-debug commands;
// the live environment refuses it (the list is rejected), so a live client
// never offers them.
//
// A launch URL can be opened by any web page, so it never picks the
// configuration address of a live client, and elsewhere it names an https
// address (plain http only to a loopback host, for local test runs).

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/constants/ModeWhere.h"
#include "libs/tidemark/sv2lib/constants/BuildEnvironment.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun::tidemark {

struct LaunchParameters {
    // The window description the client hands to the application.
    static constexpr int32_t WINDOW_WIDTH = 1089;
    static constexpr int32_t WINDOW_HEIGHT = 671;
    static constexpr int32_t DEFAULT_GAME_AREA_WIDTH = 765;
    static constexpr int32_t DEFAULT_GAME_AREA_HEIGHT = 503;
    static constexpr std::string_view DEFAULT_HOST_ADDRESS = "127.0.0.1";
    // The game's web host; the world list is fetched from it.
    static constexpr std::string_view GAME_WEB_HOST = "www.eldertide.example";

    int32_t m_worldId = 0;
    const ModeWhere* m_pModeWhere = nullptr;
    // A BuildEnvironment value.
    int32_t m_contentMode = BuildEnvironment::ERROR;
    bool m_lowMemory = false;
    bool m_members = false;
    // Always English: the configuration document may change it later.
    const Language* m_pLanguage = nullptr;
    const ModeGame* m_pModeGame = nullptr;
    int32_t m_gameModeValue = 0;
    int32_t m_currentWorldFlags = 0;
    // Set by "--gameaddress".
    bool m_hostGiven = false;
    vmk::string m_hostAddress;
    // Empty, or the address of the configuration document to fetch.
    vmk::string m_configAddressOverride;
    int32_t m_gameAreaWidth = DEFAULT_GAME_AREA_WIDTH;
    int32_t m_gameAreaHeight = DEFAULT_GAME_AREA_HEIGHT;
    // Set by "--renderdebug" (never in the live environment).
    bool m_renderDebug = false;
    // "https://" GAME_WEB_HOST "/slr.ws?order=LPWM".
    vmk::string m_worldListAddress;
    vmk::string m_webPageExtra;
    int32_t m_affiliate = 0;
};

// Checks the list and fills `out`. False when a parameter is invalid; then
// `*pReason` (when given) names the check that failed and `out` is
// unspecified.
bool ParseLaunchParameters(const vmk::Array<vmk::string>& arguments, LaunchParameters& out,
                           const char** pReason = nullptr);

// As ParseLaunchParameters, but a rejected list ends the process with exit
// status 1 after saying why on standard error. Only for the main thread before the logic thread starts.
void ParseLaunchParametersOrExit(const vmk::Array<vmk::string>& arguments, LaunchParameters& out);

// The configuration address that a launch URL ("quorl-jav://" and the rest)
// asks for: empty in the live environment (ignored), else "https://" and
// the rest, or "http://" and the rest when its host is a loopback address.
vmk::string ConfigAddressFromLaunchUrl(std::string_view url, const ModeWhere* pModeWhere);

// True for "localhost", "[::1]" and 127.0.0.0/8 in dotted form.
bool IsLoopbackHostName(std::string_view host);

// What the build information shows; the configuration document fills the
// server-side texts, "unknown" until then.
struct BuildInfo {
    int32_t m_contentMode = BuildEnvironment::ERROR;
    // A BuildType value.
    int32_t m_engineMode = -1;
    bool m_members = false;
    vmk::string m_version = "unknown";
    vmk::string m_contentFolder = "unknown";
    vmk::string m_branch = "unknown";
    vmk::string m_commitHash = "unknown";
    int32_t m_worldId = 0;
};

// The developer console's build information, lines separated by "<br>".
vmk::string FormatBuildInfoText(const BuildInfo& info);

} // namespace zun::tidemark
