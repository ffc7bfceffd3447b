#include "QuorlMobileLib/signin/ReturnURLProcessor.h"

#include "platform/browserservices/page/BrowserPage.h"
#include "platform/uikit/app/NotificationCenter.h"

namespace zun {

bool ReturnURLProcessor::validateResponse(std::string_view url, const platform::OpenURLOptions& options,
                                          std::string_view scheme)
{
    if (options.m_sourceApplication != platform::BrowserPage::SOURCE_APPLICATION) {
        return false;
    }
    // The query is decoded only for a URL that is this processor's own.
    const auto parsed = platform::URLComponents::Parse(url, platform::URLComponents::QueryItems::SKIP);
    if (!parsed || parsed->GetScheme() != scheme || parsed->GetPath() != m_path) {
        return false;
    }
    vmk::vector<platform::URLQueryItem> queryItems;
    platform::URLComponents::DecodeQueryItems(parsed->GetPercentEncodedQuery(), queryItems);
    platform::Notification notification;
    notification.m_name = m_notification;
    notification.m_pObject = this;
    notification.m_userInfo.emplace_back(vmk::string(m_key), valueForKey(m_key, queryItems));
    platform::NotificationCenter::Default().Post(notification);
    return true;
}

vmk::string ReturnURLProcessor::valueForKey(std::string_view name, const vmk::vector<platform::URLQueryItem>& queryItems)
{
    for (const platform::URLQueryItem& item : queryItems) {
        if (item.m_name == name) {
            return item.m_value ? *item.m_value : vmk::string();
        }
    }
    return {};
}

} // namespace zun
