#pragma once
// Stand-ins for the platform's haptic feedback generators. This machine has
// no actuator: every generator records what it was asked to do, in order,
// and tests read the record.

#include "libs/vmk/Containers.h"

namespace zun::platform {

enum class FeedbackGeneratorKind : int {
    Notification,
    Selection,
    Impact,
};

enum class FeedbackEvent : int {
    Created,
    Prepared,
    NotificationOccurred,
    SelectionChanged,
    ImpactOccurred,
    Released,
};

// The platform's notification types and impact styles.
enum class NotificationFeedbackType : int { Success = 0, Warning = 1, Error = 2 };
enum class ImpactFeedbackStyle : int { Light = 0, Medium = 1, Heavy = 2 };

struct FeedbackRecord {
    FeedbackGeneratorKind m_generator;
    // The impact style for impact generators, else 0.
    int m_style;
    FeedbackEvent m_event;
    // The notification type for NotificationOccurred, else 0.
    int m_value;

    friend bool operator==(const FeedbackRecord&, const FeedbackRecord&) = default;
};

// Everything recorded since the last call, oldest first; clears the record.
vmk::vector<FeedbackRecord> TakeFeedbackRecords();

class NotificationFeedbackGenerator {
public:
    NotificationFeedbackGenerator();
    ~NotificationFeedbackGenerator();
    void Prepare();
    void NotificationOccurred(NotificationFeedbackType type);
};

class SelectionFeedbackGenerator {
public:
    SelectionFeedbackGenerator();
    ~SelectionFeedbackGenerator();
    void Prepare();
    void SelectionChanged();
};

class ImpactFeedbackGenerator {
public:
    explicit ImpactFeedbackGenerator(ImpactFeedbackStyle style);
    ~ImpactFeedbackGenerator();
    void Prepare();
    void ImpactOccurred();

private:
    ImpactFeedbackStyle m_style;
};

} // namespace zun::platform
