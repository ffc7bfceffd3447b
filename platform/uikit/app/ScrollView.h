#pragma once
// Stand-in for a scroll view: a content size, a content offset and paging.
// Its delegate hears when a person's scroll came to rest. Main thread only.

#include "platform/uikit/app/View.h"

namespace zun::platform {

class ScrollView;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidEndDecelerating(ScrollView& scrollView) = 0;
};

class ScrollView : public View {
public:
    explicit ScrollView(const Rect& frame = Rect{}) : View(frame) {}

    Size GetContentSize() const { return m_contentSize; }
    void SetContentSize(Size size) { m_contentSize = size; }
    Point GetContentOffset() const { return m_contentOffset; }
    void SetContentOffset(Point offset, bool animated);
    bool IsPagingEnabled() const { return m_pagingEnabled; }
    void SetPagingEnabled(bool enabled) { m_pagingEnabled = enabled; }
    // Whether the last offset change was animated.
    bool WasLastScrollAnimated() const { return m_lastScrollAnimated; }

    // Moves the offset the least so that `rect` (content coordinates) is
    // inside the bounds, where it fits.
    void ScrollRectToVisible(const Rect& rect, bool animated);

    // Not owned; null for none.
    void SetDelegate(ScrollViewDelegate* pDelegate) { m_pDelegate = pDelegate; }
    ScrollViewDelegate* GetDelegate() const { return m_pDelegate; }
    // A person's scroll ends at `offset`: the delegate hears of it.
    void EndScrolling(Point offset);

private:
    Size m_contentSize;
    Point m_contentOffset;
    bool m_pagingEnabled = false;
    bool m_lastScrollAnimated = false;
    ScrollViewDelegate* m_pDelegate = nullptr;
};

} // namespace zun::platform
