#include "platform/uikit/app/ScrollView.h"

namespace zun::platform {

void ScrollView::SetContentOffset(Point offset, bool animated)
{
    m_contentOffset = offset;
    m_lastScrollAnimated = animated;
}

void ScrollView::ScrollRectToVisible(const Rect& rect, bool animated)
{
    const Size bounds = GetFrame().size;
    Point offset = m_contentOffset;
    if (rect.origin.x < offset.x) {
        offset.x = rect.origin.x;
    } else if (rect.origin.x + rect.size.width > offset.x + bounds.width) {
        offset.x = rect.origin.x + rect.size.width - bounds.width;
    }
    if (rect.origin.y < offset.y) {
        offset.y = rect.origin.y;
    } else if (rect.origin.y + rect.size.height > offset.y + bounds.height) {
        offset.y = rect.origin.y + rect.size.height - bounds.height;
    }
    SetContentOffset(offset, animated);
}

void ScrollView::EndScrolling(Point offset)
{
    SetContentOffset(offset, false);
    if (m_pDelegate != nullptr) {
        m_pDelegate->scrollViewDidEndDecelerating(*this);
    }
}

} // namespace zun::platform
