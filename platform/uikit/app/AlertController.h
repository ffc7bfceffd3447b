#pragma once
// Stand-in for the platform's alert: a title, a message and buttons
// (actions), presented by a view controller. Where a desktop exists it shows
// as a modal message box; headless it stays presented until an action is
// chosen (ChooseAction), and its text goes to standard error either way.
// Main thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace zun::platform {

class ViewController;

enum class AlertStyle : int32_t { ACTION_SHEET = 0, ALERT = 1 };
enum class AlertActionStyle : int32_t { DEFAULT = 0, CANCEL = 1, DESTRUCTIVE = 2 };

class AlertController : public vmk::enable_shared_from_this<AlertController> {
public:
    struct Action {
        vmk::string m_title;
        AlertActionStyle m_style;
        // May be empty: the action only closes the alert.
        std::function<void()> m_handler;
    };

    AlertController(std::string_view title, std::string_view message, AlertStyle style);

    void AddAction(std::string_view title, AlertActionStyle style, std::function<void()> handler);

    const vmk::string& GetTitle() const { return m_title; }
    const vmk::string& GetMessage() const { return m_message; }
    AlertStyle GetStyle() const { return m_style; }
    const vmk::vector<Action>& GetActions() const { return m_actions; }
    bool IsPresented() const { return m_pPresenter != nullptr; }

    // Closes the presented alert as the user choosing that action would:
    // the alert is dismissed, then the action's handler runs. Nothing
    // happens when the alert is not presented or the index is out of range.
    void ChooseAction(size_t index);

    // Called by the presenting view controller.
    void WasPresented(ViewController& presenter);

private:
    vmk::string m_title;
    vmk::string m_message;
    AlertStyle m_style;
    vmk::vector<Action> m_actions;
    ViewController* m_pPresenter = nullptr;
};

} // namespace zun::platform
