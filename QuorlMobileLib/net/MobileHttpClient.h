#pragma once
// The library's HTTP client: one request per call, run on a thread-pool
// worker with the engine's requests (TLS peers and host names verified,
// redirects not followed, a whole-request time limit and a stall limit),
// and its result handed to the main queue, where every caller of the
// library lives. Only https addresses are asked; any other fails at once.
//
// A call fails when it cannot connect, times out, gets a status outside
// 200-299, a reply larger than the limit, or (when JSON is expected) a
// reply that does not parse. JSON replies are parsed with any content type
// or only with the usual JSON types ("application/json", "text/json",
// "text/javascript"), as the request says; an empty JSON reply is a
// success without a document. The reply's bytes stay available on
// failure (a token service explains its refusals in the body).
//
// Errors are of the domain ERROR_DOMAIN with the codes below, the status
// under "status"; they never carry a request's headers or body.

#include "libs/vmk/Containers.h"
#include "platform/foundation/error/PlatformError.h"

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace zun {

enum class MobileHttpReply {
    // A JSON document (or nothing) whatever the content type.
    JSON_ANY_TYPE,
    // A JSON document (or nothing) with one of the usual JSON types.
    JSON,
    // The bytes as they came.
    DATA,
};

struct MobileHttpRequest {
    MobileHttpRequest() = default;
    MobileHttpRequest(MobileHttpRequest&& other) = default;
    MobileHttpRequest& operator=(MobileHttpRequest&& other) = default;
    // Headers and bodies may hold credentials and tokens.
    ~MobileHttpRequest();

    // A body makes a POST, none a GET.
    vmk::string m_url;
    vmk::vector<std::pair<vmk::string, vmk::string>> m_headers;
    vmk::string m_body;
    MobileHttpReply m_reply = MobileHttpReply::JSON;
};

struct MobileHttpResult {
    MobileHttpResult() = default;
    MobileHttpResult(MobileHttpResult&& other) = default;
    MobileHttpResult& operator=(MobileHttpResult&& other) = default;
    ~MobileHttpResult();

    // 0 when no response came.
    long m_status = 0;
    vmk::vector<uint8_t> m_body;
    // The parsed document of a JSON reply; null when there was none.
    Json::Value m_json;
    std::optional<platform::PlatformError> m_error;
};

class MobileHttpClient {
public:
    static constexpr std::string_view ERROR_DOMAIN = "MobileHttpClient";
    static constexpr int64_t ERROR_BAD_URL = -1000;
    static constexpr int64_t ERROR_TIMED_OUT = -1001;
    static constexpr int64_t ERROR_CANNOT_CONNECT = -1004;
    static constexpr int64_t ERROR_BAD_SERVER_RESPONSE = -1011;
    static constexpr int64_t ERROR_UNACCEPTABLE_CONTENT_TYPE = -1016;
    static constexpr int64_t ERROR_INSECURE_URL = -1022;
    static constexpr int64_t ERROR_TOO_LARGE = -1103;
    static constexpr int64_t ERROR_CANNOT_PARSE = 3840;
    static constexpr std::string_view STATUS_KEY = "status";

    struct Settings {
        uint32_t m_timeLimitSeconds = 30;
        // No byte for this long ends the request.
        uint32_t m_stallLimitSeconds = 15;
        uint64_t m_maxResponseBytes = 1u << 20;
    };
    static void ApplySettings(const Settings& settings);
    static Settings GetSettings();

    using Completion = std::function<void(MobileHttpResult& result)>;
    // Any thread; the completion runs once, on the main queue.
    static void Send(MobileHttpRequest request, Completion completion);
    // A POST of `body` as JSON whose reply must be JSON of the usual types.
    static MobileHttpRequest JsonPost(std::string_view url, const Json::Value& body);
    // A POST of an encoded form from a client that authenticates with HTTP
    // Basic (RFC 6749 section 2.3.1), whose reply is JSON of any type.
    static MobileHttpRequest ClientFormPost(std::string_view url, std::string_view clientID,
                                            std::string_view clientSecret, vmk::string formBody);
    // "Basic " and the base64 of "client id:client secret".
    static vmk::string BasicAuthorization(std::string_view clientID, std::string_view clientSecret);

    // The result of a finished transfer (the worker's half of Send).
    static MobileHttpResult Finish(MobileHttpReply reply, long status, int32_t transferResult, bool timedOut,
                                   vmk::vector<uint8_t> body, std::string_view contentType, bool bodyTooLarge);
};

} // namespace zun
