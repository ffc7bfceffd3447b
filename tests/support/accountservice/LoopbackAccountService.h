#pragma once
// The account service for tests: a loopback HTTPS server (a certificate
// from a certificate authority made for the run, which the client's HTTP
// settings are pointed at) that speaks what the mobile services library
// asks of it, written from the protocol with its own form parser, S256 and
// JSON:
//
//   GET  /shield/.well-known/openid-configuration   discovery
//   GET  /shield/oauth/authorize                    the authorization page:
//        checks the client, the registered redirect URI and an S256
//        challenge, then redirects to the redirect URI with a code and the
//        state (unless scripted otherwise)
//   POST /shield/oauth/token                        code (with the PKCE
//        verifier), refresh and one-time-token grants; HTTP Basic client
//        authentication; refusals are 400 {"error":"invalid_grant"}
//   POST /shield/oauth/revoke                       RFC 7009
//   GET  /public/v1/games/<game id>/play            the game token, for a
//        bearer access token the service issued
//   POST /gamecenter/v3/login                       game-identity login
//   POST /apple/v1/login/silent                     account-ID login and
//        account creation with a social challenge token
//   GET  /apple/v1/social/silentLinkAccount         the account-link page
//   GET  /mobile/create                             the account-creation page
//   GET  /redirect/<status>?to=<url>                a redirect anywhere (the
//        pages' forms end in one)
//
// Every endpoint can be scripted to answer something else instead (a
// status, a body, a stall); every request is recorded.

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/TemporaryDirectory.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace zun::testing_support {

class LoopbackAccountService {
public:
    enum class Endpoint {
        DISCOVERY,
        AUTHORIZE,
        TOKEN,
        REVOKE,
        GAME_TOKEN,
        GAME_CENTER_LOGIN,
        SILENT_LOGIN,
        LINK_PAGE,
        CREATE_PAGE,
    };

    // What an endpoint answers instead of its normal reply.
    struct Fault {
        int m_status = 500;
        std::string m_body;
        std::string m_contentType = "application/json";
        int m_delayMs = 0;
        int m_stallMs = 0;
    };

    // How the authorization page answers.
    struct AuthorizeScript {
        // Replaces the state sent back.
        std::optional<std::string> m_state;
        // Redirects here instead of the registered redirect URI.
        std::optional<std::string> m_redirectBase;
        // Redirects with this OAuth error instead of a code.
        std::optional<std::string> m_error;
        // Binds the code to another challenge than the request's, as if the
        // request had been tampered with on its way: no verifier the client
        // holds then fits.
        bool m_replaceChallenge = false;
    };

    // The reply of the account-ID login.
    struct SilentLoginScript {
        // "LINKED", "unlinked", ... or none (no status member).
        std::optional<std::string> m_status = std::string("LINKED");
        std::string m_accountId = "account-42";
    };

    LoopbackAccountService();
    ~LoopbackAccountService();
    LoopbackAccountService(const LoopbackAccountService&) = delete;
    LoopbackAccountService& operator=(const LoopbackAccountService&) = delete;

    // Starts the server and points the client's HTTP settings at the run's
    // certificate authority. False when that failed.
    bool Start();
    void Stop();
    // "https://127.0.0.1:<port>".
    std::string Issuer() const;
    LoopbackHttpServer& Server() { return *m_pServer; }

    // The registered client.
    void SetClient(std::string clientId, std::string clientSecret, std::string redirectUri);
    void SetGameId(std::string gameId);

    void SetFault(Endpoint endpoint, Fault fault);
    void ClearFault(Endpoint endpoint);
    void SetAuthorizeScript(AuthorizeScript script);
    void SetSilentLoginScript(SilentLoginScript script);
    // The discovery document's members as JSON texts, replacing the normal
    // ones ("issuer", "authorization_endpoint", "token_endpoint"); an empty
    // text leaves the member out.
    void SetDiscoveryMember(const std::string& name, const std::string& jsonText);
    void ClearDiscoveryMembers();
    // The "expires_in" member of grants as a JSON text; empty leaves it out.
    void SetExpiresIn(std::string jsonText);
    // Refresh grants give a new refresh token (and retire the old one), or
    // keep the old one and leave "refresh_token" out of the reply.
    void SetRotateRefreshTokens(bool rotate);
    // The game token's body, as bytes.
    void SetGameTokenBody(std::string body);

    // Tokens the service knows, as if issued earlier.
    std::string AddRefreshToken();
    std::string AddAccessToken();
    std::string AddOneTimeToken();
    bool IsRefreshTokenValid(const std::string& token) const;

    // What arrived at an endpoint, in order.
    std::vector<HttpTestRequest> Requests(Endpoint endpoint) const;
    size_t RequestCount(Endpoint endpoint) const;
    // Every token, code and secret the service issued or was given, for
    // checks that none of them shows in a log.
    std::vector<std::string> Secrets() const;
    const std::string& CaFile() const { return m_caFile; }

private:
    struct CodeGrant {
        std::string m_clientId;
        std::string m_redirectUri;
        std::string m_challenge;
    };

    HttpTestResponse Handle(Endpoint endpoint, const HttpTestRequest& request);
    HttpTestResponse Discovery();
    HttpTestResponse Authorize(const HttpTestRequest& request);
    HttpTestResponse Token(const HttpTestRequest& request);
    HttpTestResponse Revoke(const HttpTestRequest& request);
    HttpTestResponse GameToken(const HttpTestRequest& request);
    HttpTestResponse GameCenterLogin(const HttpTestRequest& request);
    HttpTestResponse SilentLogin(const HttpTestRequest& request);
    HttpTestResponse Page(const HttpTestRequest& request);
    HttpTestResponse Grant(bool withRefreshToken, const std::string& refreshToken);
    bool ClientAuthenticated(const HttpTestRequest& request) const;
    // With the lock held.
    std::string NewToken(const char* pPrefix);

    TemporaryDirectory m_directory;
    std::string m_caFile;
    std::unique_ptr<LoopbackHttpServer> m_pServer;

    mutable std::mutex m_mutex;
    std::string m_clientId = "quorl-mobile";
    std::string m_clientSecret = "loopback-client-secret";
    std::string m_redirectUri = "quorl-jav://oauth/callback";
    std::string m_gameId = "QuorlMobileGame0000001";
    std::map<Endpoint, Fault> m_faults;
    AuthorizeScript m_authorizeScript;
    SilentLoginScript m_silentLoginScript;
    std::map<std::string, std::string> m_discoveryMembers;
    std::string m_expiresIn = "3600";
    bool m_rotateRefreshTokens = true;
    std::string m_gameTokenBody = "game-token-5e1d0c";
    std::map<std::string, CodeGrant> m_codes;
    std::set<std::string> m_refreshTokens;
    std::set<std::string> m_accessTokens;
    std::set<std::string> m_oneTimeTokens;
    std::vector<std::string> m_secrets;
    std::map<Endpoint, std::vector<HttpTestRequest>> m_requests;
    uint64_t m_counter = 0;
};

} // namespace zun::testing_support
