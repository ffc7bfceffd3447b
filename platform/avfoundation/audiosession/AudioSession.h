#pragma once
// Stand-in for the platform's audio session: the category the process asks
// for, and the interruptions (a call, an alarm) the system announces on the
// local notification centre. There is no system here to interrupt: tests
// post interruptions and choose whether a category change succeeds.

#include "libs/vmk/Containers.h"

#include <mutex>

namespace zun::platform {

class AudioSession {
public:
    // Sounds that mix with other applications' and fall silent with the
    // ring switch.
    static constexpr const char* CATEGORY_AMBIENT = "AudioSessionCategoryAmbient";
    static constexpr const char* CATEGORY_SOLO_AMBIENT = "AudioSessionCategorySoloAmbient";
    static constexpr const char* INTERRUPTION_NOTIFICATION = "AudioSessionInterruptionNotification";
    // User-info keys of an interruption: its type (1 began, 0 ended) and,
    // when it ended, its options (1: playback should resume).
    static constexpr const char* INTERRUPTION_TYPE_KEY = "AudioSessionInterruptionTypeKey";
    static constexpr const char* INTERRUPTION_OPTION_KEY = "AudioSessionInterruptionOptionKey";
    static constexpr int64_t INTERRUPTION_TYPE_ENDED = 0;
    static constexpr int64_t INTERRUPTION_TYPE_BEGAN = 1;
    static constexpr int64_t INTERRUPTION_OPTION_SHOULD_RESUME = 1;

    static AudioSession& SharedInstance();

    // False, with the failure's description in `pErrorDescription`, when
    // the test made category changes fail.
    bool SetCategory(const char* pCategory, vmk::string* pErrorDescription);
    vmk::string GetCategory() const;

    // Test outcomes: a description makes every category change fail with
    // it; null lets them succeed.
    void SetCategoryFailure(const char* pDescription);
    // Posts an interruption as the system would, on the calling thread.
    void PostInterruptionBegan();
    void PostInterruptionEnded(bool shouldResume);

private:
    AudioSession() = default;

    mutable std::mutex m_mutex;
    vmk::string m_category = CATEGORY_SOLO_AMBIENT;
    bool m_categoryFails = false;
    vmk::string m_failureDescription;
};

} // namespace zun::platform
