#include "tests/support/accountservice/LoopbackAccountService.h"

#include "libs/hal/http/HTTPRequest.h"
#include "tests/support/TestCertificateAuthority.h"
#include "tests/support/accountservice/PeerCodecs.h"

#include <cstdio>
#include <random>

namespace zun::testing_support {

namespace {

constexpr const char* DISCOVERY_ROUTE = "/shield/.well-known/openid-configuration";
constexpr const char* AUTHORIZE_ROUTE = "/shield/oauth/authorize";
constexpr const char* TOKEN_ROUTE = "/shield/oauth/token";
constexpr const char* REVOKE_ROUTE = "/shield/oauth/revoke";
constexpr const char* GAME_TOKEN_ROUTE = "/public/v1/games/";
constexpr const char* GAME_CENTER_ROUTE = "/gamecenter/v3/login";
constexpr const char* SILENT_LOGIN_ROUTE = "/apple/v1/login/silent";
constexpr const char* LINK_PAGE_ROUTE = "/apple/v1/social/silentLinkAccount";
constexpr const char* CREATE_PAGE_ROUTE = "/mobile/create";

HttpTestResponse JsonReply(int status, const std::string& body)
{
    HttpTestResponse response;
    response.m_status = status;
    response.m_headers.emplace_back("Content-Type", "application/json");
    response.m_body = body;
    return response;
}

HttpTestResponse OAuthRefusal(const std::string& code)
{
    return JsonReply(400, PeerJsonObject({{"error", PeerJsonString(code)}}));
}

HttpTestResponse HtmlPage(const std::string& title)
{
    HttpTestResponse response;
    response.m_headers.emplace_back("Content-Type", "text/html");
    response.m_body = "<html><head><title>" + title + "</title></head><body></body></html>";
    return response;
}

std::string FormOf(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    std::string text;
    for (const auto& pair : pairs) {
        if (!text.empty()) {
            text += "&";
        }
        text += PercentEncode(pair.first) + "=" + PercentEncode(pair.second);
    }
    return text;
}

} // namespace

LoopbackAccountService::LoopbackAccountService()
{
    TestCertificateAuthority authority;
    m_caFile = m_directory / "ca.pem";
    const std::string certificate = m_directory / "server.pem";
    const std::string key = m_directory / "server-key.pem";
    if (authority.IsValid() && authority.WriteCertificate(m_caFile) &&
        authority.IssueServerCertificate("IP:127.0.0.1,DNS:localhost", certificate, key)) {
        m_pServer = std::make_unique<LoopbackHttpServer>(certificate, key);
    } else {
        m_pServer = std::make_unique<LoopbackHttpServer>();
    }
    m_pServer->AddStandardRoutes();
    const std::pair<const char*, Endpoint> routes[] = {
        {DISCOVERY_ROUTE, Endpoint::DISCOVERY},       {AUTHORIZE_ROUTE, Endpoint::AUTHORIZE},
        {TOKEN_ROUTE, Endpoint::TOKEN},               {REVOKE_ROUTE, Endpoint::REVOKE},
        {GAME_TOKEN_ROUTE, Endpoint::GAME_TOKEN},     {GAME_CENTER_ROUTE, Endpoint::GAME_CENTER_LOGIN},
        {SILENT_LOGIN_ROUTE, Endpoint::SILENT_LOGIN}, {LINK_PAGE_ROUTE, Endpoint::LINK_PAGE},
        {CREATE_PAGE_ROUTE, Endpoint::CREATE_PAGE},
    };
    for (const auto& route : routes) {
        const Endpoint endpoint = route.second;
        m_pServer->SetHandler(route.first,
                              [this, endpoint](const HttpTestRequest& request) { return Handle(endpoint, request); });
    }
    m_secrets.push_back(m_clientSecret);
}

LoopbackAccountService::~LoopbackAccountService()
{
    Stop();
    HTTPRequest::ApplySettings({});
}

bool LoopbackAccountService::Start()
{
    HTTPSettings settings = HTTPRequest::GetSettings();
    settings.m_caFile = m_caFile.c_str();
    HTTPRequest::ApplySettings(settings);
    return m_pServer->Start();
}

void LoopbackAccountService::Stop()
{
    m_pServer->Stop();
}

std::string LoopbackAccountService::Issuer() const
{
    return m_pServer->GetBaseUrl();
}

void LoopbackAccountService::SetClient(std::string clientId, std::string clientSecret, std::string redirectUri)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_clientId = std::move(clientId);
    m_clientSecret = std::move(clientSecret);
    m_redirectUri = std::move(redirectUri);
    m_secrets.push_back(m_clientSecret);
}

void LoopbackAccountService::SetGameId(std::string gameId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gameId = std::move(gameId);
}

void LoopbackAccountService::SetFault(Endpoint endpoint, Fault fault)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults[endpoint] = std::move(fault);
}

void LoopbackAccountService::ClearFault(Endpoint endpoint)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.erase(endpoint);
}

void LoopbackAccountService::SetAuthorizeScript(AuthorizeScript script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_authorizeScript = std::move(script);
}

void LoopbackAccountService::SetSilentLoginScript(SilentLoginScript script)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silentLoginScript = std::move(script);
}

void LoopbackAccountService::SetDiscoveryMember(const std::string& name, const std::string& jsonText)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_discoveryMembers[name] = jsonText;
}

void LoopbackAccountService::ClearDiscoveryMembers()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_discoveryMembers.clear();
}

void LoopbackAccountService::SetExpiresIn(std::string jsonText)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_expiresIn = std::move(jsonText);
}

void LoopbackAccountService::SetRotateRefreshTokens(bool rotate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_rotateRefreshTokens = rotate;
}

void LoopbackAccountService::SetGameTokenBody(std::string body)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_gameTokenBody = std::move(body);
}

std::string LoopbackAccountService::NewToken(const char* pPrefix)
{
    static std::mt19937_64 s_random{std::random_device{}()};
    char text[64];
    snprintf(text, sizeof text, "%s-%llu-%016llx", pPrefix, static_cast<unsigned long long>(++m_counter),
             static_cast<unsigned long long>(s_random()));
    m_secrets.emplace_back(text);
    return text;
}

std::string LoopbackAccountService::AddRefreshToken()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string token = NewToken("rt");
    m_refreshTokens.insert(token);
    return token;
}

std::string LoopbackAccountService::AddAccessToken()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string token = NewToken("at");
    m_accessTokens.insert(token);
    return token;
}

std::string LoopbackAccountService::AddOneTimeToken()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string token = NewToken("otl");
    m_oneTimeTokens.insert(token);
    return token;
}

bool LoopbackAccountService::IsRefreshTokenValid(const std::string& token) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_refreshTokens.count(token) != 0;
}

std::vector<HttpTestRequest> LoopbackAccountService::Requests(Endpoint endpoint) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_requests.find(endpoint);
    return found != m_requests.end() ? found->second : std::vector<HttpTestRequest>();
}

size_t LoopbackAccountService::RequestCount(Endpoint endpoint) const
{
    return Requests(endpoint).size();
}

std::vector<std::string> LoopbackAccountService::Secrets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_secrets;
}

HttpTestResponse LoopbackAccountService::Handle(Endpoint endpoint, const HttpTestRequest& request)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests[endpoint].push_back(request);
    const auto fault = m_faults.find(endpoint);
    if (fault != m_faults.end()) {
        HttpTestResponse response;
        response.m_status = fault->second.m_status;
        if (!fault->second.m_contentType.empty()) {
            response.m_headers.emplace_back("Content-Type", fault->second.m_contentType);
        }
        response.m_body = fault->second.m_body;
        response.m_delayMs = fault->second.m_delayMs;
        response.m_stallMs = fault->second.m_stallMs;
        return response;
    }
    switch (endpoint) {
    case Endpoint::DISCOVERY:
        return Discovery();
    case Endpoint::AUTHORIZE:
        return Authorize(request);
    case Endpoint::TOKEN:
        return Token(request);
    case Endpoint::REVOKE:
        return Revoke(request);
    case Endpoint::GAME_TOKEN:
        return GameToken(request);
    case Endpoint::GAME_CENTER_LOGIN:
        return GameCenterLogin(request);
    case Endpoint::SILENT_LOGIN:
        return SilentLogin(request);
    case Endpoint::LINK_PAGE:
    case Endpoint::CREATE_PAGE:
        return Page(request);
    }
    return JsonReply(500, "{}");
}

bool LoopbackAccountService::ClientAuthenticated(const HttpTestRequest& request) const
{
    const std::string header = request.Header("Authorization");
    if (header.rfind("Basic ", 0) != 0) {
        return false;
    }
    const auto decoded = PeerBase64Decode(header.substr(6));
    return decoded && *decoded == m_clientId + ":" + m_clientSecret;
}

HttpTestResponse LoopbackAccountService::Discovery()
{
    const std::string issuer = Issuer() + "/shield";
    std::map<std::string, std::string> members = {
        {"issuer", PeerJsonString(issuer)},
        {"authorization_endpoint", PeerJsonString(issuer + "/oauth/authorize")},
        {"token_endpoint", PeerJsonString(issuer + "/oauth/token")},
        {"revocation_endpoint", PeerJsonString(issuer + "/oauth/revoke")},
        {"response_types_supported", "[\"code\"]"},
        {"code_challenge_methods_supported", "[\"S256\"]"},
    };
    for (const auto& member : m_discoveryMembers) {
        if (member.second.empty()) {
            members.erase(member.first);
        } else {
            members[member.first] = member.second;
        }
    }
    return JsonReply(200, PeerJsonObject({members.begin(), members.end()}));
}

HttpTestResponse LoopbackAccountService::Authorize(const HttpTestRequest& request)
{
    // An unknown client or redirect URI gets a page, never a redirect
    // (RFC 6749 section 4.1.2.1).
    if (request.QueryValue("client_id") != m_clientId || request.QueryValue("redirect_uri") != m_redirectUri) {
        HttpTestResponse response = HtmlPage("unknown client");
        response.m_status = 400;
        return response;
    }
    const std::string state = m_authorizeScript.m_state.value_or(request.QueryValue("state"));
    const std::string base = m_authorizeScript.m_redirectBase.value_or(m_redirectUri);
    std::vector<std::pair<std::string, std::string>> reply;
    if (m_authorizeScript.m_error) {
        reply.emplace_back("error", *m_authorizeScript.m_error);
    } else if (request.QueryValue("response_type") != "code" ||
               request.QueryValue("code_challenge_method") != "S256" ||
               request.QueryValue("code_challenge").size() != 43) {
        reply.emplace_back("error", "invalid_request");
    } else {
        const std::string code = NewToken("code");
        const std::string challenge = m_authorizeScript.m_replaceChallenge
                                          ? PeerCodeChallenge("a verifier of someone else's request")
                                          : request.QueryValue("code_challenge");
        m_codes[code] = CodeGrant{m_clientId, m_redirectUri, challenge};
        reply.emplace_back("code", code);
    }
    reply.emplace_back("state", state);
    HttpTestResponse response;
    response.m_status = 302;
    response.m_headers.emplace_back("Location", base + (base.find('?') == std::string::npos ? "?" : "&") +
                                                    FormOf(reply));
    return response;
}

HttpTestResponse LoopbackAccountService::Grant(bool withRefreshToken, const std::string& refreshToken)
{
    const std::string access = NewToken("at");
    m_accessTokens.insert(access);
    std::vector<std::pair<std::string, std::string>> members = {{"access_token", PeerJsonString(access)},
                                                                {"token_type", PeerJsonString("Bearer")}};
    if (withRefreshToken) {
        m_refreshTokens.insert(refreshToken);
        members.emplace_back("refresh_token", PeerJsonString(refreshToken));
    }
    if (!m_expiresIn.empty()) {
        members.emplace_back("expires_in", m_expiresIn);
    }
    return JsonReply(200, PeerJsonObject(members));
}

HttpTestResponse LoopbackAccountService::Token(const HttpTestRequest& request)
{
    if (request.m_method != "POST") {
        return OAuthRefusal("invalid_request");
    }
    if (!ClientAuthenticated(request)) {
        return JsonReply(401, PeerJsonObject({{"error", PeerJsonString("invalid_client")}}));
    }
    const auto form = PeerParseForm(request.m_body);
    if (!form) {
        return OAuthRefusal("invalid_request");
    }
    const std::string grantType = PeerFormValue(*form, "grant_type");
    if (grantType == "authorization_code") {
        const auto code = m_codes.find(PeerFormValue(*form, "code"));
        if (code == m_codes.end()) {
            return OAuthRefusal("invalid_grant");
        }
        const CodeGrant grant = code->second;
        // A code is good once.
        m_codes.erase(code);
        if (PeerFormValue(*form, "redirect_uri") != grant.m_redirectUri ||
            PeerCodeChallenge(PeerFormValue(*form, "code_verifier")) != grant.m_challenge) {
            return OAuthRefusal("invalid_grant");
        }
        return Grant(true, NewToken("rt"));
    }
    if (grantType == "refresh_token") {
        const std::string presented = PeerFormValue(*form, "refresh_token");
        if (m_refreshTokens.count(presented) == 0) {
            return OAuthRefusal("invalid_grant");
        }
        if (m_rotateRefreshTokens) {
            m_refreshTokens.erase(presented);
            return Grant(true, NewToken("rt"));
        }
        return Grant(false, presented);
    }
    // The one-time-token grant: any other grant type carrying a token.
    const std::string oneTimeToken = PeerFormValue(*form, "token");
    if (grantType.empty() || m_oneTimeTokens.count(oneTimeToken) == 0) {
        return OAuthRefusal("invalid_grant");
    }
    m_oneTimeTokens.erase(oneTimeToken);
    return Grant(true, NewToken("rt"));
}

HttpTestResponse LoopbackAccountService::Revoke(const HttpTestRequest& request)
{
    if (!ClientAuthenticated(request)) {
        return JsonReply(401, PeerJsonObject({{"error", PeerJsonString("invalid_client")}}));
    }
    const auto form = PeerParseForm(request.m_body);
    if (!form) {
        return OAuthRefusal("invalid_request");
    }
    // RFC 7009: an unknown token is answered with 200 as well.
    m_refreshTokens.erase(PeerFormValue(*form, "token"));
    HttpTestResponse response;
    response.m_status = 200;
    return response;
}

HttpTestResponse LoopbackAccountService::GameToken(const HttpTestRequest& request)
{
    const std::string expected = std::string(GAME_TOKEN_ROUTE) + m_gameId + "/play";
    const std::string header = request.Header("Authorization");
    if (request.m_path != expected || header.rfind("Bearer ", 0) != 0 || m_accessTokens.count(header.substr(7)) == 0) {
        HttpTestResponse response;
        response.m_status = 401;
        return response;
    }
    HttpTestResponse response;
    response.m_headers.emplace_back("Content-Type", "text/plain");
    response.m_body = m_gameTokenBody;
    return response;
}

HttpTestResponse LoopbackAccountService::GameCenterLogin(const HttpTestRequest& request)
{
    const auto body = PeerParseFlatJson(request.m_body);
    const char* required[] = {"publicKeyUrl", "timestamp", "signature", "salt", "playerId", "bundleId"};
    if (!body) {
        return JsonReply(400, "{}");
    }
    for (const char* pName : required) {
        const auto found = body->find(pName);
        if (found == body->end() || !found->second.m_isString) {
            return JsonReply(400, "{}");
        }
    }
    const std::string token = NewToken("otl");
    m_oneTimeTokens.insert(token);
    return JsonReply(200, PeerJsonObject({{"token", PeerJsonString(token)},
                                          {"accountId", PeerJsonString("account-7")}}));
}

HttpTestResponse LoopbackAccountService::SilentLogin(const HttpTestRequest& request)
{
    const auto body = PeerParseFlatJson(request.m_body);
    if (!body || body->count("bundleId") == 0 || body->count("socialHint") == 0) {
        return JsonReply(400, "{}");
    }
    std::vector<std::pair<std::string, std::string>> members;
    if (body->count("socialChallengeToken") != 0) {
        // Creating an account for a social challenge token.
        const std::string token = NewToken("otl");
        m_oneTimeTokens.insert(token);
        members = {{"oneTimeLoginToken", PeerJsonString(token)},
                   {"accountId", PeerJsonString(m_silentLoginScript.m_accountId)}};
        return JsonReply(200, PeerJsonObject(members));
    }
    if (body->count("serverAuthCode") == 0 || body->count("identityToken") == 0) {
        return JsonReply(400, "{}");
    }
    const std::optional<std::string>& status = m_silentLoginScript.m_status;
    if (status && (*status == "UNLINKED" || *status == "unlinked" || *status == "Unlinked")) {
        members = {{"status", PeerJsonString(*status)}, {"socialChallengeToken", PeerJsonString(NewToken("sct"))}};
    } else {
        const std::string token = NewToken("otl");
        m_oneTimeTokens.insert(token);
        members = {{"oneTimeLoginToken", PeerJsonString(token)},
                   {"accountId", PeerJsonString(m_silentLoginScript.m_accountId)}};
        if (status) {
            members.emplace_back("status", PeerJsonString(*status));
        }
    }
    return JsonReply(200, PeerJsonObject(members));
}

HttpTestResponse LoopbackAccountService::Page(const HttpTestRequest& request)
{
    return HtmlPage(request.m_path);
}

} // namespace zun::testing_support
