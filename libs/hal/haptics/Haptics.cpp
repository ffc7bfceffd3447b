#include "libs/hal/haptics/Haptics.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"
#include "platform/uikit/feedback/FeedbackGenerators.h"

namespace zun::hal {

using platform::ImpactFeedbackStyle;
using platform::NotificationFeedbackType;

Haptics::Haptics()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    m_pSelection = vmk::make_unique<platform::SelectionFeedbackGenerator>();
    m_pNotification = vmk::make_unique<platform::NotificationFeedbackGenerator>();
    m_pImpactLight = vmk::make_unique<platform::ImpactFeedbackGenerator>(ImpactFeedbackStyle::Light);
    m_pImpactMedium = vmk::make_unique<platform::ImpactFeedbackGenerator>(ImpactFeedbackStyle::Medium);
    m_pImpactHeavy = vmk::make_unique<platform::ImpactFeedbackGenerator>(ImpactFeedbackStyle::Heavy);
}

Haptics::~Haptics()
{
    ZUN_ASSERT(this_thread::IsMainThread());
}

void Haptics::Prepare()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    m_pSelection->Prepare();
}

void Haptics::Play(Preset preset)
{
    ZUN_ASSERT(this_thread::IsMainThread());
    switch (preset) {
    case Preset::NOTIFICATION_SUCCESS:
        m_pNotification->NotificationOccurred(NotificationFeedbackType::Success);
        return;
    case Preset::NOTIFICATION_WARNING:
        m_pNotification->NotificationOccurred(NotificationFeedbackType::Warning);
        return;
    case Preset::NOTIFICATION_ERROR:
        m_pNotification->NotificationOccurred(NotificationFeedbackType::Error);
        return;
    case Preset::SELECTION_CHANGED:
        m_pSelection->SelectionChanged();
        return;
    case Preset::IMPACT_LIGHT:
        m_pImpactLight->ImpactOccurred();
        return;
    case Preset::IMPACT_MEDIUM:
        m_pImpactMedium->ImpactOccurred();
        return;
    case Preset::IMPACT_HEAVY:
        m_pImpactHeavy->ImpactOccurred();
        return;
    }
    ZUN_FAIL_NO_MESSAGE();
}

Haptics& Haptics::GetOrCreate()
{
    return Exists() ? Instance() : Create();
}

} // namespace zun::hal
