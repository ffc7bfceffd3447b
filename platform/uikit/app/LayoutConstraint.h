#pragma once
// Stand-in for a layout constraint: the constant a screen sets; the layout
// pass of the views reads it. Shared by the view that holds it and the
// controller that changes it.

namespace zun::platform {

class LayoutConstraint {
public:
    explicit LayoutConstraint(double constant = 0.0) : m_constant(constant) {}
    double GetConstant() const { return m_constant; }
    void SetConstant(double constant) { m_constant = constant; }

private:
    double m_constant;
};

} // namespace zun::platform
