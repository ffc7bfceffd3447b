#include "platform/services/clients/AttributionClient.h"

#include "platform/services/clients/ServiceEventLog.h"

namespace zun::platform {

AttributionClient& AttributionClient::Shared()
{
    static AttributionClient s_client;
    return s_client;
}

void AttributionClient::SetDevKey(std::string_view key)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devKey = key;
}

void AttributionClient::SetAppId(std::string_view appId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_appId = appId;
}

void AttributionClient::SetDelegate(const vmk::weak_ptr<AttributionClientDelegate>& delegate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delegate = delegate;
}

void AttributionClient::Start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ++m_startCount;
}

void AttributionClient::SetCustomerUserId(std::string_view userId)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_customerUserId = userId;
}

void AttributionClient::LogEvent(std::string_view name, const Json::Value& params)
{
    ServiceEventLog::Shared().Record(ServiceEventLog::ATTRIBUTION, name, params);
}

void AttributionClient::WaitForTrackingAuthorization(uint32_t seconds)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_trackingWaitSeconds = seconds;
}

void AttributionClient::RegisterUninstall(const vmk::vector<uint8_t>& deviceToken)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_uninstallToken = deviceToken;
}

vmk::string AttributionClient::GetDevKey() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_devKey;
}

vmk::string AttributionClient::GetAppId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_appId;
}

vmk::string AttributionClient::GetCustomerUserId() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_customerUserId;
}

uint32_t AttributionClient::GetStartCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_startCount;
}

uint32_t AttributionClient::GetTrackingWaitSeconds() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_trackingWaitSeconds;
}

vmk::vector<uint8_t> AttributionClient::GetUninstallToken() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_uninstallToken;
}

bool AttributionClient::ReportConversionData(const Json::Value& conversionData)
{
    vmk::shared_ptr<AttributionClientDelegate> delegate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        delegate = m_delegate.lock();
    }
    if (!delegate) {
        return false;
    }
    delegate->OnConversionDataSuccess(conversionData);
    return true;
}

bool AttributionClient::ReportConversionFailure(const PlatformError& error)
{
    vmk::shared_ptr<AttributionClientDelegate> delegate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        delegate = m_delegate.lock();
    }
    if (!delegate) {
        return false;
    }
    delegate->OnConversionDataFail(error);
    return true;
}

void AttributionClient::Reset()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_devKey.clear();
    m_appId.clear();
    m_customerUserId.clear();
    m_delegate.reset();
    m_startCount = 0;
    m_trackingWaitSeconds = 0;
    m_uninstallToken.clear();
}

} // namespace zun::platform
