#include "platform/uikit/app/Button.h"

namespace zun::platform {

Button::Button(const Rect& frame) : View(frame), m_titleLabel(vmk::make_shared<Label>(Rect{Point{}, frame.size})) {}

void Button::SetTitle(std::string_view title)
{
    m_title.assign(title.data(), title.size());
    m_titleLabel->SetText(title);
}

void Button::SendTap()
{
    if (m_enabled && !IsHidden() && IsUserInteractionEnabled() && m_action) {
        const std::function<void(Button&)> action = m_action;
        action(*this);
    }
}

} // namespace zun::platform
