#include "platform/foundation/error/PlatformError.h"

#include <cinttypes>
#include <cstdio>

namespace zun::platform {

const vmk::string* PlatformError::FindUserInfo(std::string_view key) const
{
    for (const auto& entry : m_userInfo) {
        if (entry.first == key) {
            return &entry.second;
        }
    }
    return nullptr;
}

void PlatformError::SetUserInfo(std::string_view key, std::string_view value)
{
    for (auto& entry : m_userInfo) {
        if (entry.first == key) {
            entry.second = value;
            return;
        }
    }
    m_userInfo.emplace_back(vmk::string(key), vmk::string(value));
}

vmk::string PlatformError::GetLocalizedDescription() const
{
    if (const vmk::string* pText = FindUserInfo(LOCALIZED_DESCRIPTION_KEY)) {
        return *pText;
    }
    char code[32];
    snprintf(code, sizeof code, "%" PRId64, m_code);
    vmk::string text = "The operation couldn't be completed. (";
    text.append(m_domain).append(" error ").append(code).append(".)");
    return text;
}

} // namespace zun::platform
