#include "platform/apptrackingtransparency/tracking/TrackingManager.h"

#include <utility>

namespace zun::platform {

TrackingManager& TrackingManager::Shared()
{
    static TrackingManager s_manager;
    return s_manager;
}

void TrackingManager::RequestTrackingAuthorization(std::function<void(uint32_t)> answer)
{
    m_requests.fetch_add(1);
    const uint32_t status = m_answer.load();
    m_queue.Async([answer = std::move(answer), status] { answer(status); });
}

} // namespace zun::platform
