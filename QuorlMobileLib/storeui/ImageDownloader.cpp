#include "QuorlMobileLib/storeui/ImageDownloader.h"

#include "QuorlMobileLib/core/MobileLog.h"
#include "QuorlMobileLib/core/ResourceBundle.h"
#include "QuorlMobileLib/net/MobileHttpClient.h"
#include "QuorlMobileLib/storeui/ResourceFile.h"
#include "libs/image/DecodePNG.h"
#include "platform/foundation/bundle/MainBundle.h"
#include "platform/uikit/app/ImageView.h"

#include <cstring>
#include <map>
#include <unordered_map>

namespace zun {

namespace {

constexpr uint8_t PNG_SIGNATURE[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t g_pendingLoads = 0;

// The load each image view waits for; a newer one replaces it.
std::unordered_map<const platform::ImageView*, uint64_t>& LatestLoads()
{
    static std::unordered_map<const platform::ImageView*, uint64_t> s_latest;
    return s_latest;
}

uint64_t g_nextLoad = 1;

uint32_t ReadBigEndian32(const uint8_t* pBytes)
{
    return (uint32_t(pBytes[0]) << 24) | (uint32_t(pBytes[1]) << 16) | (uint32_t(pBytes[2]) << 8) | pBytes[3];
}

bool IsHttpsAddress(std::string_view address)
{
    static const std::string_view SCHEME = "https://";
    if (address.size() <= SCHEME.size()) {
        return false;
    }
    for (size_t i = 0; i < SCHEME.size(); ++i) {
        const char c = address[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != SCHEME[i]) {
            return false;
        }
    }
    return true;
}

std::optional<vmk::string> FindNamedImage(std::string_view name)
{
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view base = name.substr(0, dot);
    const std::string_view type = name.substr(dot + 1);
    if (std::optional<vmk::string> path = platform::PathForResource(base, type)) {
        return path;
    }
    const std::optional<vmk::string> bundle = ResourceBundle::bundle();
    return bundle ? platform::PathForResource(base, type, *bundle) : std::nullopt;
}

} // namespace

std::optional<platform::Image> ImageDownloader::DecodePng(std::span<const uint8_t> bytes)
{
    // The signature, then IHDR's length and type, then width and height:
    // checked before any pixel is made.
    if (bytes.size() > MAX_BYTES || bytes.size() < 24 || memcmp(bytes.data(), PNG_SIGNATURE, 8) != 0 ||
        memcmp(bytes.data() + 12, "IHDR", 4) != 0) {
        return std::nullopt;
    }
    const uint32_t width = ReadBigEndian32(bytes.data() + 16);
    const uint32_t height = ReadBigEndian32(bytes.data() + 20);
    if (width == 0 || height == 0 || width > MAX_SIDE || height > MAX_SIDE) {
        return std::nullopt;
    }
    RGBAImage decoded;
    if (!DecodePNG(decoded, bytes) || decoded.GetWidth() != width || decoded.GetHeight() != height) {
        return std::nullopt;
    }
    platform::Image image;
    image.m_width = width;
    image.m_height = height;
    image.m_rgba.assign(decoded.GetPixels(), decoded.GetPixels() + decoded.GetByteSize());
    return image;
}

vmk::shared_ptr<const platform::Image> ImageDownloader::ImageNamed(std::string_view name)
{
    static std::map<vmk::string, vmk::shared_ptr<const platform::Image>, std::less<>> s_loaded;
    const auto found = s_loaded.find(name);
    if (found != s_loaded.end()) {
        return found->second;
    }
    vmk::shared_ptr<const platform::Image> image;
    if (const std::optional<vmk::string> path = FindNamedImage(name)) {
        if (const std::optional<vmk::string> bytes = ResourceFile::Read(*path, MAX_BYTES)) {
            if (std::optional<platform::Image> decoded = DecodePng(std::span<const uint8_t>(
                    reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()))) {
                image = vmk::make_shared<const platform::Image>(std::move(*decoded));
            }
        }
    }
    s_loaded.emplace(vmk::string(name), image);
    return image;
}

uint32_t ImageDownloader::PendingCount()
{
    return g_pendingLoads;
}

void ImageDownloader::Load(const vmk::shared_ptr<platform::ImageView>& imageView,
                           const std::optional<vmk::string>& address, std::string_view placeholderName)
{
    if (!imageView) {
        return;
    }
    imageView->SetImage(ImageNamed(placeholderName));
    imageView->SetImageName(placeholderName);
    const uint64_t load = g_nextLoad++;
    if (!address || !IsHttpsAddress(*address)) {
        LatestLoads().erase(imageView.get());
        imageView->SetActivityIndicatorShown(false);
        if (address && !address->empty()) {
            g_mobileLog.Warn("Store image refused: not an https address");
        }
        return;
    }
    LatestLoads()[imageView.get()] = load;
    imageView->SetActivityIndicatorShown(true);
    MobileHttpRequest request;
    request.m_url = *address;
    request.m_reply = MobileHttpReply::DATA;
    ++g_pendingLoads;
    vmk::weak_ptr<platform::ImageView> weakView = imageView;
    const platform::ImageView* pKey = imageView.get();
    MobileHttpClient::Send(std::move(request), [weakView, pKey, load](MobileHttpResult& result) {
        --g_pendingLoads;
        auto latest = LatestLoads().find(pKey);
        if (latest == LatestLoads().end() || latest->second != load) {
            return;
        }
        LatestLoads().erase(latest);
        vmk::shared_ptr<platform::ImageView> view = weakView.lock();
        if (!view) {
            return;
        }
        view->SetActivityIndicatorShown(false);
        if (result.m_error) {
            return;
        }
        std::optional<platform::Image> image = DecodePng(result.m_body);
        if (!image) {
            g_mobileLog.Warn("Store image refused: not a PNG within the limits");
            return;
        }
        view->SetImage(vmk::make_shared<const platform::Image>(std::move(*image)));
        view->SetImageName("");
    });
}

} // namespace zun
