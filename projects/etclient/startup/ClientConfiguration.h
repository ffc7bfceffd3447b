#pragma once
// The client's configuration values: what the launch parameters and the
// configuration document say about this run (the environment, the world and
// its host and content ports, the membership and world flags, the language
// and game mode, the memory and mobile modes, the game area of the window,
// the build's labels, the web-page extra and affiliate, the terms version,
// the sign-in services and the address overrides).
//
// Owned by the client for its whole life. The launch parameters fill it
// (startup/ClientCommandLine.cpp), the configuration document's read and
// apply steps (startup/ClientConfig.cpp) fill the rest and set the content
// ports, and a world chosen from the world list or named by a world-hop
// message sets the world, its host, flags and ports again. The loading
// stage, the login, the title screen, the scripts, the chat, the world map,
// the console and the debug overlay read it through `Client::GetConfig()` or
// the client's forwarders (`Client::GetLanguage`, `GetCurrentWorldId`,
// `IsLowMemory`). On the logic thread only.
//
// It is plain values and reaches nothing of the rest of the client: what
// follows from a value stays a step of `Client`.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun {

class Language;
class ModeGame;

class ClientConfiguration {
public:
    // The environments (the "where" mode's ids) the client tells apart.
    static constexpr int32_t ENVIRONMENT_LIVE = 0;
    static constexpr int32_t ENVIRONMENT_LOCAL = 4;

    // ---- The run ----
    bool IsMembers() const { return m_members; }
    void SetMembers(bool members) { m_members = members; }
    int32_t GetEnvironment() const { return m_environment; }
    void SetEnvironment(int32_t environment) { m_environment = environment; }
    int32_t GetContentMode() const { return m_contentMode; }
    void SetContentMode(int32_t mode) { m_contentMode = mode; }
    int32_t GetEngineMode() const { return m_engineMode; }
    void SetEngineMode(int32_t mode) { m_engineMode = mode; }
    bool IsLowMemory() const { return m_lowMemory; }
    void SetLowMemory(bool lowMemory) { m_lowMemory = lowMemory; }
    // This client runs on a phone: mobile mode is on from the start (the
    // brightness rule and the game options' haptics follow it).
    bool IsMobileMode() const { return m_mobileMode; }
    void SetMobileMode(bool mobileMode) { m_mobileMode = mobileMode; }
    const Language* GetLanguage() const { return m_pLanguage; }
    void SetLanguage(const Language* pLanguage) { m_pLanguage = pLanguage; }
    const ModeGame* GetModeGame() const { return m_pModeGame; }
    void SetModeGame(const ModeGame* pModeGame) { m_pModeGame = pModeGame; }
    // The game mode's name rule (0 for the main game, -1 otherwise).
    int32_t GetGameModeValue() const { return m_gameModeValue; }
    void SetGameModeValue(int32_t value) { m_gameModeValue = value; }
    bool IsRegionRebuild() const { return m_regionRebuild; }
    void SetRegionRebuild(bool regionRebuild) { m_regionRebuild = regionRebuild; }

    // ---- The world and its host ----
    int32_t GetWorldId() const { return m_worldId; }
    void SetWorldId(int32_t worldId) { m_worldId = worldId; }
    int32_t GetWorldFlags() const { return m_worldFlags; }
    void SetWorldFlags(int32_t flags) { m_worldFlags = flags; }
    const vmk::string& GetHostAddress() const { return m_hostAddress; }
    void SetHostAddress(std::string_view host) { m_hostAddress = host; }
    // Whether the launch parameters named the host (the document's
    // codebase then does not replace it).
    bool IsHostGiven() const { return m_hostGiven; }
    void SetHostGiven(bool given) { m_hostGiven = given; }
    int32_t GetContentPort1() const { return m_contentPort1; }
    void SetContentPort1(int32_t port) { m_contentPort1 = port; }
    int32_t GetContentPort2() const { return m_contentPort2; }
    void SetContentPort2(int32_t port) { m_contentPort2 = port; }
    const vmk::string& GetWorldListUrl() const { return m_worldListUrl; }
    void SetWorldListUrl(std::string_view url) { m_worldListUrl = url; }
    // Where the live configuration document is fetched instead of the
    // built-in address; empty: the built-in one.
    const vmk::string& GetConfigUrlOverride() const { return m_configUrlOverride; }
    void SetConfigUrlOverride(std::string_view url) { m_configUrlOverride = url; }

    // ---- The window ----
    // The game area of the window description, from "--frame".
    int32_t GetGameAreaWidth() const { return m_gameAreaWidth; }
    void SetGameAreaWidth(int32_t width) { m_gameAreaWidth = width; }
    int32_t GetGameAreaHeight() const { return m_gameAreaHeight; }
    void SetGameAreaHeight(int32_t height) { m_gameAreaHeight = height; }

    // ---- The build's labels (the debug overlay shows them) ----
    const vmk::string& GetBranch() const { return m_branch; }
    void SetBranch(std::string_view branch) { m_branch = branch; }
    const vmk::string& GetCommitHash() const { return m_commitHash; }
    void SetCommitHash(std::string_view hash) { m_commitHash = hash; }
    const vmk::string& GetVersion() const { return m_version; }
    void SetVersion(std::string_view version) { m_version = version; }
    const vmk::string& GetContentFolder() const { return m_contentFolder; }
    void SetContentFolder(std::string_view folder) { m_contentFolder = folder; }

    // ---- Web pages, sign-in and terms ----
    const vmk::string& GetWebPageExtra() const { return m_webPageExtra; }
    void SetWebPageExtra(std::string_view extra) { m_webPageExtra = extra; }
    int32_t GetAffiliate() const { return m_affiliate; }
    void SetAffiliate(int32_t affiliate) { m_affiliate = affiliate; }
    int32_t GetTermsVersion() const { return m_termsVersion; }
    void SetTermsVersion(int32_t version) { m_termsVersion = version; }
    const vmk::string& GetSignInService1() const { return m_signInService1; }
    void SetSignInService1(std::string_view service) { m_signInService1 = service; }
    const vmk::string& GetSignInService2() const { return m_signInService2; }
    void SetSignInService2(std::string_view service) { m_signInService2 = service; }

private:
    bool m_members = false;
    int32_t m_environment = ENVIRONMENT_LIVE;
    int32_t m_worldId = 1;
    int32_t m_contentMode = -1;
    int32_t m_engineMode = -1;
    bool m_lowMemory = false;
    bool m_mobileMode = true;
    vmk::string m_hostAddress;
    bool m_hostGiven = false;
    int32_t m_contentPort1 = 0;
    int32_t m_contentPort2 = 0;
    vmk::string m_worldListUrl;
    vmk::string m_configUrlOverride;
    int32_t m_gameAreaWidth = 765;
    int32_t m_gameAreaHeight = 503;
    vmk::string m_branch = "unknown";
    vmk::string m_commitHash = "unknown";
    vmk::string m_version = "unknown";
    vmk::string m_contentFolder = "unknown";
    vmk::string m_webPageExtra;
    int32_t m_affiliate = 0;
    int32_t m_termsVersion = 0;
    vmk::string m_signInService1;
    vmk::string m_signInService2;
    bool m_regionRebuild = false;
    int32_t m_worldFlags = 0;
    int32_t m_gameModeValue = 0;
    const Language* m_pLanguage = nullptr;
    const ModeGame* m_pModeGame = nullptr;
};

} // namespace zun
