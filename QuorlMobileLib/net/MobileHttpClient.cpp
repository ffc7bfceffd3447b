#include "QuorlMobileLib/net/MobileHttpClient.h"

#include "QuorlMobileLib/core/MobileJson.h"
#include "QuorlMobileLib/core/SecretText.h"
#include "libs/codec/Base64.h"
#include "libs/hal/http/HTTPRequest.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/StringRoutines.h"
#include "platform/dispatch/queue/MainQueue.h"
#include "platform/foundation/url/URLComponents.h"

#include <memory>
#include <mutex>

namespace zun {

namespace {

std::mutex g_httpSettingsMutex;
MobileHttpClient::Settings g_httpSettings;

// The transfer result curl gives for a body past the size cap.
constexpr int32_t TRANSFER_WRITE_ERROR = 23;
constexpr int32_t TRANSFER_FILE_SIZE_EXCEEDED = 63;

platform::PlatformError HttpError(int64_t code, const char* pDescription, long status)
{
    platform::PlatformError error(MobileHttpClient::ERROR_DOMAIN, code);
    error.SetUserInfo(platform::PlatformError::LOCALIZED_DESCRIPTION_KEY, pDescription);
    if (status != 0) {
        error.SetUserInfo(MobileHttpClient::STATUS_KEY, std::to_string(status).c_str());
    }
    return error;
}

bool IsJsonContentType(std::string_view contentType)
{
    const size_t semicolon = contentType.find(';');
    std::string_view type = contentType.substr(0, semicolon);
    while (!type.empty() && type.back() == ' ') {
        type.remove_suffix(1);
    }
    return EqualsIgnoreCase(type, "application/json") || EqualsIgnoreCase(type, "text/json") ||
           EqualsIgnoreCase(type, "text/javascript");
}

bool IsBlank(const vmk::vector<uint8_t>& body)
{
    for (const uint8_t byte : body) {
        if (byte != ' ' && byte != '\t' && byte != '\r' && byte != '\n') {
            return false;
        }
    }
    return true;
}

} // namespace

MobileHttpRequest::~MobileHttpRequest()
{
    for (auto& header : m_headers) {
        SecretText::Wipe(header.second);
    }
    SecretText::Wipe(m_body);
}

MobileHttpResult::~MobileHttpResult()
{
    volatile uint8_t* pBytes = m_body.data();
    for (size_t i = 0; i < m_body.size(); ++i) {
        pBytes[i] = 0;
    }
}

void MobileHttpClient::ApplySettings(const Settings& settings)
{
    std::lock_guard<std::mutex> lock(g_httpSettingsMutex);
    g_httpSettings = settings;
}

MobileHttpClient::Settings MobileHttpClient::GetSettings()
{
    std::lock_guard<std::mutex> lock(g_httpSettingsMutex);
    return g_httpSettings;
}

MobileHttpResult MobileHttpClient::Finish(MobileHttpReply reply, long status, int32_t transferResult, bool timedOut,
                                          vmk::vector<uint8_t> body, std::string_view contentType, bool bodyTooLarge)
{
    MobileHttpResult result;
    result.m_status = status;
    result.m_body = std::move(body);
    if (bodyTooLarge || transferResult == TRANSFER_FILE_SIZE_EXCEEDED || transferResult == TRANSFER_WRITE_ERROR) {
        result.m_error = HttpError(ERROR_TOO_LARGE, "The reply is larger than allowed.", 0);
        return result;
    }
    if (timedOut) {
        result.m_error = HttpError(ERROR_TIMED_OUT, "The request timed out.", 0);
        return result;
    }
    if (transferResult != 0 || status == 0) {
        result.m_error = HttpError(ERROR_CANNOT_CONNECT, "Could not connect to the server.", 0);
        return result;
    }
    if (status < 200 || status > 299) {
        char text[64];
        snprintf(text, sizeof text, "Request failed: status %ld", status);
        result.m_error = HttpError(ERROR_BAD_SERVER_RESPONSE, text, status);
        return result;
    }
    if (reply == MobileHttpReply::DATA) {
        return result;
    }
    if (reply == MobileHttpReply::JSON && !IsJsonContentType(contentType)) {
        result.m_error = HttpError(ERROR_UNACCEPTABLE_CONTENT_TYPE, "Request failed: unacceptable content type",
                                   status);
        return result;
    }
    if (IsBlank(result.m_body)) {
        return result;
    }
    if (!MobileJson::Parse(result.m_body.data(), result.m_body.size(), result.m_json)) {
        result.m_error = HttpError(ERROR_CANNOT_PARSE, "The reply is not a JSON document.", status);
    }
    return result;
}

MobileHttpRequest MobileHttpClient::JsonPost(std::string_view url, const Json::Value& body)
{
    MobileHttpRequest request;
    request.m_url = url;
    request.m_headers.emplace_back("Content-Type", "application/json");
    request.m_headers.emplace_back("Accept", "application/json");
    request.m_body = MobileJson::WriteCompact(body);
    request.m_reply = MobileHttpReply::JSON;
    return request;
}

vmk::string MobileHttpClient::BasicAuthorization(std::string_view clientID, std::string_view clientSecret)
{
    vmk::string credentials;
    credentials.reserve(clientID.size() + 1 + clientSecret.size());
    credentials.append(clientID).append(":").append(clientSecret);
    vmk::string header = "Basic ";
    Base64::Instance().Encode(header, credentials.data(), credentials.size());
    SecretText::Wipe(credentials);
    return header;
}

MobileHttpRequest MobileHttpClient::ClientFormPost(std::string_view url, std::string_view clientID,
                                                   std::string_view clientSecret, vmk::string formBody)
{
    MobileHttpRequest request;
    request.m_url = url;
    request.m_headers.emplace_back("Authorization", BasicAuthorization(clientID, clientSecret));
    request.m_headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    request.m_headers.emplace_back("Accept", "application/json");
    request.m_body = std::move(formBody);
    request.m_reply = MobileHttpReply::JSON_ANY_TYPE;
    return request;
}

void MobileHttpClient::Send(MobileHttpRequest request, Completion completion)
{
    const auto url = platform::URLComponents::Parse(request.m_url);
    if (!url || !url->HasAuthority() || url->GetHost().empty() || !EqualsIgnoreCase(url->GetScheme(), "https")) {
        auto pResult = std::make_shared<MobileHttpResult>();
        pResult->m_error = url && url->HasAuthority()
                               ? HttpError(ERROR_INSECURE_URL, "Only https addresses are asked.", 0)
                               : HttpError(ERROR_BAD_URL, "The address is not a URL.", 0);
        platform::DispatchToMain([completion = std::move(completion), pResult] { completion(*pResult); });
        return;
    }
    const Settings settings = GetSettings();
    auto pRequest = std::make_shared<MobileHttpRequest>(std::move(request));
    ThreadPool::GetSingleton().AddTask(
        [pRequest, settings, completion = std::move(completion)]() mutable {
            auto pResult = std::make_shared<MobileHttpResult>();
            {
                HTTPRequest transfer;
                transfer.SetFollowRedirects(false);
                transfer.SetTimeLimit(settings.m_timeLimitSeconds);
                transfer.SetStallLimit(settings.m_stallLimitSeconds);
                transfer.SetMaxResponseBytes(settings.m_maxResponseBytes + 1);
                for (const auto& header : pRequest->m_headers) {
                    transfer.AddHeader(header.first, header.second);
                }
                transfer.Perform(pRequest->m_url, pRequest->m_body);
                vmk::vector<uint8_t> body = transfer.GetResponseBody();
                const bool tooLarge = body.size() > settings.m_maxResponseBytes;
                *pResult = Finish(pRequest->m_reply, transfer.GetResponseCode(), transfer.GetTransferResult(),
                                transfer.HasTimedOut(), std::move(body), transfer.GetContentType(), tooLarge);
            }
            pRequest.reset();
            platform::DispatchToMain([completion = std::move(completion), pResult] { completion(*pResult); });
        },
        "MobileHttp");
}

} // namespace zun
