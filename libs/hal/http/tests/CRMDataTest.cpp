#include "libs/hal/http/CRMData.h"

#include "tests/support/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using zun::CRMData;
using zun::CRMLabel;
using zun::CRMPlacement;
using zun::CRMValue;
using zun::testing_support::HttpTestRequest;
using zun::testing_support::HttpTestResponse;
using zun::testing_support::LoopbackHttpServer;

// Eight bytes of a PNG signature are enough: the document layer keeps the
// bytes and never decodes them.
const std::string PNG_BYTES("\x89PNG\r\n\x1a\n", 8);

// Builds "<base>/<the caller's bytes>".
class PathUrlBuilder : public zun::CRMUrlBuilder {
public:
    explicit PathUrlBuilder(std::string base) : m_base(std::move(base)) {}
    bool BuildUrl(vmk::string& url, const uint8_t* pBytes, uint32_t length) override
    {
        ++m_calls;
        if (m_fail) {
            return false;
        }
        url = m_base.c_str();
        url.append(reinterpret_cast<const char*>(pBytes), length);
        return true;
    }
    std::string m_base;
    bool m_fail = false;
    int m_calls = 0;
};

class TakingHandler : public zun::CRMResponseHandler {
public:
    bool HandleResponse(uint32_t length, const uint8_t* pBytes) override
    {
        m_body.assign(reinterpret_cast<const char*>(pBytes), length);
        return m_take;
    }
    bool m_take = true;
    std::string m_body;
};

// Updates until the state is final; returns every state seen, in order and
// without repeats.
std::vector<int32_t> RunToEnd(CRMData& data)
{
    std::vector<int32_t> states = {data.GetState()};
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (data.GetState() == CRMData::STATE_LOADING || data.GetState() == CRMData::STATE_IMAGES_LOADING) {
        if (std::chrono::steady_clock::now() > end) {
            ADD_FAILURE() << "document still loading";
            break;
        }
        data.Update();
        if (data.GetState() != states.back()) {
            states.push_back(data.GetState());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return states;
}

bool Load(CRMData& data, PathUrlBuilder& builder, const std::string& path)
{
    return data.Load(reinterpret_cast<const uint8_t*>(path.data()), static_cast<uint32_t>(path.size()), &builder);
}

int32_t Integer(const CRMValue& value)
{
    return std::holds_alternative<int32_t>(value) ? std::get<int32_t>(value) : -12345;
}

std::string Text(const CRMValue& value)
{
    return std::holds_alternative<vmk::string>(value) ? std::string(std::get<vmk::string>(value)) : "<integer>";
}

class CRMDataTest : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_pServer = new LoopbackHttpServer();
        s_pServer->AddStandardRoutes();
        s_pServer->SetHandler("/doc", [](const HttpTestRequest& request) {
            HttpTestResponse response;
            response.m_headers.emplace_back("Content-Type", "application/json");
            response.m_body = request.QueryValue("body");
            return response;
        });
        s_pServer->SetHandler("/image.png", [](const HttpTestRequest&) {
            HttpTestResponse response;
            response.m_headers.emplace_back("Content-Type", "image/png");
            response.m_body = PNG_BYTES;
            return response;
        });
        s_pServer->SetHandler("/image.txt", [](const HttpTestRequest&) {
            HttpTestResponse response;
            response.m_headers.emplace_back("Content-Type", "text/plain");
            response.m_body = PNG_BYTES;
            return response;
        });
        ASSERT_TRUE(s_pServer->Start());
    }
    static void TearDownTestSuite()
    {
        delete s_pServer;
        s_pServer = nullptr;
    }

    static std::string Url(const std::string& path) { return s_pServer->GetBaseUrl() + path; }
    // A document path the server answers with `json`.
    static std::string Doc(const std::string& json)
    {
        return "/doc?body=" + zun::testing_support::PercentEncode(json);
    }
    static std::string WithImages(const std::vector<std::string>& sources)
    {
        std::string images;
        for (const std::string& source : sources) {
            images += (images.empty() ? "" : ",") + std::string("{\"src\":\"") + source + "\"}";
        }
        return R"({"message":{"images":[)" + images + R"(],"behaviour":{"endpoint":"e"}}})";
    }

    static LoopbackHttpServer* s_pServer;
};
LoopbackHttpServer* CRMDataTest::s_pServer = nullptr;

TEST_F(CRMDataTest, DocumentOutcomes)
{
    struct Case {
        const char* m_name;
        std::string m_path;
        std::vector<int32_t> m_states;
    };
    const std::vector<Case> cases = {
        {"endpoint, no images", Doc(R"({"message":{"behaviour":{"endpoint":"https://e/x"}}})"),
         {CRMData::STATE_LOADING, CRMData::STATE_READY}},
        {"no behaviour", Doc(R"({"message":{"labels":[{"text":"hi"}]}})"),
         {CRMData::STATE_LOADING, CRMData::STATE_UNUSABLE}},
        {"endpoint not a text", Doc(R"({"message":{"behaviour":{"endpoint":5}}})"),
         {CRMData::STATE_LOADING, CRMData::STATE_UNUSABLE}},
        {"message not an object", Doc(R"({"message":[1,2]})"), {CRMData::STATE_LOADING, CRMData::STATE_UNUSABLE}},
        {"root not an object", Doc("[1,2,3]"), {CRMData::STATE_LOADING, CRMData::STATE_UNUSABLE}},
        {"not JSON", Doc("<html>"), {CRMData::STATE_LOADING, CRMData::STATE_UNUSABLE}},
        {"cut short", Doc(R"({"message":{"behaviour":{"endpoint":"e"}}, "meta": )"),
         {CRMData::STATE_LOADING, CRMData::STATE_UNUSABLE}},
        {"document missing", "/status/404", {CRMData::STATE_LOADING, CRMData::STATE_REQUEST_FAILED}},
        {"two images, one missing", Doc(WithImages({Url("/image.png"), Url("/status/404")})),
         {CRMData::STATE_LOADING, CRMData::STATE_IMAGES_LOADING, CRMData::STATE_READY}},
        {"every image missing", Doc(WithImages({Url("/status/404"), Url("/status/500")})),
         {CRMData::STATE_LOADING, CRMData::STATE_IMAGES_LOADING, CRMData::STATE_NO_IMAGES}},
        {"image not a PNG", Doc(WithImages({Url("/image.txt"), Url("/no-content-type")})),
         {CRMData::STATE_LOADING, CRMData::STATE_IMAGES_LOADING, CRMData::STATE_NO_IMAGES}},
        {"image from another scheme", Doc(WithImages({"file:///etc/hostname"})),
         {CRMData::STATE_LOADING, CRMData::STATE_IMAGES_LOADING, CRMData::STATE_NO_IMAGES}},
    };
    PathUrlBuilder builder(s_pServer->GetBaseUrl());
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.m_name);
        CRMData data;
        ASSERT_TRUE(Load(data, builder, testCase.m_path));
        EXPECT_EQ(RunToEnd(data), testCase.m_states);
    }
}

TEST_F(CRMDataTest, ReadyDocumentKeepsImagesAndFields)
{
    const std::string json = R"({"message":{
        "images":[{"src":")" + Url("/image.png") + R"(","placement":[0.1,0.2,0.5,0.25]},
                  {"placement":[1,1,1,1]}],
        "labels":[{"text":"Hello","align_x":"right","align_y":"centre","font":258,"placement":[1e300,-2,0.5,4]}],
        "behaviour":{"endpoint":"https://example.invalid/claim","offer":7,"clickbounds":[0.5,0.5,1,1]},
        "meta":{"campaign":"winter","weight":3}}})";
    PathUrlBuilder builder(s_pServer->GetBaseUrl());
    CRMData data;
    ASSERT_TRUE(Load(data, builder, Doc(json)));
    RunToEnd(data);
    ASSERT_EQ(data.GetState(), CRMData::STATE_READY);

    ASSERT_EQ(data.GetImages().size(), 1u);
    const zun::CRMImage& image = data.GetImages()[0];
    EXPECT_TRUE(image.IsUsable());
    EXPECT_EQ(image.m_pRequest->GetContentType(), "image/png");
    EXPECT_EQ(std::string(image.m_pRequest->GetResponseBodyText()), PNG_BYTES);
    EXPECT_EQ(image.m_placement, (CRMPlacement{0.1f, 0.2f, 0.5f, 0.25f}));

    ASSERT_EQ(data.GetLabels().size(), 1u);
    EXPECT_EQ(data.GetLabels()[0].m_text, "Hello");
    EXPECT_EQ(data.GetLabels()[0].m_alignX, CRMLabel::ALIGN_END);
    EXPECT_EQ(data.GetLabels()[0].m_alignY, CRMLabel::ALIGN_CENTRE);
    EXPECT_EQ(data.GetLabels()[0].m_font, 2); // kept in 8 bits
    // Fractions outside the panel are brought back onto it.
    EXPECT_EQ(data.GetLabels()[0].m_placement, (CRMPlacement{1, 0, 0.5f, 1}));

    EXPECT_EQ(data.GetEndpoint(), "https://example.invalid/claim");
    ASSERT_EQ(data.GetParameters().size(), 1u);
    EXPECT_EQ(data.GetParameters()[0].m_name, "offer");
    EXPECT_EQ(Integer(data.GetParameters()[0].m_value), 7);
    EXPECT_EQ(data.GetClickBounds(), (CRMPlacement{0.5f, 0.5f, 1, 1}));
    EXPECT_EQ(Text(data.GetMeta("campaign")), "winter");
    EXPECT_EQ(Integer(data.GetMeta("weight")), 3);
    EXPECT_EQ(Text(data.GetMeta("absent")), "");
}

TEST(CRMDataReadTest, ValueKindsAndDefaults)
{
    const std::string json = R"({"message":{
        "labels":[{"text":"a"},
                  {"text":"b","align_x":"center","align_y":"bottom","font":"3","placement":[1,2,3]},
                  {"text":5},
                  "not an object",
                  {"text":"c","align_x":"left","placement":[1,2,"3",4]}],
        "behaviour":{"endpoint":"e","half":3.5,"whole":3.0,"yes":true,"no":false,"name":"x",
                     "big":4294967296,"list":[1],"object":{},"none":null,"clickbounds":[1,2,3]},
        "meta":{"flag":true,"text":"t","real":0.5,"array":[],"negative":-2147483648}}})";
    CRMData data;
    EXPECT_EQ(data.ReadDocument(json.data(), json.size()), CRMData::STATE_READY);

    ASSERT_EQ(data.GetLabels().size(), 3u);
    // A fresh label starts centred, but a missing or unknown alignment is 0.
    EXPECT_EQ(data.GetLabels()[0].m_alignX, CRMLabel::ALIGN_START);
    EXPECT_EQ(data.GetLabels()[0].m_alignY, CRMLabel::ALIGN_START);
    EXPECT_EQ(data.GetLabels()[1].m_alignX, CRMLabel::ALIGN_START); // only "centre" counts
    EXPECT_EQ(data.GetLabels()[1].m_alignY, CRMLabel::ALIGN_END);
    EXPECT_EQ(data.GetLabels()[1].m_font, 0);
    EXPECT_EQ(data.GetLabels()[1].m_placement, zun::CRM_DEFAULT_PLACEMENT);
    EXPECT_EQ(data.GetLabels()[2].m_text, "c");
    EXPECT_EQ(data.GetLabels()[2].m_placement, zun::CRM_DEFAULT_PLACEMENT);

    EXPECT_EQ(data.GetClickBounds(), zun::CRM_DEFAULT_PLACEMENT);
    // Members come in the reader's (name) order.
    std::vector<std::pair<std::string, std::string>> parameters;
    for (const zun::CRMParameter& parameter : data.GetParameters()) {
        parameters.emplace_back(std::string(parameter.m_name),
                                std::holds_alternative<int32_t>(parameter.m_value)
                                    ? std::to_string(std::get<int32_t>(parameter.m_value))
                                    : "'" + Text(parameter.m_value) + "'");
    }
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"name", "'x'"}, {"no", "0"}, {"whole", "3"}, {"yes", "1"}};
    EXPECT_EQ(parameters, expected);

    EXPECT_EQ(Integer(data.GetMeta("flag")), 1);
    EXPECT_EQ(Text(data.GetMeta("text")), "t");
    EXPECT_EQ(Integer(data.GetMeta("negative")), INT32_MIN);
    EXPECT_EQ(data.GetMetaValues().count("real"), 0u);
    EXPECT_EQ(data.GetMetaValues().count("array"), 0u);
}

TEST(CRMDataReadTest, ImagesAreCappedAndNeedATextSource)
{
    std::string images;
    for (int i = 0; i < 40; ++i) {
        images += R"({"src":"http://127.0.0.1:1/)" + std::to_string(i) + R"(.png"},{"src":1},)";
    }
    const std::string json = R"({"message":{"images":[)" + images + R"({}],"behaviour":{"endpoint":"e"}}})";
    CRMData data;
    EXPECT_EQ(data.ReadDocument(json.data(), json.size()), CRMData::STATE_IMAGES_LOADING);
    ASSERT_EQ(data.GetImages().size(), CRMData::MAX_IMAGES);
    EXPECT_EQ(data.GetImages()[1].m_src, "http://127.0.0.1:1/1.png");
    // Made, not started: nothing was fetched.
    EXPECT_EQ(data.GetImages()[0].m_pRequest->GetState(), zun::HTTPRequestState::NOTSENT);
}

TEST(CRMDataReadTest, DeepNestingIsUnusableNotFatal)
{
    const std::string json = R"({"message":)" + std::string(5000, '[') + std::string(5000, ']') + "}";
    CRMData data;
    EXPECT_EQ(data.ReadDocument(json.data(), json.size()), CRMData::STATE_UNUSABLE);
}

TEST_F(CRMDataTest, LoadRefusesMissingInput)
{
    CRMData data;
    PathUrlBuilder builder(s_pServer->GetBaseUrl());
    const uint8_t byte = 'x';
    EXPECT_FALSE(data.Load(&byte, 0, &builder));
    EXPECT_FALSE(data.Load(&byte, 1, nullptr));
    builder.m_fail = true;
    EXPECT_FALSE(data.Load(&byte, 1, &builder));
    PathUrlBuilder empty("");
    EXPECT_FALSE(data.Load(&byte, 0, &empty));
    EXPECT_FALSE(data.Start());
    EXPECT_TRUE(data.GetUrl().empty());
}

TEST_F(CRMDataTest, ResponseHandlerThatTakesTheBodySkipsParsing)
{
    PathUrlBuilder builder(s_pServer->GetBaseUrl());
    TakingHandler handler;
    CRMData data;
    data.SetResponseHandler(&handler);
    ASSERT_TRUE(Load(data, builder, Doc("not json at all")));
    RunToEnd(data);
    EXPECT_EQ(data.GetState(), CRMData::STATE_READY);
    EXPECT_EQ(handler.m_body, "not json at all");

    handler.m_take = false;
    ASSERT_TRUE(data.Start());
    RunToEnd(data);
    EXPECT_EQ(data.GetState(), CRMData::STATE_UNUSABLE);
}

TEST_F(CRMDataTest, StartAgainClearsThePreviousDocument)
{
    PathUrlBuilder builder(s_pServer->GetBaseUrl());
    CRMData data;
    ASSERT_TRUE(Load(data, builder,
                     Doc(R"({"message":{"labels":[{"text":"l"}],"behaviour":{"endpoint":"e","p":1,"clickbounds":[1,1,1,1]},"meta":{"m":1}}})")));
    RunToEnd(data);
    ASSERT_EQ(data.GetState(), CRMData::STATE_READY);
    ASSERT_EQ(data.GetLabels().size(), 1u);

    ASSERT_TRUE(data.Start());
    EXPECT_EQ(data.GetState(), CRMData::STATE_LOADING);
    EXPECT_TRUE(data.GetEndpoint().empty());
    EXPECT_TRUE(data.GetParameters().empty());
    EXPECT_TRUE(data.GetLabels().empty());
    EXPECT_TRUE(data.GetMetaValues().empty());
    EXPECT_EQ(data.GetClickBounds(), zun::CRM_DEFAULT_PLACEMENT);
    EXPECT_EQ(builder.m_calls, 1);
    RunToEnd(data);
    EXPECT_EQ(data.GetState(), CRMData::STATE_READY);
}

} // namespace
