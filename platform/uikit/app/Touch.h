#pragma once
// One finger (or the mouse with its button held) for as long as it stays
// down: the same object from began to ended, so views may keep it and find
// it again by identity.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/uikit/app/Geometry.h"

namespace zun::platform {

class NativeWindow;
class View;

class Touch {
public:
    Touch(NativeWindow& window, Point locationInWindow) : m_pWindow(&window), m_locationInWindow(locationInWindow) {}

    Touch(const Touch&) = delete;
    Touch& operator=(const Touch&) = delete;

    // The location in the view's own coordinates, in points.
    Point LocationInView(const View& view) const;
    Point GetLocationInWindow() const { return m_locationInWindow; }
    void SetLocationInWindow(Point location) { m_locationInWindow = location; }
    NativeWindow* GetWindow() const { return m_pWindow; }

private:
    NativeWindow* m_pWindow;
    Point m_locationInWindow;
};

// The touches of one event, in the order the system enumerates them.
using TouchSet = vmk::vector<vmk::shared_ptr<Touch>>;

} // namespace zun::platform
