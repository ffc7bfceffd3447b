#include "libs/tidemark/sv2lib/util/HttpSpriteData.h"

#include "libs/tidemark/quorl3/graphics/DecodePngToPixMap.h"
#include "libs/tidemark/sv2lib/util/InterfaceLog.h"

#include <span>

namespace zun::tidemark {

namespace {

constexpr std::string_view PNG_TYPE = "image/png";

bool IsHttpUrl(std::string_view url)
{
    const auto startsWith = [url](std::string_view scheme) {
        if (url.size() < scheme.size()) {
            return false;
        }
        for (size_t i = 0; i < scheme.size(); ++i) {
            char c = url[i];
            if (c >= 'A' && c <= 'Z') {
                c = char(c - 'A' + 'a');
            }
            if (c != scheme[i]) {
                return false;
            }
        }
        return true;
    };
    return startsWith("http://") || startsWith("https://");
}

// The address without its query and fragment: they may carry tokens.
std::string_view LoggableUrl(std::string_view url)
{
    return url.substr(0, url.find_first_of("?#"));
}

uint32_t BigEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The size in the PNG header is checked before anything is decoded.
bool IsPngWithinLimits(std::span<const uint8_t> png)
{
    // Signature (8), chunk length and type (8), then width and height.
    if (png.size() < 24) {
        return false;
    }
    const uint32_t width = BigEndian32(png.data() + 16);
    const uint32_t height = BigEndian32(png.data() + 20);
    return width <= HttpSpriteData::MAX_SIDE && height <= HttpSpriteData::MAX_SIDE;
}

} // namespace

HttpSpriteData::HttpSpriteData(std::string_view url)
{
    if (url.empty()) {
        return;
    }
    if (!IsHttpUrl(url)) {
        const std::string_view shown = LoggableUrl(url);
        WarnInterface("picture address is not http or https: %.*s", int(shown.size()), shown.data());
        return;
    }
    m_pRequest = std::make_unique<HTTPRequest>();
    m_pRequest->SetMaxResponseBytes(MAX_RESPONSE_BYTES);
    m_pRequest->SetTimeLimit(TIME_LIMIT_SECONDS);
    m_pRequest->SetStallLimit(STALL_LIMIT_SECONDS);
    m_pRequest->SetHttpsRedirectsOnly(true);
    m_pRequest->StartAsync(url);
}

HttpSpriteData::HttpSpriteData(const HTTPRequest& completed)
{
    ZUN_ASSERT_MSG(completed.GetState() != HTTPRequestState::WAITING, "Passed an incomplete HTTPRequest to HttpSpriteData");
    Evaluate(completed);
}

HttpSpriteData::~HttpSpriteData()
{
    // A picture nobody waits for: its transfer ends now, not at its limit.
    if (m_pRequest != nullptr) {
        m_pRequest->Cancel();
    }
}

const DataStatus* HttpSpriteData::GetStatus()
{
    if (m_pSprite != nullptr) {
        return DataStatus::READY;
    }
    if (m_pRequest == nullptr) {
        return DataStatus::MISSING;
    }
    const DataStatus* pStatus = Evaluate(*m_pRequest);
    if (pStatus != DataStatus::NOTLOADED) {
        m_pRequest = nullptr;
    }
    return pStatus;
}

const DataStatus* HttpSpriteData::Evaluate(const HTTPRequest& request)
{
    switch (request.GetState()) {
    case HTTPRequestState::WAITING:
        return DataStatus::NOTLOADED;
    case HTTPRequestState::COMPLETE:
        break;
    default:
        return DataStatus::MISSING;
    }
    if (request.GetContentType() != PNG_TYPE) {
        return DataStatus::MISSING;
    }
    const vmk::vector<uint8_t>& body = request.GetResponseBody();
    const std::span<const uint8_t> png(body.data(), body.size());
    if (!IsPngWithinLimits(png)) {
        const std::string_view shown = LoggableUrl(request.GetUrl());
        WarnInterface("picture from %.*s is no PNG or too large", int(shown.size()), shown.data());
        return DataStatus::MISSING;
    }
    if (vmk::shared_ptr<Sprite32> pSprite = DecodePngToPixMap(png)) {
        m_pSprite = std::move(pSprite);
    }
    return m_pSprite != nullptr ? DataStatus::READY : DataStatus::MISSING;
}

} // namespace zun::tidemark
