// The title screen's text fields: the keyboard requests, the login box's
// entry point, the masked texts and the waiting message.

#include "projects/etclient/titlescreen/TitleScreen.h"

#include "libs/clientapp/ClientApp.h"
#include "libs/hal/input/InputHAL.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/StringRoutines.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/input/ClientInputListener.h"

#include <cstring>

namespace zun {

namespace {

// The keyboard field's longest text.
constexpr int32_t KEYBOARD_TEXT_LIMIT = 200;

void PostToApplication(bool start, int32_t inputType, std::string_view text)
{
    Client* pClient = Client::m_pMyThis;
    ClientApp* pApplication = pClient != nullptr ? pClient->GetApplication() : nullptr;
    if (pApplication == nullptr) {
        return;
    }
    if (start) {
        pApplication->PostMainThreadTask([inputType](BaseApp& application) {
            if (InputHAL* pInput = application.GetInput()) {
                pInput->StartTextInput(inputType, "", KEYBOARD_TEXT_LIMIT, false);
            }
        });
        return;
    }
    pApplication->PostMainThreadTask([copy = vmk::string(text)](BaseApp& application) {
        if (InputHAL* pInput = application.GetInput()) {
            pInput->SetTextInputText(copy, 0, 0);
        }
    });
}

TitleScreen::KeyboardPoster g_keyboardPoster = &PostToApplication;

// The text-entry kind of a mode's field.
int32_t KindOfMode(TitleScreenMode mode)
{
    switch (mode) {
    case TitleScreenMode::AUTHENTICATOR:
        return 1;
    case TitleScreenMode::FORGOTTEN_PASSWORD:
        return 3;
    case TitleScreenMode::DATE_OF_BIRTH:
        return 4;
    default:
        return 0;
    }
}

tidemark::PlatformServices& Services()
{
    vmk::shared_ptr<tidemark::PlatformServices>& pServices = tidemark::GetPlatformServices();
    ZUN_ASSERT_MSG(pServices != nullptr, "m_data != nullptr");
    return *pServices;
}

} // namespace

void TitleScreen::SetKeyboardPoster(KeyboardPoster poster)
{
    g_keyboardPoster = poster != nullptr ? poster : &PostToApplication;
}

bool TitleScreen::IsValidTextChar(int32_t code)
{
    if (code < 0 || code > 0xFFFF) {
        return false;
    }
    return ClientInputListener::IsGameCharacter(static_cast<uint16_t>(code));
}

vmk::string TitleScreen::MaskText(std::string_view text)
{
    return vmk::string(text.size(), '*');
}

vmk::string TitleScreen::GetUsernameDisplayText()
{
    Client* pClient = Client::m_pMyThis;
    const bool hidden =
        pClient != nullptr && pClient->GetServices().m_pDeviceOptions->GetValue("HideUserName", 0) != 0;
    return hidden ? MaskText(m_username) : m_username;
}

int32_t TitleScreen::InputTypeOfKind(int32_t kind)
{
    switch (kind) {
    case 0:
        return 4;
    case 1:
        return 1;
    case 3:
        return 4;
    case 4:
        return 6;
    default:
        return 0;
    }
}

void TitleScreen::StartKeyboard(int32_t field)
{
    const int32_t kind = KindOfMode(m_mode);
    const bool password = kind == 0 && field == 1;
    const int32_t inputType = password ? PASSWORD_INPUT_TYPE : InputTypeOfKind(kind);
    tidemark::PlatformServices& services = Services();
    vmk::shared_ptr<tidemark::TextEntryTarget> pEntry = services.StartTextEntry(inputType);
    if (pEntry != nullptr) {
        pEntry->m_id = field < 0 ? 0 : field;
    }
    g_keyboardPoster(true, inputType, {});
    // The field's text goes to the keyboard, the password's never: its
    // field starts empty and what is typed stays in the title's copy.
    switch (kind) {
    case 0:
        if (!password) {
            g_keyboardPoster(false, inputType, m_username);
        }
        break;
    case 1:
        g_keyboardPoster(false, inputType, m_pinText);
        break;
    case 3:
        g_keyboardPoster(false, inputType, m_username);
        break;
    default:
        break;
    }
}

void TitleScreen::FocusField(int32_t field)
{
    m_focusField = field;
    StartKeyboard(field);
}

void TitleScreen::LoadCachedUsername(Client& client)
{
    if (!m_username.empty()) {
        return;
    }
    const OptionStoreService* pOptions = client.GetServices().m_pDeviceOptions.get();
    vmk::string cached = pOptions != nullptr ? pOptions->GetText("CachedUserName") : vmk::string();
    m_usernameFromCache = !cached.empty();
    if (m_usernameFromCache) {
        m_username = std::move(cached);
    }
}

void TitleScreen::ShowLoginBox(Client& client, bool clearPassword)
{
    m_loginProvider = LoginProvider::CREDENTIALS;
    SetMessages("", "Enter your Elder Tide Stoneveil login details.", "");
    m_mode = TitleScreenMode::LOGIN_BOX;
    if (clearPassword) {
        WipePassword();
    }
    LoadCachedUsername(client);
    m_focusField = m_usernameFromCache && !m_username.empty() ? 1 : 0;
    StartKeyboard(m_focusField);
}

void TitleScreen::SetWaitingMessage(std::string_view text, int64_t nowMs)
{
    const int64_t k = nowMs / 500 - (nowMs / 2000) * 4;
    const std::string_view dots = std::string_view("...").substr(0, static_cast<size_t>(k < 0 ? 0 : k));
    vmk::string line;
    line.reserve(text.size() + 6);
    line.append(dots);
    line.append(text);
    line.append(dots);
    SetMessages("", line, "");
}

void TitleScreen::WipePassword()
{
    WipeLoginPassword();
}

} // namespace zun
