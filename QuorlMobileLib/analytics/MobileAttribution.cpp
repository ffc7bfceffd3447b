#include "QuorlMobileLib/analytics/MobileAttribution.h"

#include "QuorlMobileLib/analytics/MobileAnalytics.h"
#include "QuorlMobileLib/core/MobileJson.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/apptrackingtransparency/tracking/TrackingManager.h"

#include <cmath>
#include <utility>

namespace zun {

namespace {

// Owned by a shared pointer so that the client can hold it weakly.
const vmk::shared_ptr<MobileAttribution>& SharedAttributionPointer()
{
    static const vmk::shared_ptr<MobileAttribution> s_attribution = vmk::make_shared<MobileAttribution>();
    return s_attribution;
}

} // namespace

MobileAttribution& MobileAttribution::sharedAttribution()
{
    return *SharedAttributionPointer();
}

void MobileAttribution::setAppInfo(std::string_view devKey, std::string_view appID)
{
    platform::AttributionClient& client = platform::AttributionClient::Shared();
    client.SetDevKey(devKey);
    client.SetAppId(appID);
    client.SetDelegate(vmk::weak_ptr<platform::AttributionClientDelegate>(SharedAttributionPointer()));
    client.Start();
}

void MobileAttribution::setUserID(std::string_view userID)
{
    platform::AttributionClient::Shared().SetCustomerUserId(userID);
}

void MobileAttribution::sendEvent(std::string_view name, const Json::Value& params)
{
    platform::AttributionClient::Shared().LogEvent(name, params);
}

void MobileAttribution::getAdvertisingIdentifierConsent(uint32_t seconds, std::function<void()> onSuccess,
                                                        std::function<void()> onFailure)
{
    platform::AttributionClient::Shared().WaitForTrackingAuthorization(seconds);
    platform::TrackingManager::Shared().RequestTrackingAuthorization(
        [onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](uint32_t status) {
            if (status == platform::TRACKING_AUTHORIZED) {
                if (onSuccess) {
                    onSuccess();
                }
            } else if (onFailure) {
                // Not determined, restricted, denied, and any status a newer
                // system adds: no consent was given.
                onFailure();
            }
        });
}

int64_t MobileAttribution::IntegerValue(const Json::Value& value)
{
    if (value.isBool()) {
        return value.asBool() ? 1 : 0;
    }
    if (value.isIntegral()) {
        return value.isInt64() ? value.asInt64() : 0;
    }
    if (value.isDouble()) {
        const double number = value.asDouble();
        return std::isfinite(number) && std::fabs(number) < 9.0e18 ? static_cast<int64_t>(number) : 0;
    }
    if (value.isString()) {
        const std::string text = value.asString();
        size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) {
            ++i;
        }
        bool negative = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
            negative = text[i] == '-';
            ++i;
        }
        int64_t result = 0;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            if (result > (INT64_MAX - 9) / 10) {
                return negative ? INT64_MIN : INT64_MAX;
            }
            result = result * 10 + (text[i] - '0');
        }
        return negative ? -result : result;
    }
    return 0;
}

void MobileAttribution::onConversionDataSuccess(const Json::Value& conversionData)
{
    const Json::Value* pFirstLaunch = MobileJson::Member(conversionData, "is_first_launch");
    if (pFirstLaunch == nullptr || IntegerValue(*pFirstLaunch) != 1) {
        return;
    }
    sendEvent("af_started_first_time", conversionData);
    MobileAnalytics::sharedAnalytics().sendEvent("af_started_first_time");
}

void MobileAttribution::onConversionDataFail(const platform::PlatformError&) {}

} // namespace zun
