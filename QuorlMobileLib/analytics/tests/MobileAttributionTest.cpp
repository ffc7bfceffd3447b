#include "QuorlMobileLib/analytics/MobileAnalytics.h"
#include "QuorlMobileLib/analytics/MobileAttribution.h"

#include "platform/apptrackingtransparency/tracking/TrackingManager.h"
#include "platform/services/clients/AnalyticsClient.h"
#include "platform/services/clients/AttributionClient.h"
#include "platform/services/clients/ServiceEventLog.h"

#include <gtest/gtest.h>
#include <json/value.h>

#include <atomic>
#include <string>
#include <vector>

namespace {

using zun::MobileAnalytics;
using zun::MobileAttribution;
namespace platform = zun::platform;

class MobileAttributionTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::ServiceEventLog::Shared().Clear();
        platform::AttributionClient::Shared().Reset();
    }

    static std::vector<std::string> Events()
    {
        std::vector<std::string> names;
        for (const auto& name : platform::ServiceEventLog::Shared().GetEventNames()) {
            names.emplace_back(name.c_str());
        }
        return names;
    }
};

TEST_F(MobileAttributionTest, TheAppInfoStartsTheClientAndConversionDataReportsAFirstLaunchOnly)
{
    MobileAttribution& attribution = MobileAttribution::sharedAttribution();
    EXPECT_EQ(&attribution, &MobileAttribution::sharedAttribution());
    attribution.setAppInfo("dev-key", "1000000001");
    platform::AttributionClient& client = platform::AttributionClient::Shared();
    EXPECT_EQ(client.GetDevKey(), "dev-key");
    EXPECT_EQ(client.GetAppId(), "1000000001");
    EXPECT_EQ(client.GetStartCount(), 1u);

    struct Case {
        const char* m_name;
        Json::Value m_data;
        bool m_reports;
    };
    auto data = [](const Json::Value& value) {
        Json::Value object(Json::objectValue);
        object["is_first_launch"] = value;
        object["media_source"] = "organic";
        return object;
    };
    const std::vector<Case> cases = {
        {"number 1", data(1), true},
        {"text 1", data("1"), true},
        {"true", data(true), true},
        {"number 0", data(0), false},
        {"text 2", data("2"), false},
        {"absent", Json::Value(Json::objectValue), false},
        {"not an object", Json::Value(Json::arrayValue), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_name);
        platform::ServiceEventLog::Shared().Clear();
        ASSERT_TRUE(client.ReportConversionData(c.m_data));
        if (c.m_reports) {
            ASSERT_EQ(Events(), (std::vector<std::string>{"attribution:af_started_first_time",
                                                          "analytics:af_started_first_time"}));
            const auto events = platform::ServiceEventLog::Shared().GetEvents();
            EXPECT_EQ(events[0].m_params["media_source"].asString(), "organic");
            EXPECT_TRUE(events[1].m_params.isNull());
        } else {
            EXPECT_TRUE(Events().empty());
        }
    }
}

TEST_F(MobileAttributionTest, OnlyAnAuthorisedAnswerCountsAsConsent)
{
    struct Case {
        uint32_t m_status;
        bool m_success;
    };
    const std::vector<Case> cases = {
        {platform::TRACKING_NOT_DETERMINED, false},
        {platform::TRACKING_RESTRICTED, false},
        {platform::TRACKING_DENIED, false},
        {platform::TRACKING_AUTHORIZED, true},
        // A status this code does not know is no consent, and it is heard.
        {7, false},
    };
    for (const Case& c : cases) {
        platform::TrackingManager::Shared().SetAnswer(c.m_status);
        std::atomic<int> successes{0};
        std::atomic<int> failures{0};
        MobileAttribution::sharedAttribution().getAdvertisingIdentifierConsent(
            300, [&] { ++successes; }, [&] { ++failures; });
        platform::TrackingManager::Shared().Flush();
        EXPECT_EQ(successes.load(), c.m_success ? 1 : 0) << c.m_status;
        EXPECT_EQ(failures.load(), c.m_success ? 0 : 1) << c.m_status;
    }
    EXPECT_EQ(platform::AttributionClient::Shared().GetTrackingWaitSeconds(), 300u);
}

TEST_F(MobileAttributionTest, EventsGoToTheirServiceWithOrWithoutParameters)
{
    MobileAnalytics::sharedAnalytics().registerForAnalytics();
    EXPECT_TRUE(platform::AnalyticsClient::Shared().IsCollectionEnabled());
    Json::Value params(Json::objectValue);
    params["shop_page"] = 15;
    MobileAnalytics::sharedAnalytics().sendEvent("gaF0mN", params);
    MobileAttribution::sharedAttribution().sendEvent("gaF0mN");
    MobileAttribution::sharedAttribution().setUserID("account-42");
    const auto events = platform::ServiceEventLog::Shared().GetEvents();
    ASSERT_EQ(Events(), (std::vector<std::string>{"analytics:gaF0mN", "attribution:gaF0mN"}));
    EXPECT_EQ(events[0].m_params["shop_page"].asInt(), 15);
    EXPECT_TRUE(events[1].m_params.isNull());
    EXPECT_EQ(platform::AttributionClient::Shared().GetCustomerUserId(), "account-42");
}

} // namespace
