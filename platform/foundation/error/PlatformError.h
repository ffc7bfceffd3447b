#pragma once
// Stand-in for the platform's error object: a domain, a code and user
// information (text entries). The frameworks' stand-ins and the mobile
// services library report their failures with it. A value type; any thread.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>
#include <utility>

namespace zun::platform {

class PlatformError {
public:
    using UserInfo = vmk::vector<std::pair<vmk::string, vmk::string>>;

    // The user-information key of the text a person would be shown.
    static constexpr std::string_view LOCALIZED_DESCRIPTION_KEY = "NSLocalizedDescription";

    PlatformError() = default;
    PlatformError(std::string_view domain, int64_t code, UserInfo userInfo = {})
        : m_domain(domain), m_code(code), m_userInfo(std::move(userInfo))
    {
    }

    const vmk::string& GetDomain() const { return m_domain; }
    int64_t GetCode() const { return m_code; }
    const UserInfo& GetUserInfo() const { return m_userInfo; }
    // The first entry of that key; null when there is none.
    const vmk::string* FindUserInfo(std::string_view key) const;
    // Replaces the entry of that key, or adds it.
    void SetUserInfo(std::string_view key, std::string_view value);

    // The description entry, else a text made of the domain and the code.
    vmk::string GetLocalizedDescription() const;

private:
    vmk::string m_domain;
    int64_t m_code = 0;
    UserInfo m_userInfo;
};

} // namespace zun::platform
