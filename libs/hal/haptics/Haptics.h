#pragma once
// Haptic feedback through the platform's feedback generators. Main thread
// only: game code on other threads posts a main-thread task that creates the
// instance when there is none (GetOrCreate) and then plays a preset.

#include "libs/vmk/AutoSingleton.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <cstdint>

namespace zun::platform {
class NotificationFeedbackGenerator;
class SelectionFeedbackGenerator;
class ImpactFeedbackGenerator;
} // namespace zun::platform

namespace zun::hal {

class Haptics : public vmk::AutoSingleton<Haptics> {
public:
    enum class Preset : int32_t {
        NOTIFICATION_SUCCESS = 0,
        NOTIFICATION_WARNING = 1,
        NOTIFICATION_ERROR = 2,
        SELECTION_CHANGED = 3,
        IMPACT_LIGHT = 4,
        IMPACT_MEDIUM = 5,
        IMPACT_HEAVY = 6,
    };

    Haptics();
    ~Haptics();

    // Readies the selection generator, the one whose latency shows most.
    void Prepare();
    // A value outside the presets is a broken invariant: callers check
    // values from scripts before they post them.
    void Play(Preset preset);

    static Haptics& GetOrCreate();

private:
    vmk::unique_ptr<platform::NotificationFeedbackGenerator> m_pNotification;
    vmk::unique_ptr<platform::SelectionFeedbackGenerator> m_pSelection;
    vmk::unique_ptr<platform::ImpactFeedbackGenerator> m_pImpactLight;
    vmk::unique_ptr<platform::ImpactFeedbackGenerator> m_pImpactMedium;
    vmk::unique_ptr<platform::ImpactFeedbackGenerator> m_pImpactHeavy;
};

} // namespace zun::hal
