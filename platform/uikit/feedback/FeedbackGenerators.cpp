#include "platform/uikit/feedback/FeedbackGenerators.h"

#include <mutex>
#include <utility>

namespace zun::platform {

namespace {

std::mutex g_recordLock;

vmk::vector<FeedbackRecord>& Records()
{
    static vmk::vector<FeedbackRecord> s_records;
    return s_records;
}

void Record(FeedbackGeneratorKind generator, int style, FeedbackEvent event, int value = 0)
{
    std::lock_guard lock(g_recordLock);
    Records().push_back({generator, style, event, value});
}

} // namespace

vmk::vector<FeedbackRecord> TakeFeedbackRecords()
{
    std::lock_guard lock(g_recordLock);
    vmk::vector<FeedbackRecord> taken;
    taken.swap(Records());
    return taken;
}

NotificationFeedbackGenerator::NotificationFeedbackGenerator()
{
    Record(FeedbackGeneratorKind::Notification, 0, FeedbackEvent::Created);
}

NotificationFeedbackGenerator::~NotificationFeedbackGenerator()
{
    Record(FeedbackGeneratorKind::Notification, 0, FeedbackEvent::Released);
}

void NotificationFeedbackGenerator::Prepare()
{
    Record(FeedbackGeneratorKind::Notification, 0, FeedbackEvent::Prepared);
}

void NotificationFeedbackGenerator::NotificationOccurred(NotificationFeedbackType type)
{
    Record(FeedbackGeneratorKind::Notification, 0, FeedbackEvent::NotificationOccurred, static_cast<int>(type));
}

SelectionFeedbackGenerator::SelectionFeedbackGenerator()
{
    Record(FeedbackGeneratorKind::Selection, 0, FeedbackEvent::Created);
}

SelectionFeedbackGenerator::~SelectionFeedbackGenerator()
{
    Record(FeedbackGeneratorKind::Selection, 0, FeedbackEvent::Released);
}

void SelectionFeedbackGenerator::Prepare()
{
    Record(FeedbackGeneratorKind::Selection, 0, FeedbackEvent::Prepared);
}

void SelectionFeedbackGenerator::SelectionChanged()
{
    Record(FeedbackGeneratorKind::Selection, 0, FeedbackEvent::SelectionChanged);
}

ImpactFeedbackGenerator::ImpactFeedbackGenerator(ImpactFeedbackStyle style) : m_style(style)
{
    Record(FeedbackGeneratorKind::Impact, static_cast<int>(m_style), FeedbackEvent::Created);
}

ImpactFeedbackGenerator::~ImpactFeedbackGenerator()
{
    Record(FeedbackGeneratorKind::Impact, static_cast<int>(m_style), FeedbackEvent::Released);
}

void ImpactFeedbackGenerator::Prepare()
{
    Record(FeedbackGeneratorKind::Impact, static_cast<int>(m_style), FeedbackEvent::Prepared);
}

void ImpactFeedbackGenerator::ImpactOccurred()
{
    Record(FeedbackGeneratorKind::Impact, static_cast<int>(m_style), FeedbackEvent::ImpactOccurred);
}

} // namespace zun::platform
