#pragma once
// Recognises the URL an in-app page returns through: opened by the browser
// page service, with the scheme the application accepts and one fixed path.
// It then posts its notification (the processor as the object) with the
// value of one query item, and answers true; any other URL is not its own
// and posts nothing. The account-creation and account-link pages each have
// one. Main thread.

#include "libs/vmk/Containers.h"
#include "platform/foundation/url/URLComponents.h"
#include "platform/uikit/app/OpenURLOptions.h"

#include <string_view>

namespace zun {

class ReturnURLProcessor {
public:
    virtual ~ReturnURLProcessor() = default;

    bool validateResponse(std::string_view url, const platform::OpenURLOptions& options, std::string_view scheme);

    // The value of the first item of that name; empty when there is none or
    // it has no value.
    static vmk::string valueForKey(std::string_view name, const vmk::vector<platform::URLQueryItem>& queryItems);

protected:
    ReturnURLProcessor(std::string_view path, std::string_view notification, std::string_view key)
        : m_path(path), m_notification(notification), m_key(key)
    {
    }

private:
    std::string_view m_path;
    std::string_view m_notification;
    std::string_view m_key;
};

} // namespace zun
