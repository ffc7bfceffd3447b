#pragma once
// Showing and hiding the store screen's progress overlay; the carousel and
// the product grids pass these on to the screen.

namespace zun {

class ToggleProgressViewDelegate {
public:
    virtual ~ToggleProgressViewDelegate() = default;
    // Touches blocked while shown.
    virtual void toggleProgressView(bool show) = 0;
    // `blockUserInteraction` false leaves the screen underneath usable.
    virtual void toggleProgressView(bool show, bool blockUserInteraction) = 0;
};

} // namespace zun
