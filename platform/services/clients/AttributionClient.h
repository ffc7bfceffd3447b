#pragma once
// Stand-in for the install-attribution service's client: the application's
// developer key and store id, a start, the customer's user id, named events
// (recorded in the shared service event log), a wait for the tracking
// answer, uninstall measurement with the push device token, and the
// conversion-data reports it makes to its delegate (held weakly; tests
// make the reports). The developer key is a secret: it is kept, never
// printed. Any thread.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/foundation/error/PlatformError.h"

#include <json/value.h>

#include <cstdint>
#include <mutex>
#include <string_view>

namespace zun::platform {

class AttributionClientDelegate {
public:
    virtual ~AttributionClientDelegate() = default;
    virtual void OnConversionDataSuccess(const Json::Value& conversionData) = 0;
    virtual void OnConversionDataFail(const PlatformError& error) = 0;
};

class AttributionClient {
public:
    static AttributionClient& Shared();

    void SetDevKey(std::string_view key);
    void SetAppId(std::string_view appId);
    void SetDelegate(const vmk::weak_ptr<AttributionClientDelegate>& delegate);
    void Start();
    void SetCustomerUserId(std::string_view userId);
    void LogEvent(std::string_view name, const Json::Value& params);
    void WaitForTrackingAuthorization(uint32_t seconds);
    void RegisterUninstall(const vmk::vector<uint8_t>& deviceToken);

    // Tests: what it was given, and its reports to the delegate (on the
    // calling thread).
    vmk::string GetDevKey() const;
    vmk::string GetAppId() const;
    vmk::string GetCustomerUserId() const;
    uint32_t GetStartCount() const;
    uint32_t GetTrackingWaitSeconds() const;
    vmk::vector<uint8_t> GetUninstallToken() const;
    bool ReportConversionData(const Json::Value& conversionData);
    bool ReportConversionFailure(const PlatformError& error);
    void Reset();

private:
    mutable std::mutex m_mutex;
    vmk::string m_devKey;
    vmk::string m_appId;
    vmk::string m_customerUserId;
    vmk::weak_ptr<AttributionClientDelegate> m_delegate;
    uint32_t m_startCount = 0;
    uint32_t m_trackingWaitSeconds = 0;
    vmk::vector<uint8_t> m_uninstallToken;
};

} // namespace zun::platform
