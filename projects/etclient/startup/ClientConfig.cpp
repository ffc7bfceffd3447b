// Client state 0: the configuration document is fetched, its parameters are
// read into the client and the configuration is applied (content-server
// ports, archive loader, resource provider).
//
// Where the document comes from decides where the client connects and
// where the password goes, so the live environment fetches it over HTTPS
// only (plain HTTP only to a loopback host), redirects included: every hop
// after the first address must be https. An HTTP fallback exists only
// outside live. A document whose codebase names no host counts as a failed
// fetch. Numbers from the document are range-checked: one out of range
// leaves its value as it was. Once the step has ended, the loader and its
// sections go: the client keeps the parameters and the codebase.

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/javapal/ConfigDocumentLog.h"
#include "libs/tidemark/quorl3/xr4/Xr4RemoteLoader.h"
#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/entities/PlayerRecolourTables.h"
#include "projects/etclient/entities/ReceivePlayerPositions.h"
#include "projects/etclient/startup/TidemarkXr4ResourceProvider.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace zun {

namespace {

constexpr std::string_view LOOPBACK_HOST = "127.0.0.1";
constexpr int32_t MAX_PORT = 65535;
// The largest world id whose document and content ports all fit.
constexpr int32_t MAX_WORLD_ID = MAX_PORT - Client::CONFIG_HTTPS_PORT_OFFSET;
constexpr int32_t MAX_PLAIN_ENVIRONMENT = 5;
// Of a value in a warning, at most this many characters.
constexpr int MAX_QUOTED = 40;

bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z') {
            x = static_cast<char>(x - 'A' + 'a');
        }
        if (y >= 'A' && y <= 'Z') {
            y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) {
            return false;
        }
    }
    return true;
}

// The leading decimal number of `text` ("12abc" is 12, text without digits
// is 0), if it lies within [minimum, maximum].
bool ParseRanged(const vmk::string& text, int64_t minimum, int64_t maximum, int32_t& value)
{
    errno = 0;
    char* pEnd = nullptr;
    long long parsed = strtoll(text.c_str(), &pEnd, 10);
    if (pEnd == text.c_str()) {
        parsed = 0;
    }
    if (errno == ERANGE || parsed < minimum || parsed > maximum) {
        return false;
    }
    value = static_cast<int32_t>(parsed);
    return true;
}

// "localhost", "[::1]" or a dotted IPv4 literal in 127.0.0.0/8.
bool IsLoopbackHost(std::string_view host)
{
    if (host == "localhost" || host == "[::1]") {
        return true;
    }
    if (host.substr(0, 4) != "127.") {
        return false;
    }
    int32_t parts = 1;
    int32_t digits = 0;
    for (const char c : host) {
        if (c == '.') {
            if (digits == 0) {
                return false;
            }
            ++parts;
            digits = 0;
        } else if (c >= '0' && c <= '9' && digits < 3) {
            ++digits;
        } else {
            return false;
        }
    }
    return parts == 4 && digits > 0;
}

} // namespace

vmk::string Client::BuildConfigUrl(std::string_view scheme, std::string_view host, int64_t port)
{
    if (port <= 0 || port > MAX_PORT || host.empty()) {
        return {};
    }
    char buffer[512];
    const int length = snprintf(buffer, sizeof(buffer), "%.*s://%.*s:%i/jav_config.ws", static_cast<int>(scheme.size()),
                                scheme.data(), static_cast<int>(host.size()), host.data(), static_cast<int>(port));
    if (length < 0 || static_cast<size_t>(length) >= sizeof(buffer)) {
        return {};
    }
    return vmk::string(buffer, static_cast<size_t>(length));
}

bool Client::IsConfigUrlAllowed(std::string_view url, bool live)
{
    constexpr std::string_view HTTPS = "https://";
    constexpr std::string_view HTTP = "http://";
    if (url.size() > HTTPS.size() && EqualsIgnoreCaseAscii(url.substr(0, HTTPS.size()), HTTPS)) {
        return true;
    }
    if (url.size() <= HTTP.size() || !EqualsIgnoreCaseAscii(url.substr(0, HTTP.size()), HTTP)) {
        return false;
    }
    if (!live) {
        return true;
    }
    std::string_view host = url.substr(HTTP.size());
    host = host.substr(0, host.find_first_of("/?#"));
    if (host.find('@') != std::string_view::npos) {
        return false;
    }
    if (host.substr(0, 1) != "[") {
        host = host.substr(0, host.find(':'));
    } else {
        host = host.substr(0, host.find(']') + 1);
    }
    return IsLoopbackHost(host);
}

bool Client::StartConfigRequest(std::string_view url)
{
    const bool live = m_config.GetEnvironment() == ENVIRONMENT_LIVE;
    m_configRequestStarted = !url.empty() && IsConfigUrlAllowed(url, live);
    if (m_configRequestStarted) {
        StartConfigLoad(url, live);
    } else {
        tidemark::ConfigDocumentLogWarning("The configuration address %.*s is not allowed here; it is not fetched.",
                                           MAX_QUOTED, vmk::string(url).c_str());
    }
    return m_configRequestStarted;
}

void Client::UpdateConfig()
{
    const bool live = m_config.GetEnvironment() == ENVIRONMENT_LIVE;
    const bool overridden = !m_config.GetConfigUrlOverride().empty();
    const bool loopback = m_config.GetHostAddress() == LOOPBACK_HOST;
    if (m_fetchStage == FETCH_NOT_STARTED) {
        m_fetchStage = FETCH_FIRST;
        if (live || overridden) {
            StartConfigRequest(overridden ? std::string_view(m_config.GetConfigUrlOverride()) : BUILTIN_CONFIG_URL);
        } else if (!loopback) {
            StartConfigRequest(BuildConfigUrl("https", m_config.GetHostAddress(),
                                              int64_t(m_config.GetWorldId()) + CONFIG_HTTPS_PORT_OFFSET));
        } else {
            m_configRequestStarted = false;
            if (m_config.GetEnvironment() == ENVIRONMENT_LOCAL) {
                // The local environment has no document: launch and
                // built-in values apply.
                ApplyWithoutDocument();
                return;
            }
        }
    }
    if (m_fetchStage == FETCH_FIRST) {
        const int32_t status = m_configRequestStarted ? UpdateConfigLoad() : CONFIG_FAILED;
        if (status == CONFIG_FETCHING || status == CONFIG_NOT_STARTED) {
            return;
        }
        if (status == CONFIG_LOADED && !GetCodebaseHost().empty()) {
            OnConfigFetched();
            return;
        }
        if (live || overridden) {
            tidemark::ConfigDocumentLogWarning(
                "The game configuration could not be loaded from %.*s.", MAX_QUOTED,
                overridden ? m_config.GetConfigUrlOverride().c_str() : BUILTIN_CONFIG_URL.data());
            m_state = CLIENT_STATE_ERROR;
            ReleaseConfigLoader();
            return;
        }
        if (loopback) {
            return;
        }
        m_fetchStage = FETCH_FALLBACK;
        StartConfigRequest(
            BuildConfigUrl("http", m_config.GetHostAddress(), int64_t(m_config.GetWorldId()) + CONFIG_HTTP_PORT_OFFSET));
    }
    if (m_fetchStage == FETCH_FALLBACK) {
        const int32_t status = m_configRequestStarted ? UpdateConfigLoad() : CONFIG_FAILED;
        if (status == CONFIG_FETCHING || status == CONFIG_NOT_STARTED) {
            return;
        }
        if (status == CONFIG_LOADED && !GetCodebaseHost().empty()) {
            OnConfigFetched();
        } else {
            ApplyWithoutDocument();
        }
    }
}

void Client::OnConfigFetched()
{
    ReadConfigParams();
    ApplyWithoutDocument();
}

void Client::ApplyWithoutDocument()
{
    ReleaseConfigLoader();
    if (ApplyConfig()) {
        m_state = CLIENT_STATE_LOADING;
    } else {
        tidemark::ConfigDocumentLogWarning("The content archives could not be opened; the client stops here.");
        m_state = CLIENT_STATE_ERROR;
    }
}

void Client::ReadConfigParams()
{
    const auto text = [this](int32_t number, void (ClientConfiguration::*set)(std::string_view)) {
        char name[16];
        snprintf(name, sizeof(name), "%i", number);
        const vmk::string& param = GetParam(name);
        if (!param.empty()) {
            (m_config.*set)(param);
        }
    };
    // False for a missing or empty parameter, and for one out of range
    // (with a warning).
    const auto integer = [this](int32_t number, int64_t minimum, int64_t maximum, int32_t& value) {
        char name[16];
        snprintf(name, sizeof(name), "%i", number);
        const vmk::string& param = GetParam(name);
        if (param.empty()) {
            return false;
        }
        if (!ParseRanged(param, minimum, maximum, value)) {
            tidemark::ConfigDocumentLogWarning(
                "Parameter %i of the configuration document (%.*s) is out of range; it is ignored.", number,
                MAX_QUOTED, param.c_str());
            return false;
        }
        return true;
    };

    for (int32_t number = 1; number <= 27; ++number) {
        int32_t value = 0;
        switch (number) {
        case 2:
            text(number, &ClientConfiguration::SetSignInService2);
            break;
        case 3: {
            const vmk::string& param = GetParam("3");
            if (!param.empty()) {
                m_config.SetMembers(EqualsIgnoreCaseAscii(param, "true"));
            }
            break;
        }
        case 5:
            if (integer(number, INT32_MIN, INT32_MAX, value)) {
                m_config.SetWorldFlags(value);
            }
            break;
        case 6:
            if (integer(number, INT32_MIN, INT32_MAX, value)) {
                m_config.SetLanguage(Language::FromId(value));
            }
            break;
        case 7:
            if (integer(number, INT32_MIN, INT32_MAX, value)) {
                m_config.SetContentMode(value);
            }
            break;
        case 9:
            text(number, &ClientConfiguration::SetWebPageExtra);
            break;
        case 10:
            if (integer(number, 0, ModeGame::ENUM_SIZE - 1, value)) {
                m_config.SetModeGame(ModeGame::FromId(value));
                m_config.SetGameModeValue(m_config.GetModeGame() == ModeGame::TIDEMARK ? 0 : -1);
            }
            break;
        case 12:
            if (integer(number, 0, MAX_WORLD_ID, value)) {
                m_config.SetWorldId(value);
            }
            break;
        case 14:
            if (integer(number, INT32_MIN, INT32_MAX, value)) {
                m_config.SetAffiliate(value);
            }
            break;
        case 15:
            if (integer(number, 0, MAX_PLAIN_ENVIRONMENT, value)) {
                m_config.SetEnvironment(value);
            }
            break;
        case 17:
            text(number, &ClientConfiguration::SetWorldListUrl);
            break;
        case 21:
            if (integer(number, INT32_MIN, INT32_MAX, value)) {
                m_config.SetTermsVersion(value);
            }
            break;
        case 22:
            if (integer(number, INT32_MIN, INT32_MAX, value)) {
                m_config.SetRegionRebuild(value != 0);
            }
            break;
        case 23:
            text(number, &ClientConfiguration::SetBranch);
            break;
        case 24:
            text(number, &ClientConfiguration::SetCommitHash);
            break;
        case 25:
            text(number, &ClientConfiguration::SetVersion);
            break;
        case 26:
            if (integer(number, INT32_MIN, INT32_MAX, value)) {
                m_config.SetEngineMode(value);
            }
            break;
        case 27:
            text(number, &ClientConfiguration::SetContentFolder);
            break;
        default:
            break;
        }
    }
    m_config.SetSignInService1(GetParam("11"));
    if (!m_config.IsHostGiven()) {
        m_config.SetHostAddress(GetCodebaseHost());
    }
}

bool Client::ApplyConfig()
{
    m_configApplied = true;
    m_loading.SetStep(0);
    if (m_config.GetEnvironment() == ENVIRONMENT_LIVE) {
        m_config.SetContentPort1(LIVE_CONTENT_PORT_1);
        m_config.SetContentPort2(LIVE_CONTENT_PORT_2);
    } else {
        // A launch world id may be any number: a port past the last one is
        // left invalid (0) rather than wrapped.
        const auto port = [this](int32_t offset) {
            const int64_t value = int64_t(m_config.GetWorldId()) + offset;
            return value > 0 && value <= MAX_PORT ? static_cast<int32_t>(value) : 0;
        };
        m_config.SetContentPort1(port(CONTENT_PORT_OFFSET_1));
        m_config.SetContentPort2(port(CONTENT_PORT_OFFSET_2));
    }
    // The game server listens on the world's first port; a world chosen
    // from the list later sets it again.
    m_session.SetGameServerPort(m_config.GetContentPort1());
    // The appearance decoder bounds each colour by its palette's size.
    PlayerRecolourTables::Install();
    PlayerAppearance::DecodeContext appearance = m_pPlayerPositions->GetAppearanceContext();
    appearance.m_colourCounts = PlayerRecolourTables::GetColourCounts();
    m_pPlayerPositions->SetAppearanceContext(appearance);
    // Without archives there is nothing to load: the client stops in the
    // error state rather than ending the process under the other threads.
    if (!StartArchiveLoader()) {
        return false;
    }

    tidemark::PlatformServices& services = *tidemark::GetPlatformServices();
    // Nothing is made unless the document named both sign-in services.
    services.CreateAuthLibWrapper(m_config.GetSignInService1(), m_config.GetSignInService2(),
                                  BuildWebUrl("secure", true));
    tidemark::AuthLibWrapper* pWrapper = services.GetAuthLibWrapper();
    m_session.SetLoginManager(vmk::make_unique<tidemark::AccountLogin>(pWrapper));
    if (pWrapper != nullptr && IsTermsAccepted()) {
        pWrapper->RegisterForAnalytics();
        pWrapper->RequestAttributionConsent();
        pWrapper->RegisterForNotifications();
    }
    ApplyUIQuality();

    // Names from now on are normalised in the game mode's way; the lists
    // start empty with it (the new ones are in place before the old go).
    m_chat.SetNameMode(m_config.GetGameModeValue());

    for (CameraShake& shake : m_camera.GetShakes()) {
        shake = CameraShake();
    }
    return true;
}

void Client::ApplyUIQuality()
{
    if (m_pToolkit != nullptr) {
        m_pToolkit->SetUIQuality(m_services.m_pDeviceOptions->GetValue("UIQuality", DEFAULT_UI_QUALITY));
    }
}

bool Client::IsTermsAccepted() const
{
    return m_services.m_pDeviceOptions->GetValue("TermsAndPrivacy", TERMS_NOT_ACCEPTED) >= m_config.GetTermsVersion();
}

void Client::AcceptTermsAndPrivacy()
{
    if (IsTermsAccepted()) {
        return;
    }
    // The store records the change and saves it with its next update.
    m_services.m_pDeviceOptions->SetValue("TermsAndPrivacy", m_config.GetTermsVersion());
    if (tidemark::AuthLibWrapper* pWrapper = tidemark::GetPlatformServices()->GetAuthLibWrapper()) {
        pWrapper->RegisterForAnalytics();
        pWrapper->RequestAttributionConsent();
        pWrapper->RegisterForNotifications();
    }
}

bool Client::CompareWorldsForSort(bool putCurrentFirst, int32_t worldIdA, int32_t worldIdB) const
{
    // Two entries of the current world (the list comes from the server)
    // are equal: a less-than that held both ways would send the sort out
    // of its range.
    if (putCurrentFirst && worldIdA != worldIdB) {
        if (worldIdA == m_config.GetWorldId()) {
            return true;
        }
        if (worldIdB == m_config.GetWorldId()) {
            return false;
        }
    }
    return worldIdA < worldIdB;
}

bool Client::StartArchiveLoader()
{
    const auto validPort = [](int32_t port) { return port > 0 && port <= MAX_PORT; };
    const vmk::string& host = m_config.GetHostAddress();
    if (host.empty() || !validPort(m_config.GetContentPort1()) || !validPort(m_config.GetContentPort2())) {
        tidemark::ConfigDocumentLogWarning("The content server address is not usable; the archives are not loaded.");
        return false;
    }
    const vmk::string first = host + ":" + vmk::string(std::to_string(m_config.GetContentPort1()).c_str());
    const vmk::string second = host + ":" + vmk::string(std::to_string(m_config.GetContentPort2()).c_str());
    const char* const hosts[] = {first.c_str(), second.c_str(), nullptr};

    tidemark::Xr4RemoteLoader::Settings settings;
    settings.m_net.m_pause = m_loading.GetContentServerPause();
    auto pLoader = vmk::make_unique<tidemark::Xr4RemoteLoader>(settings);
    if (pLoader->Start(m_dataFolder.Join("data"), hosts) != 0) {
        pLoader->Stop();
        return false;
    }
    // The provider reads from the loader: the old provider goes first.
    m_pResourceProvider = nullptr;
    if (m_pArchiveLoader != nullptr) {
        m_pArchiveLoader->Stop();
    }
    m_pArchiveLoader = std::move(pLoader);
    m_pResourceProvider = vmk::make_unique<TidemarkXr4ResourceProvider>(nullptr, m_pArchiveLoader.get());
    return true;
}

vmk::string Client::BuildWebUrl(std::string_view subdomain, bool secure) const
{
    const char* suffix = "";
    switch (m_config.GetEnvironment()) {
    case 1:
        suffix = "-wtrc";
        break;
    case 2:
        suffix = "-wtqa";
        break;
    case 3:
        suffix = "-wtwip";
        break;
    case 5:
        suffix = "-wti";
        break;
    default:
        break;
    }
    const std::string_view label =
        m_config.GetEnvironment() == ENVIRONMENT_LOCAL ? std::string_view("local") : subdomain;
    const Language* pLanguage = m_config.GetLanguage() != nullptr ? m_config.GetLanguage() : Language::ENGLISH;
    vmk::string extra;
    if (!m_config.GetWebPageExtra().empty()) {
        extra = "/p=" + m_config.GetWebPageExtra();
    }
    char buffer[1024];
    const int length = snprintf(buffer, sizeof(buffer), "%s%.*s%s.%.*s/l=%s/a=%i%s/", secure ? "https://" : "http://",
                                static_cast<int>(label.size()), label.data(), suffix,
                                static_cast<int>(WEB_DOMAIN.size()), WEB_DOMAIN.data(), pLanguage->code,
                                m_config.GetAffiliate(), extra.c_str());
    if (length < 0) {
        return {};
    }
    return vmk::string(buffer, std::min(static_cast<size_t>(length), sizeof(buffer) - 1));
}

} // namespace zun
