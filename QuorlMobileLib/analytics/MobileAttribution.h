#pragma once
// The library's wrapper over the install-attribution service's client: one
// process-wide object that starts the client with the application's
// developer key (a secret: never logged) and store id, sets the customer's
// user id, sends named events, asks the person for tracking consent, and
// hears the client's conversion data, from which it reports a first launch.
// Any thread.

#include "platform/foundation/error/PlatformError.h"
#include "platform/services/clients/AttributionClient.h"

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <string_view>

namespace zun {

class MobileAttribution : public platform::AttributionClientDelegate {
public:
    // Created exactly once, also under concurrent first calls.
    static MobileAttribution& sharedAttribution();

    // Gives the key and the id to the client, makes this object the
    // receiver of its conversion data and starts it.
    void setAppInfo(std::string_view devKey, std::string_view appID);
    void setUserID(std::string_view userID);
    // `params` null: the name alone.
    void sendEvent(std::string_view name, const Json::Value& params = Json::Value());

    // The client waits up to `seconds` for the person's answer before its
    // first report; then the consent prompt: authorised calls `onSuccess`,
    // any other answer `onFailure` (a status this code does not know
    // included). The callbacks run on the prompt's queue.
    void getAdvertisingIdentifierConsent(uint32_t seconds, std::function<void()> onSuccess,
                                         std::function<void()> onFailure);

    // "is_first_launch" 1 (read as an integer) sends "af_started_first_time"
    // to attribution with the data as parameters, then to analytics alone.
    void onConversionDataSuccess(const Json::Value& conversionData);
    void onConversionDataFail(const platform::PlatformError& error);

    void OnConversionDataSuccess(const Json::Value& conversionData) override { onConversionDataSuccess(conversionData); }
    void OnConversionDataFail(const platform::PlatformError& error) override { onConversionDataFail(error); }

    // The value of a member read as an integer the way the platform reads
    // numbers, booleans and decimal texts; 0 otherwise.
    static int64_t IntegerValue(const Json::Value& value);
};

} // namespace zun
