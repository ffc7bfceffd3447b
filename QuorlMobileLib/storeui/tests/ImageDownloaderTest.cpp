#include "QuorlMobileLib/storeui/ImageDownloader.h"
#include "QuorlMobileLib/storeui/tests/StoreUiFixtures.h"
#include "libs/image/EncodePNG.h"
#include "platform/uikit/app/ImageView.h"
#include "tests/support/accountservice/MobileServiceHarness.h"

#include <gtest/gtest.h>

#include <string>

namespace zun {
namespace {

using testing_support::HttpTestRequest;
using testing_support::HttpTestResponse;

std::string Png(uint32_t width, uint32_t height)
{
    RGBAImage image;
    image.Reset(width, height);
    for (uint64_t i = 0; i < image.GetByteSize(); ++i) {
        image.GetPixels()[i] = static_cast<uint8_t>(i * 7);
    }
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(EncodePNG(image, bytes));
    return std::string(bytes.begin(), bytes.end());
}

class ImageLoads : public ::testing::Test {
protected:
    void SetUp() override
    {
        storeui_test::UseScreen(1024, 768);
        ASSERT_TRUE(m_harness.IsStarted());
        m_base = m_harness.Service().Server().GetBaseUrl();
        ASSERT_EQ(m_base.rfind("https://", 0), 0u);
        const std::string small = Png(4, 3);
        const std::string huge = Png(ImageDownloader::MAX_SIDE + 1, 1);
        std::string large = Png(1, 1);
        large.resize(ImageDownloader::MAX_BYTES + 1, '\0');
        std::string truncated = small.substr(0, small.size() - 20);
        const std::pair<const char*, std::string> routes[] = {
            {"/images/small.png", small}, {"/images/huge.png", huge},          {"/images/large.png", large},
            {"/images/cut.png", truncated}, {"/images/text.png", "<html>no</html>"}};
        for (const auto& [route, body] : routes) {
            m_harness.Service().Server().SetHandler(route, [body = body](const HttpTestRequest&) {
                HttpTestResponse response;
                response.m_headers = {{"Content-Type", "image/png"}};
                response.m_body = body;
                return response;
            });
        }
        MobileHttpClient::Settings settings;
        settings.m_maxResponseBytes = 4u << 20;
        settings.m_timeLimitSeconds = 5;
        MobileHttpClient::ApplySettings(settings);
    }

    void Load(const vmk::shared_ptr<platform::ImageView>& view, const std::string& path)
    {
        ImageDownloader::Load(view, vmk::string((m_base + path).c_str()), "placeholder.png");
    }

    static bool Settle()
    {
        return testing_support::MobileServiceHarness::Pump([] { return ImageDownloader::PendingCount() == 0; });
    }

    testing_support::MobileServiceHarness m_harness;
    std::string m_base;
};

TEST_F(ImageLoads, AnHttpsPngReplacesThePlaceholder)
{
    auto view = vmk::make_shared<platform::ImageView>(platform::Rect{});
    Load(view, "/images/small.png");
    EXPECT_EQ(view->GetImageName(), "placeholder.png") << "the placeholder shows while loading";
    EXPECT_TRUE(view->IsActivityIndicatorShown());
    ASSERT_TRUE(Settle());
    ASSERT_TRUE(view->GetImage());
    EXPECT_EQ(view->GetImage()->m_width, 4u);
    EXPECT_EQ(view->GetImage()->m_height, 3u);
    EXPECT_EQ(view->GetImage()->m_rgba[7], 49);
    EXPECT_EQ(view->GetImageName(), "");
    EXPECT_FALSE(view->IsActivityIndicatorShown());
}

TEST_F(ImageLoads, AnythingElseKeepsThePlaceholder)
{
    for (const char* pPath : {"/images/huge.png", "/images/large.png", "/images/cut.png", "/images/text.png",
                              "/images/missing.png"}) {
        SCOPED_TRACE(pPath);
        auto view = vmk::make_shared<platform::ImageView>(platform::Rect{});
        Load(view, pPath);
        ASSERT_TRUE(Settle());
        EXPECT_EQ(view->GetImageName(), "placeholder.png");
        ASSERT_TRUE(view->GetImage());
        EXPECT_EQ(view->GetImage()->m_width, 8u) << "the placeholder's";
        EXPECT_FALSE(view->IsActivityIndicatorShown());
    }
    const size_t requests = m_harness.Service().Server().GetRequestCount();
    auto view = vmk::make_shared<platform::ImageView>(platform::Rect{});
    std::string plain = m_base;
    plain.replace(0, 5, "http");
    ImageDownloader::Load(view, vmk::string((plain + "/images/small.png").c_str()), "placeholder.png");
    ImageDownloader::Load(view, vmk::string("file:///etc/passwd"), "placeholder.png");
    EXPECT_EQ(ImageDownloader::PendingCount(), 0u);
    EXPECT_EQ(m_harness.Service().Server().GetRequestCount(), requests) << "nothing but https is asked";
}

TEST_F(ImageLoads, TheLaterLoadOfAViewWins)
{
    auto view = vmk::make_shared<platform::ImageView>(platform::Rect{});
    Load(view, "/images/small.png");
    ImageDownloader::Load(view, std::nullopt, "expanded_placeholder.png");
    ASSERT_TRUE(Settle());
    EXPECT_EQ(view->GetImageName(), "expanded_placeholder.png");

    // A view gone before its image came takes nothing.
    auto gone = vmk::make_shared<platform::ImageView>(platform::Rect{});
    Load(gone, "/images/small.png");
    gone = nullptr;
    ASSERT_TRUE(Settle());
}

} // namespace
} // namespace zun
