#pragma once
// Stand-in for a button: a title for the normal state shown by its title
// label, an enabled state and one action run by a tap. Main thread only.

#include "platform/uikit/app/Label.h"
#include "platform/uikit/app/View.h"

#include <functional>
#include <string_view>

namespace zun::platform {

class Button : public View {
public:
    explicit Button(const Rect& frame = Rect{});

    const vmk::string& GetTitle() const { return m_title; }
    // The title of the normal state; the title label shows it.
    void SetTitle(std::string_view title);
    Label& GetTitleLabel() { return *m_titleLabel; }
    const Label& GetTitleLabel() const { return *m_titleLabel; }

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    void SetAction(std::function<void(Button& sender)> action) { m_action = std::move(action); }
    // What a person's tap does: the action, when the button is enabled and
    // shown.
    void SendTap();

private:
    vmk::string m_title;
    vmk::shared_ptr<Label> m_titleLabel;
    bool m_enabled = true;
    std::function<void(Button& sender)> m_action;
};

} // namespace zun::platform
