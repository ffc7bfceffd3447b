#include "projects/etclient/startup/LaunchParameters.h"

#include "libs/framework/launcharguments/LaunchArguments.h"
#include "projects/etclient/ClientGlobals.h"
#include "libs/tidemark/sv2lib/constants/BuildType.h"
#include "libs/vmk/SmallString.h"
#include "libs/vmk/StringRoutines.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace zun::tidemark {

namespace {

// In ModeWhere id order.
constexpr std::string_view MODE_WHERE_NAMES[] = {"live", "wtrc", "wtqa", "wtwip", "local", "wti"};

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// A leading decimal number as the C library reads one: blanks, an optional
// sign, digits; text without digits reads as 0. False for a number outside
// 32 bits, which no parameter can mean.
bool LeadingInt(std::string_view text, int32_t& value)
{
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t magnitude = 0;
    bool digits = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        digits = true;
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > int64_t{INT32_MAX} + 1) {
            return false;
        }
    }
    if (!digits) {
        value = 0;
        return true;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    if (signedValue > INT32_MAX) {
        return false;
    }
    value = static_cast<int32_t>(signedValue);
    return true;
}

// A switch's value: present, not empty and not the next switch.
bool HasValue(const vmk::Array<vmk::string>& arguments, uint64_t index)
{
    return index + 1 < arguments.size() && !arguments[index + 1].empty() &&
           !StartsWith(arguments[index + 1], "--");
}

bool ParseFrame(std::string_view text, int32_t& width, int32_t& height)
{
    const vmk::vector<vmk::string> parts = SplitString(text, ',');
    if (parts.size() < 4) {
        return false;
    }
    int32_t values[4] = {};
    for (int i = 0; i < 4; ++i) {
        if (!LeadingInt(parts[i], values[i])) {
            return false;
        }
    }
    if (values[0] < 0 || values[1] < 0 || values[2] < 1 || values[3] < 1) {
        return false;
    }
    width = values[2];
    height = values[3];
    return true;
}

// The host of "host[:port][/path]", without user information or port.
std::string_view HostOfAuthority(std::string_view rest)
{
    rest = rest.substr(0, rest.find_first_of("/?#\\"));
    const size_t at = rest.rfind('@');
    if (at != std::string_view::npos) {
        rest.remove_prefix(at + 1);
    }
    if (!rest.empty() && rest.front() == '[') {
        const size_t close = rest.find(']');
        return close == std::string_view::npos ? std::string_view() : rest.substr(0, close + 1);
    }
    return rest.substr(0, rest.find(':'));
}

bool Fail(const char** pReason, const char* reason)
{
    if (pReason != nullptr) {
        *pReason = reason;
    }
    return false;
}

} // namespace

bool IsLoopbackHostName(std::string_view host)
{
    if (EqualsIgnoreCase(host, "localhost") || host == "[::1]") {
        return true;
    }
    // Four dotted decimal parts, the first 127.
    if (!StartsWith(host, "127.")) {
        return false;
    }
    int parts = 0;
    size_t start = 0;
    while (start <= host.size()) {
        size_t end = host.find('.', start);
        if (end == std::string_view::npos) {
            end = host.size();
        }
        const std::string_view part = host.substr(start, end - start);
        unsigned value = 0;
        const auto [ptr, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
        if (part.empty() || part.size() > 3 || ec != std::errc() || ptr != part.data() + part.size() || value > 255) {
            return false;
        }
        ++parts;
        start = end + 1;
    }
    return parts == 4;
}

vmk::string ConfigAddressFromLaunchUrl(std::string_view url, const ModeWhere* pModeWhere)
{
    if (pModeWhere == ModeWhere::LIVE || !StartsWith(url, LaunchArguments::URL_PREFIX)) {
        return {};
    }
    const std::string_view rest = url.substr(LaunchArguments::URL_PREFIX.size());
    vmk::string address(IsLoopbackHostName(HostOfAuthority(rest)) ? "http://" : "https://");
    address += rest;
    return address;
}

bool ParseLaunchParameters(const vmk::Array<vmk::string>& arguments, LaunchParameters& out, const char** pReason)
{
    if (arguments.size() < 7) {
        return Fail(pReason, "fewer than seven launch values");
    }
    if (!LeadingInt(arguments[0], out.m_worldId)) {
        return Fail(pReason, "world id out of range");
    }

    out.m_pModeWhere = nullptr;
    for (int32_t id = 0; id < static_cast<int32_t>(std::size(MODE_WHERE_NAMES)); ++id) {
        if (EqualsIgnoreCase(arguments[1], MODE_WHERE_NAMES[id])) {
            out.m_pModeWhere = ModeWhere::FromId(id);
            break;
        }
    }
    if (out.m_pModeWhere == nullptr) {
        return Fail(pReason, "unknown environment");
    }

    out.m_contentMode = BuildEnvironment::FromString(arguments[2]);
    if (out.m_contentMode == BuildEnvironment::ERROR) {
        return Fail(pReason, "unknown content mode");
    }

    if (arguments[3] == "highmem") {
        out.m_lowMemory = false;
    } else if (arguments[3] == "lowmem") {
        out.m_lowMemory = true;
    } else {
        return Fail(pReason, "unknown memory mode");
    }

    if (arguments[4] == "members") {
        out.m_members = true;
    } else if (arguments[4] == "free") {
        out.m_members = false;
    } else {
        return Fail(pReason, "unknown account type");
    }

    out.m_pLanguage = Language::ENGLISH;

    if (arguments[6] != "tidemark") {
        return Fail(pReason, "unknown game");
    }
    out.m_pModeGame = ModeGame::TIDEMARK;
    out.m_gameModeValue = 0;
    out.m_currentWorldFlags = 0;
    out.m_hostGiven = false;
    out.m_hostAddress = LaunchParameters::DEFAULT_HOST_ADDRESS;
    out.m_configAddressOverride.clear();
    out.m_gameAreaWidth = LaunchParameters::DEFAULT_GAME_AREA_WIDTH;
    out.m_gameAreaHeight = LaunchParameters::DEFAULT_GAME_AREA_HEIGHT;
    out.m_renderDebug = false;

    for (uint64_t i = 7; i < arguments.size(); ++i) {
        const vmk::string& argument = arguments[i];
        if (EqualsIgnoreCase(argument, "--gameaddress")) {
            if (!HasValue(arguments, i)) {
                return Fail(pReason, "--gameaddress without a host");
            }
            out.m_hostAddress = arguments[++i];
            out.m_hostGiven = true;
        } else if (EqualsIgnoreCase(argument, "--frame")) {
            if (!HasValue(arguments, i) ||
                !ParseFrame(arguments[i + 1], out.m_gameAreaWidth, out.m_gameAreaHeight)) {
                return Fail(pReason, "--frame without a valid x,y,w,h");
            }
            ++i;
        } else if (EqualsIgnoreCase(argument, "--configURI")) {
            if (!HasValue(arguments, i)) {
                return Fail(pReason, "--configURI without an address");
            }
            out.m_configAddressOverride = arguments[++i];
        } else if (EqualsIgnoreCase(argument, "--renderdebug")) {
            if (out.m_pModeWhere == ModeWhere::LIVE) {
                return Fail(pReason, "--renderdebug is refused in the live environment");
            }
            out.m_renderDebug = true;
        } else {
            if (argument.size() < LaunchArguments::URL_PREFIX.size() ||
                !StartsWith(argument, LaunchArguments::URL_PREFIX)) {
                return Fail(pReason, "unknown argument");
            }
            // Ignored in the live environment: the argument stays valid but
            // changes nothing.
            vmk::string address = ConfigAddressFromLaunchUrl(argument, out.m_pModeWhere);
            if (!address.empty()) {
                out.m_configAddressOverride = std::move(address);
            }
        }
    }

    vmk::SmallString<128> worldList;
    worldList.AppendFormat("https://%.*s/slr.ws?order=LPWM", static_cast<int>(LaunchParameters::GAME_WEB_HOST.size()),
                           LaunchParameters::GAME_WEB_HOST.data());
    out.m_worldListAddress = worldList.view();
    out.m_webPageExtra.clear();
    out.m_affiliate = 0;

    if (out.m_pModeWhere != ModeWhere::LIVE && out.m_pModeWhere != ModeWhere::LOCAL &&
        out.m_configAddressOverride.empty() && out.m_hostAddress == LaunchParameters::DEFAULT_HOST_ADDRESS) {
        return Fail(pReason, "a test environment needs --gameaddress or a configuration address");
    }
    return true;
}

void ParseLaunchParametersOrExit(const vmk::Array<vmk::string>& arguments, LaunchParameters& out)
{
    const char* reason = nullptr;
    if (!ParseLaunchParameters(arguments, out, &reason)) {
        // Said where the shell says its other start-up failures, so the user
        // learns which value to mend.
        std::fprintf(stderr, "quorl: start-up error: launch values rejected: %s\n",
                     reason != nullptr ? reason : "invalid value");
        std::exit(1);
    }
}

vmk::string FormatBuildInfoText(const BuildInfo& info)
{
    vmk::SmallString<512> server;
    server.AppendFormat("content mode: %s<br>engine mode: %s<br>account type: %s<br>where: %s<br>version: %s<br>"
                        "content dir: %s<br>branch: %s<br>commit hash: %s<br>node: %d",
                        BuildEnvironment::GetName(info.m_contentMode), BuildType::GetName(info.m_engineMode),
                        info.m_members ? "members" : "free", "", info.m_version.c_str(),
                        info.m_contentFolder.c_str(), info.m_branch.c_str(), info.m_commitHash.c_str(),
                        info.m_worldId);
    vmk::SmallString<256> client;
    client.AppendFormat("version: %d.%d<br>branch: %s<br>commit hash: %s<br>build type: %s", 204, 1, "unknown",
                        "unknown", "RELEASE");
    vmk::SmallString<1024> text;
    text.AppendFormat("Server:<br>%s<br>Client:<br>%s", server.c_str(), client.c_str());
    return vmk::string(text.view());
}

} // namespace zun::tidemark
