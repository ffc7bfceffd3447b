// Pictures fetched by URL, from a loopback server the test starts.

#include "libs/tidemark/sv2lib/util/HttpSpriteData.h"

#include "libs/tidemark/sv2lib/util/InterfaceLog.h"
#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/content/PngWriter.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

namespace {

using zun::DataStatus;
using zun::tidemark::HttpSpriteData;
using zun::testing_support::HttpTestRequest;
using zun::testing_support::HttpTestResponse;

class HttpSpriteDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pServer = new zun::testing_support::LoopbackHttpServer();
        const zun::testcontent::Bytes png =
            zun::testcontent::WriteRgbaPng(3, 2, zun::testcontent::PatternPixels(3, 2, 1));
        s_png.assign(png.begin(), png.end());
        AddRoute("/png", "image/png", s_png);
        AddRoute("/png-charset", "image/png; charset=x", s_png);
        AddRoute("/jpeg", "image/jpeg", s_png);
        AddRoute("/garbage", "image/png", "not a picture at all, not even close");
        // A header that claims a picture far beyond what a component shows.
        std::string huge = s_png;
        huge[16] = 0;
        huge[17] = 0;
        huge[18] = 0x40;
        huge[19] = 0;
        AddRoute("/huge", "image/png", huge);
        s_pServer->AddStandardRoutes();
        ASSERT_TRUE(s_pServer->Start());
    }
    static void TearDownTestSuite()
    {
        s_pServer->Stop();
        delete s_pServer;
        s_pServer = nullptr;
    }
    void SetUp() override { m_previousSink = zun::tidemark::SetInterfaceLogSink([](const char*) {}); }
    void TearDown() override { zun::tidemark::SetInterfaceLogSink(m_previousSink); }

    static void AddRoute(const std::string& path, const std::string& type, const std::string& body)
    {
        s_pServer->SetHandler(path, [type, body](const HttpTestRequest&) {
            HttpTestResponse response;
            response.m_headers = {{"Content-Type", type}};
            response.m_body = body;
            return response;
        });
    }

    static std::string Url(const std::string& path) { return s_pServer->GetBaseUrl() + path; }

    // Asks until the answer is no longer NOTLOADED (or a deadline passes).
    static const DataStatus* Settle(HttpSpriteData& picture)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        const DataStatus* pStatus = picture.GetStatus();
        while (pStatus == DataStatus::NOTLOADED && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            pStatus = picture.GetStatus();
        }
        return pStatus;
    }

    static inline zun::testing_support::LoopbackHttpServer* s_pServer = nullptr;
    static inline std::string s_png;
    zun::tidemark::InterfaceLogSink m_previousSink = nullptr;
};

TEST_F(HttpSpriteDataTest, OnlyExactlyPngRepliesThatDecodeAreReady)
{
    struct Case {
        const char* m_path;
        const DataStatus* m_status;
    };
    const Case cases[] = {
        {"/png", DataStatus::READY},           {"/png-charset", DataStatus::MISSING},
        {"/jpeg", DataStatus::MISSING},        {"/garbage", DataStatus::MISSING},
        {"/huge", DataStatus::MISSING},        {"/status/404", DataStatus::MISSING},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.m_path);
        HttpSpriteData picture(Url(testCase.m_path));
        EXPECT_EQ(Settle(picture), testCase.m_status);
        // The request is let go once answered; the answer stays.
        EXPECT_FALSE(picture.HasRequest());
        EXPECT_EQ(picture.GetStatus(), testCase.m_status);
        EXPECT_EQ(picture.GetSprite() != nullptr, testCase.m_status == DataStatus::READY);
    }
    HttpSpriteData picture(Url("/png"));
    ASSERT_EQ(Settle(picture), DataStatus::READY);
    EXPECT_EQ(picture.GetSprite()->GetWidth(), 3);
    EXPECT_EQ(picture.GetSprite()->GetHeight(), 2);
}

TEST_F(HttpSpriteDataTest, AddressesThatAreNotWebAddressesAreNeverSent)
{
    const size_t before = s_pServer->GetRequestCount();
    for (const std::string& url : {std::string(), std::string("file:///etc/passwd"),
                                   "ftp://127.0.0.1:" + std::to_string(s_pServer->GetPort()) + "/png"}) {
        HttpSpriteData picture(url);
        EXPECT_FALSE(picture.HasRequest());
        EXPECT_EQ(picture.GetStatus(), DataStatus::MISSING);
    }
    EXPECT_EQ(s_pServer->GetRequestCount(), before);
}

TEST_F(HttpSpriteDataTest, ASlowReplyIsNotLoadedAndCanBeDroppedWhileItRuns)
{
    auto pPicture = std::make_unique<HttpSpriteData>(Url("/slow?ms=30000"));
    EXPECT_EQ(pPicture->GetStatus(), DataStatus::NOTLOADED);
    EXPECT_TRUE(pPicture->HasRequest());
    EXPECT_EQ(pPicture->GetStatus(), DataStatus::NOTLOADED);
    // Dropping it ends the transfer now, not after the server's pause.
    pPicture = nullptr;
}

TEST_F(HttpSpriteDataTest, AFinishedRequestIsDecodedAtOnce)
{
    zun::HTTPRequest request;
    request.Perform(Url("/png"));
    HttpSpriteData picture(request);
    EXPECT_FALSE(picture.HasRequest());
    EXPECT_EQ(picture.GetStatus(), DataStatus::READY);

    zun::HTTPRequest failed;
    failed.Perform(Url("/status/500"));
    HttpSpriteData none(failed);
    EXPECT_EQ(none.GetStatus(), DataStatus::MISSING);
}

} // namespace
