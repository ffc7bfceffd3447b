#include "platform/avfoundation/audiosession/AudioSession.h"

#include "platform/corefoundation/notificationcenter/LocalNotificationCenter.h"

namespace zun::platform {

AudioSession& AudioSession::SharedInstance()
{
    static AudioSession s_session;
    return s_session;
}

bool AudioSession::SetCategory(const char* pCategory, vmk::string* pErrorDescription)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_categoryFails || pCategory == nullptr) {
        if (pErrorDescription != nullptr) {
            *pErrorDescription = pCategory == nullptr ? vmk::string("no category") : m_failureDescription;
        }
        return false;
    }
    m_category = pCategory;
    return true;
}

vmk::string AudioSession::GetCategory() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_category;
}

void AudioSession::SetCategoryFailure(const char* pDescription)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_categoryFails = pDescription != nullptr;
    m_failureDescription = pDescription != nullptr ? pDescription : "";
}

void AudioSession::PostInterruptionBegan()
{
    NotificationUserInfo info;
    info.Set(INTERRUPTION_TYPE_KEY, INTERRUPTION_TYPE_BEGAN);
    LocalNotificationCenter::GetLocalCenter().Post(INTERRUPTION_NOTIFICATION, this, &info);
}

void AudioSession::PostInterruptionEnded(bool shouldResume)
{
    NotificationUserInfo info;
    info.Set(INTERRUPTION_TYPE_KEY, INTERRUPTION_TYPE_ENDED);
    info.Set(INTERRUPTION_OPTION_KEY, shouldResume ? INTERRUPTION_OPTION_SHOULD_RESUME : 0);
    LocalNotificationCenter::GetLocalCenter().Post(INTERRUPTION_NOTIFICATION, this, &info);
}

} // namespace zun::platform
