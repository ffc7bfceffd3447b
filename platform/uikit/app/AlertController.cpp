#include "platform/uikit/app/AlertController.h"

#include "platform/uikit/app/Video.h"
#include "platform/uikit/app/ViewController.h"

#include <SDL2/SDL.h>

#include <cstdio>
#include <utility>

namespace zun::platform {

AlertController::AlertController(std::string_view title, std::string_view message, AlertStyle style)
    : m_title(title)
    , m_message(message)
    , m_style(style)
{
}

void AlertController::AddAction(std::string_view title, AlertActionStyle style, std::function<void()> handler)
{
    m_actions.push_back(Action{vmk::string(title), style, std::move(handler)});
}

void AlertController::ChooseAction(size_t index)
{
    if (m_pPresenter == nullptr || index >= m_actions.size()) {
        return;
    }
    // The presenter holds the last reference, and a handler may present
    // another alert.
    const vmk::shared_ptr<AlertController> keep = shared_from_this();
    std::function<void()> handler = m_actions[index].m_handler;
    ViewController* pPresenter = std::exchange(m_pPresenter, nullptr);
    pPresenter->DismissPresented();
    if (handler) {
        handler();
    }
}

void AlertController::WasPresented(ViewController& presenter)
{
    m_pPresenter = &presenter;
    fprintf(stderr, "alert: %s: %s\n", m_title.c_str(), m_message.c_str());
    if (!HasDesktop() || m_actions.empty()) {
        return;
    }
    vmk::vector<SDL_MessageBoxButtonData> buttons;
    for (size_t i = 0; i < m_actions.size(); ++i) {
        SDL_MessageBoxButtonData button{};
        button.buttonid = static_cast<int>(i);
        button.text = m_actions[i].m_title.c_str();
        if (m_actions[i].m_style == AlertActionStyle::CANCEL) {
            button.flags = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        }
        buttons.push_back(button);
    }
    buttons.front().flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    SDL_MessageBoxData box{};
    box.flags = SDL_MESSAGEBOX_INFORMATION;
    box.title = m_title.c_str();
    box.message = m_message.c_str();
    box.numbuttons = static_cast<int>(buttons.size());
    box.buttons = buttons.data();
    int chosen = -1;
    // Modal, as a desktop message box is; the frames wait while it is up.
    if (SDL_ShowMessageBox(&box, &chosen) != 0) {
        fprintf(stderr, "alert: cannot show the message box: %s\n", SDL_GetError());
        return;
    }
    // Closed without a button: the cancel action, else the first.
    if (chosen < 0) {
        chosen = 0;
        for (size_t i = 0; i < m_actions.size(); ++i) {
            if (m_actions[i].m_style == AlertActionStyle::CANCEL) {
                chosen = static_cast<int>(i);
            }
        }
    }
    ChooseAction(static_cast<size_t>(chosen));
}

} // namespace zun::platform
