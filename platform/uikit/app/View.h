#pragma once
// Stand-in for a view of the platform's user interface: a frame in points, a
// content scale factor, subviews, a layer and the responder operations
// through which the window delivers touches and key presses. Views are
// shared objects (made with vmk::make_shared). Main thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/uikit/app/Color.h"
#include "platform/uikit/app/Geometry.h"
#include "platform/uikit/app/Layer.h"
#include "platform/uikit/app/Press.h"
#include "platform/uikit/app/Touch.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace zun::platform {

class NativeWindow;

class View : public vmk::enable_shared_from_this<View> {
public:
    explicit View(const Rect& frame);
    virtual ~View();

    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Rect GetFrame() const { return m_frame; }
    void SetFrame(const Rect& frame) { m_frame = frame; }
    Rect GetBounds() const { return Rect{Point{}, m_frame.size}; }

    // Starts as the main screen's native scale.
    double GetContentScaleFactor() const { return m_contentScaleFactor; }
    void SetContentScaleFactor(double scale) { m_contentScaleFactor = scale; }

    bool IsMultipleTouchEnabled() const { return m_multipleTouchEnabled; }
    void SetMultipleTouchEnabled(bool enabled) { m_multipleTouchEnabled = enabled; }
    void SetNeedsDisplay() { m_needsDisplay = true; }
    bool NeedsDisplay() const { return m_needsDisplay; }
    // Whether the view needed display, and it needs it no more.
    bool TakeNeedsDisplay()
    {
        const bool needed = m_needsDisplay;
        m_needsDisplay = false;
        return needed;
    }
    // This view and every view inside it need display.
    void SetNeedsDisplayInside();

    bool IsHidden() const { return m_hidden; }
    void SetHidden(bool hidden) { m_hidden = hidden; }
    // Opacity, 0 to 1.
    double GetAlpha() const { return m_alpha; }
    void SetAlpha(double alpha) { m_alpha = alpha; }
    int64_t GetTag() const { return m_tag; }
    void SetTag(int64_t tag) { m_tag = tag; }
    const std::optional<Color>& GetBackgroundColor() const { return m_backgroundColor; }
    void SetBackgroundColor(std::optional<Color> color) { m_backgroundColor = color; }
    bool IsUserInteractionEnabled() const { return m_userInteractionEnabled; }
    void SetUserInteractionEnabled(bool enabled) { m_userInteractionEnabled = enabled; }

    // Lays the view out now: the view's LayoutSubviews, then its subviews'.
    void LayoutIfNeeded();
    uint32_t GetLayoutPassCount() const { return m_layoutPasses; }

    // A tap recogniser: the action runs with this view on a tap.
    // `cancelsTouchesInView` false leaves the touches to the view as well.
    void AddTapRecognizer(std::function<void(View& view)> action, bool cancelsTouchesInView);
    bool HasTapRecognizer() const { return static_cast<bool>(m_tapAction); }
    bool TapCancelsTouchesInView() const { return m_tapCancelsTouches; }
    // What the recogniser does when a person taps the view; nothing when the
    // view takes no touches.
    void Tap();

    // Made on first use by CreateLayer.
    Layer& GetLayer();

    // A view already in another superview moves.
    void AddSubview(const vmk::shared_ptr<View>& subview);
    // A first responder inside the view stops being one.
    void RemoveFromSuperview();
    View* GetSuperview() const { return m_pSuperview; }
    const vmk::vector<vmk::shared_ptr<View>>& GetSubviews() const { return m_subviews; }

    // The window whose root view this view is, or holds it; null outside a
    // window.
    NativeWindow* GetWindow() const;
    // Set by the window for its root view.
    void SetRootOfWindow(NativeWindow* pWindow) { m_pRootOfWindow = pWindow; }

    // A point of the window's coordinate space in this view's, in points.
    Point ConvertFromWindow(Point point) const;

    // Responder operations: the window calls them on its root view. The
    // base does nothing.
    virtual void TouchesBegan(const TouchSet& touches);
    virtual void TouchesMoved(const TouchSet& touches);
    virtual void TouchesEnded(const TouchSet& touches);
    virtual void TouchesCancelled(const TouchSet& touches);
    virtual void PressesBegan(const PressSet& presses);
    virtual void PressesEnded(const PressSet& presses);

protected:
    // The view's own layout; the base does nothing.
    virtual void LayoutSubviews() {}
    // The view class's layer class.
    virtual vmk::unique_ptr<Layer> CreateLayer();

private:
    Rect m_frame;
    double m_contentScaleFactor;
    bool m_multipleTouchEnabled = false;
    bool m_needsDisplay = false;
    bool m_hidden = false;
    bool m_userInteractionEnabled = true;
    bool m_tapCancelsTouches = true;
    double m_alpha = 1.0;
    int64_t m_tag = 0;
    uint32_t m_layoutPasses = 0;
    std::optional<Color> m_backgroundColor;
    std::function<void(View& view)> m_tapAction;
    vmk::unique_ptr<Layer> m_pLayer;
    View* m_pSuperview = nullptr;
    NativeWindow* m_pRootOfWindow = nullptr;
    vmk::vector<vmk::shared_ptr<View>> m_subviews;
};

} // namespace zun::platform
