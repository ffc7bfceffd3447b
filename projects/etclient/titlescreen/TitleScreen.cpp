// The title screen's state and its update: the input latch, the footer,
// the login box's easing and the screens of the login box.

#include "projects/etclient/titlescreen/TitleScreen.h"

#include "libs/constants/Language.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/client/platform/AuthLibWrapper.h"
#include "libs/tidemark/quorl3/client/platform/PlatformServices.h"
#include "libs/tidemark/quorl3/core/StringTools.h"
#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "libs/vmk/Assert.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/input/ClientInputListener.h"
#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/session/SessionService.h"
#include "projects/etclient/titlescreen/TitleLinks.h"

#include <algorithm>

namespace zun {

TitleScreenMode TitleScreen::m_mode = TitleScreenMode::WELCOME;
bool TitleScreen::m_backgroundMode = false;
TitleInput TitleScreen::m_input;
int32_t TitleScreen::m_pinValue = 0;
bool TitleScreen::m_trustDevice = true;
int32_t TitleScreen::m_focusField = 0;
int32_t TitleScreen::m_boxTargetY = 0;
int32_t TitleScreen::m_originX = 0;
int32_t TitleScreen::m_centreX = 382;
LoginProvider TitleScreen::m_loginProvider = LoginProvider::NONE;
PendingAction TitleScreen::m_pendingAction = PendingAction::NONE;
bool TitleScreen::m_worldWarningAccepted = false;
bool TitleScreen::m_worldSelectOpen = false;
bool TitleScreen::m_worldListWanted = false;
bool TitleScreen::m_defaultWorldHover = false;
bool TitleScreen::m_defaultWorldChecked = false;
bool TitleScreen::m_rememberHover = false;
bool TitleScreen::m_hideHover = false;
bool TitleScreen::m_cantLoginLinkShown = false;
int32_t TitleScreen::m_cantLoginTarget = 1;
int32_t TitleScreen::m_disabledReason = 0;
int32_t TitleScreen::m_dobCursor = 0;
bool TitleScreen::m_dobEntered = false;
int64_t TitleScreen::m_webLoginStart = 0;
int64_t TitleScreen::m_appliedPauseStart = -1;
int32_t TitleScreen::m_steamAccountChoice = 1;
vmk::string TitleScreen::m_rememberedName;
bool TitleScreen::m_usernameFromCache = false;
bool TitleScreen::m_touchLayout = false;
int64_t TitleScreen::m_revealStart = -1;
int64_t TitleScreen::m_revealEnd = -1;
ScreenRect TitleScreen::m_termsLinkRect;
ScreenRect TitleScreen::m_privacyLinkRect;
ScreenRect TitleScreen::m_licenceLinkRect;
ScreenRect TitleScreen::m_cantLoginLinkRect;
ScreenRect TitleScreen::m_stillTroubleLinkRect;
ScreenRect TitleScreen::m_choiceRects[2];
int32_t TitleScreen::m_boxWidth = 0;
int32_t TitleScreen::m_boxHeight = 0;
bool TitleScreen::m_assetsLoaded = false;
vmk::shared_ptr<tidemark::Sprite32> TitleScreen::m_titleImage;
vmk::shared_ptr<tidemark::Sprite32> TitleScreen::m_titleImageMirror;
vmk::shared_ptr<tidemark::IndexedSprite> TitleScreen::m_logo;
vmk::shared_ptr<tidemark::IndexedSprite> TitleScreen::m_titleBox;
vmk::shared_ptr<tidemark::IndexedSprite> TitleScreen::m_titleButton;
vmk::shared_ptr<tidemark::IndexedSprite> TitleScreen::m_titleButtonLarge;
vmk::shared_ptr<tidemark::IndexedSprite> TitleScreen::m_playNowText;
vmk::shared_ptr<tidemark::IndexedSprite> TitleScreen::m_titleButtonWide;
vmk::shared_ptr<tidemark::IndexedSprite> TitleScreen::m_worldButton;
vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> TitleScreen::m_loginIcons;
vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> TitleScreen::m_titleMute;
vmk::vector<vmk::shared_ptr<tidemark::IndexedSprite>> TitleScreen::m_volumeSlider;
vmk::vector<ScreenRect> TitleScreen::m_volumeSliderRects;
vmk::shared_ptr<tidemark::IndexedSprite> TitleScreen::m_radioButtons[4];

namespace {

using Mode = TitleScreenMode;

constexpr int32_t BOX_TOP = TITLE_BOX_TOP;
// The login box starts easing towards its place from this tick on.
constexpr int32_t EASE_START_TICK = 7;

// Hit tests on the latched tap, both ends included.
bool TapIn(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    const TitleInput& in = TitleScreen::m_input;
    return in.click && in.pointerX >= x0 && in.pointerX <= x1 && in.pointerY >= y0 && in.pointerY <= y1;
}

// y in [y0, y1).
bool TapInOpenBottom(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
{
    const TitleInput& in = TitleScreen::m_input;
    return in.click && in.pointerX >= x0 && in.pointerX <= x1 && in.pointerY >= y0 && in.pointerY < y1;
}

// The button rows of the login box, by their y range.
bool TapL(int32_t y0, int32_t y1)
{
    return TapIn(TitleScreen::m_centreX - 155, TitleScreen::m_centreX - 5, y0, y1);
}
bool TapR(int32_t y0, int32_t y1)
{
    return TapIn(TitleScreen::m_centreX + 5, TitleScreen::m_centreX + 155, y0, y1);
}
bool TapLBox(int32_t y0, int32_t y1)
{
    return TapIn(TitleScreen::m_boxX + 25, TitleScreen::m_boxX + 175, y0, y1);
}
bool TapRBox(int32_t y0, int32_t y1)
{
    return TapIn(TitleScreen::m_boxX + 185, TitleScreen::m_boxX + 335, y0, y1);
}
bool TapM(int32_t y0, int32_t y1)
{
    return TapIn(TitleScreen::m_boxX + 105, TitleScreen::m_boxX + 255, y0, y1);
}

tidemark::PlatformServices& Platform()
{
    vmk::shared_ptr<tidemark::PlatformServices>& pServices = tidemark::GetPlatformServices();
    ZUN_ASSERT_MSG(pServices != nullptr, "m_data != nullptr");
    return *pServices;
}

void OpenPage(const vmk::string& url)
{
    Platform().OpenURL(url, 1);
}

vmk::string SecureWebPage(Client& client, std::string_view path)
{
    return client.BuildWebUrl("secure", true) + vmk::string(path);
}

void OpenedInBrowser()
{
    TitleScreen::SetMessages("", "Page has opened in the browser.", "");
    TitleScreen::m_mode = Mode::PAGE_OPENED;
}

bool IsEnglish(const Client& client)
{
    return client.GetConfig().GetLanguage() == nullptr || client.GetConfig().GetLanguage() == Language::ENGLISH;
}

int32_t SpriteWidth(const vmk::shared_ptr<tidemark::IndexedSprite>& pSprite)
{
    return pSprite != nullptr ? pSprite->GetWidth() : 0;
}

int32_t SpriteHeight(const vmk::shared_ptr<tidemark::IndexedSprite>& pSprite)
{
    return pSprite != nullptr ? pSprite->GetHeight() : 0;
}

float UiScale(const Client& client)
{
    const tidemark::KVRPixToolkit* pToolkit = client.GetToolkit();
    const float scale = pToolkit != nullptr ? pToolkit->GetUIScale() : 1.0f;
    return scale > 0.0f ? scale : 1.0f;
}

// ---- The screens of the login box ----

void HandleWelcome(Client& client)
{
    const TitleInput& in = TitleScreen::m_input;
    const int32_t yb = TitleScreen::m_boxY;
    if (in.escape) {
        // Nothing to go back to on this platform.
        return;
    }
    // No sign-in route of a provider is offered here: the plain form.
    const bool existing = in.enter || TapR(yb + 100, yb + 140);
    if (TapL(yb + 100, yb + 140)) {
        TitleScreen::m_pendingAction = PendingAction::CREATE_ACCOUNT;
        TitleScreen::RunPendingAction(client);
    } else if (existing) {
        TitleScreen::m_pendingAction = PendingAction::EXISTING_ACCOUNT;
        TitleScreen::RunPendingAction(client);
    }
    if (TitleScreen::m_backgroundMode && TitleScreen::m_mode == Mode::WELCOME) {
        TitleScreen::ResumeProviderRoute(client);
    }
}

void HandleWorldWarning(Client& client)
{
    const TitleInput& in = TitleScreen::m_input;
    const int32_t yb = TitleScreen::m_boxY;
    if (in.enter || TapL(yb + 130, yb + 170)) {
        TitleScreen::m_worldWarningAccepted = true;
        TitleScreen::RunPendingAction(client);
    } else if (in.escape || TapR(yb + 130, yb + 170)) {
        TitleScreen::ResetScreen(false);
    }
}

void SubmitLoginBox(Client& client)
{
    tidemark::TrimString(TitleScreen::m_username);
    if (TitleScreen::m_username.empty()) {
        TitleScreen::SetMessages("", "Please enter your username/email address.", "");
        TitleScreen::FocusField(0);
        return;
    }
    if (TitleScreen::m_password.empty()) {
        TitleScreen::SetMessages("", "Please enter your password.", "");
        TitleScreen::FocusField(1);
        return;
    }
    tidemark::CloseKeyboardInput(Platform());
    TitleScreen::SetMessages("", "Connecting to server...", "");
    const bool wrapped = TitleScreen::m_touchLayout && client.GetLoginManager().GetWrapper() != nullptr;
    TitleScreen::StartCredentialLogin(client, wrapped);
}

void HandleLoginBox(Client& client)
{
    if (TitleScreen::m_backgroundMode) {
        return;
    }
    const TitleInput& in = TitleScreen::m_input;
    const int32_t yb = TitleScreen::m_boxY;
    const int32_t xc = TitleScreen::m_centreX;
    const int32_t halfBox = SpriteWidth(TitleScreen::m_titleBox) / 2;
    tidemark::PlatformServices& platform = Platform();
    if (platform.m_textEntry != nullptr && platform.m_textEntry->m_id >= 0) {
        TitleScreen::m_focusField = platform.m_textEntry->m_id;
    }
    if (TapInOpenBottom(xc - halfBox, xc + halfBox, yb + 70, yb + 84)) {
        TitleScreen::FocusField(0);
    } else if (TapInOpenBottom(xc - halfBox, xc + halfBox, yb + 85, yb + 99)) {
        TitleScreen::FocusField(1);
    }
    if (TitleScreen::m_cantLoginLinkShown) {
        const ScreenRect& link = TitleScreen::m_cantLoginLinkRect;
        if (TapInOpenBottom(link.m_x - link.m_width / 2, link.m_x + link.m_width / 2, yb + 175, yb + 190)) {
            if (TitleScreen::m_cantLoginTarget == 2) {
                OpenPage(vmk::string(TitleLinks::SUPPORT_HELP));
            } else {
                TitleScreen::ShowForgottenPassword();
            }
            return;
        }
    }
    if (TapL(yb + 130, yb + 170)) {
        SubmitLoginBox(client);
        return;
    }
    const int32_t boxW = TitleScreen::m_boxWidth;
    const int32_t boxH = TitleScreen::m_boxHeight;
    TitleScreen::m_rememberHover = in.pointerX >= xc - 117 && in.pointerX < xc - 117 + boxW &&
                                   in.pointerY >= yb + 106 && in.pointerY < yb + 106 + boxH;
    TitleScreen::m_hideHover = in.pointerX >= xc + 24 && in.pointerX < xc + 24 + boxW && in.pointerY >= yb + 106 &&
                               in.pointerY < yb + 106 + boxH;
    if (TapR(yb + 130, yb + 170) || in.escape) {
        TitleScreen::ResetScreen(true);
        TitleScreen::m_trustDevice = true;
        return;
    }
    if (in.click && TitleScreen::m_rememberHover) {
        client.GetSession().SetUserNameRemembered(!client.GetSession().IsUserNameRemembered());
        if (!client.GetSession().IsUserNameRemembered()) {
            client.GetServices().m_pDeviceOptions->SetText("CachedUserName", std::string_view());
        }
        return;
    }
    const int32_t buttonW = SpriteWidth(TitleScreen::m_titleButtonWide);
    const int32_t buttonH = SpriteHeight(TitleScreen::m_titleButtonWide);
    if (buttonW > 0 && TapIn(xc - buttonW / 2, xc + buttonW / 2, yb + 210, yb + 210 + buttonH)) {
        TitleScreen::OpenAccountCreation(client);
        return;
    }
    if (in.click && TitleScreen::m_hideHover) {
        OptionStoreService& options = *client.GetServices().m_pDeviceOptions;
        const bool hidden = options.GetValue("HideUserName", 0) != 0;
        options.SetValue("HideUserName", hidden ? 0 : 1);
        if (hidden) {
            // Shown again: the hidden name is not kept.
            TitleScreen::m_username.clear();
            client.GetServices().m_pDeviceOptions->SetText("CachedUserName", std::string_view());
            TitleScreen::FocusField(0);
        }
        return;
    }
    if (in.tab && !in.enter) {
        TitleScreen::FocusField(TitleScreen::m_focusField == 0 ? 1 : 0);
    } else if (in.enter) {
        if (TitleScreen::m_focusField == 0) {
            TitleScreen::FocusField(1);
        } else {
            SubmitLoginBox(client);
        }
    }
}

void HandleInvalidLogin(Client& client)
{
    const TitleInput& in = TitleScreen::m_input;
    const int32_t yb = TitleScreen::m_boxY;
    if (in.enter || in.escape || TapM(yb + 85, yb + 125)) {
        TitleScreen::ShowLoginBox(client, false);
    } else if (TapM(yb + 135, yb + 175)) {
        TitleScreen::ShowForgottenPassword();
    }
}

void SubmitPin(Client& client)
{
    tidemark::TrimString(TitleScreen::m_pinText);
    if (TitleScreen::m_pinText.size() != PIN_MAX_LENGTH) {
        TitleScreen::SetMessages("", "Please enter a 6-digit PIN.", "");
        return;
    }
    int32_t value = 0;
    for (char c : TitleScreen::m_pinText) {
        if (c < '0' || c > '9') {
            break;
        }
        value = value * 10 + (c - '0');
    }
    TitleScreen::m_pinValue = value;
    TitleScreen::m_pinText.clear();
    client.GetSession().SetAuthenticatorCode(value);
    tidemark::AccountLogin& login = client.GetLoginManager();
    if (login.IsAuthenticated()) {
        TitleScreen::StartTokenLogin(client, 1, true);
        return;
    }
    client.GetSession().SetAuthenticatorType(TitleScreen::m_trustDevice ? 1 : 3);
    if (login.GetMethodCode() == tidemark::AccountLogin::METHOD_NONE || !login.HasCredential()) {
        // The password went with the first attempt and was wiped then: it is
        // asked for again and goes with the code.
        TitleScreen::ShowLoginBox(client, true);
        TitleScreen::SetMessages("", "Please enter your password.", "");
        return;
    }
    TitleScreen::SetMessages("", "Connecting to server...", "");
    TitleScreen::BeginLogin(client);
}

void HandleAuthenticator(Client& client)
{
    const TitleInput& in = TitleScreen::m_input;
    const int32_t yb = TitleScreen::m_boxY;
    const int32_t xb = TitleScreen::m_boxX;
    if (in.enter || TapLBox(yb + 130, yb + 170)) {
        SubmitPin(client);
        return;
    }
    if (TapIn(xb + 50, xb + 170, yb + 92, yb + 125)) {
        TitleScreen::StartKeyboard(-1);
    } else if (TapIn(xb + 171, xb + 310, yb + 92, yb + 125)) {
        TitleScreen::m_trustDevice = !TitleScreen::m_trustDevice;
    } else if (TapIn(xb + 146, xb + 214, yb + 180, yb + 192)) {
        OpenPage(SecureWebPage(client, TitleLinks::DISABLE_AUTHENTICATOR_PATH));
    }
    if (in.escape || TapRBox(yb + 130, yb + 170)) {
        client.GetSession().SetAuthenticatorType(TitleScreen::AuthenticatorTypeByHash(client));
        client.GetSession().SetAuthenticatorCode(0);
        TitleScreen::ResetScreen(true);
    }
}

void HandlePageOpened()
{
    const TitleInput& in = TitleScreen::m_input;
    const int32_t yb = TitleScreen::m_boxY;
    if (in.enter || in.escape ||
        (in.click && in.pointerY >= yb + 130 && in.pointerY <= yb + 170)) {
        TitleScreen::ResetScreen(false);
    }
}

void HandleDateOfBirth(Client& client)
{
    const TitleInput& in = TitleScreen::m_input;
    const int32_t yb = TitleScreen::m_boxY;
    if (!client.GetSession().GetTitleScreenFlag()) {
        if (TapLBox(yb + 130, yb + 170)) {
            OpenPage(SecureWebPage(client, TitleLinks::SET_DATE_OF_BIRTH_PATH));
            OpenedInBrowser();
        } else if (TapRBox(yb + 130, yb + 170)) {
            TitleScreen::ShowLoginBox(client, false);
        }
        return;
    }
    const int32_t xc = TitleScreen::m_centreX;
    if (in.click && in.pointerY >= yb + 60 && in.pointerY <= yb + 100 && in.pointerX >= xc - 150 &&
        in.pointerX <= xc + 155) {
        static constexpr int32_t DIGIT_ENDS[7] = {-120, -85, -35, 0, 50, 85, 120};
        int32_t digit = 7;
        for (int32_t i = 0; i < 7; ++i) {
            if (in.pointerX <= xc + DIGIT_ENDS[i]) {
                digit = i;
                break;
            }
        }
        TitleScreen::m_dobCursor = digit;
        TitleScreen::StartKeyboard(0);
    }
    if (in.enter || TapLBox(yb + 130, yb + 170)) {
        if (TitleScreen::SubmitDateOfBirth(client)) {
            TitleScreen::m_dobEntered = true;
            const tidemark::AuthLibWrapper* pWrapper = client.GetLoginManager().GetWrapper();
            if (pWrapper != nullptr && pWrapper->GetToken().m_status == tidemark::AuthToken::SUCCESS) {
                // A provider's sign-in asked for the date: its route goes on.
                if (TitleScreen::m_loginProvider == LoginProvider::STEAM && pWrapper->SupportsSteamLogin()) {
                    TitleScreen::StartSteamSignIn(client, 0);
                } else {
                    TitleScreen::StartTokenLogin(client, 0, false);
                }
                return;
            }
            TitleScreen::SetMessages("", "Connecting to server...", "");
            if (client.GetState() != Client::CLIENT_STATE_WORLD_HOP_WAIT) {
                TitleScreen::BeginLogin(client);
            }
        }
        return;
    }
    if (in.escape || TapRBox(yb + 130, yb + 170)) {
        for (vmk::string& digit : TitleScreen::m_dobDigits) {
            digit.clear();
        }
        TitleScreen::ShowLoginBox(client, false);
    }
}

void HandleTermsNotice(Client& client)
{
    const int32_t yb = TitleScreen::m_boxY;
    if (TitleScreen::m_backgroundMode) {
        TitleScreen::ReturnToTitle(client);
        return;
    }
    if (TapLBox(yb + 130, yb + 170)) {
        OpenPage(vmk::string(TitleLinks::TERMS));
        OpenedInBrowser();
    } else if (TapRBox(yb + 130, yb + 170)) {
        TitleScreen::ResetScreen(true);
    }
}

void HandleLoginError(Client& client)
{
    const TitleInput& in = TitleScreen::m_input;
    const int32_t yb = TitleScreen::m_boxY;
    if (TitleScreen::m_backgroundMode) {
        TitleScreen::ReturnToTitle(client);
    }
    if (in.enter || in.escape || TapM(yb + 120, yb + 160)) {
        client.GetLoginManager().ClearWrapperToken();
        TitleScreen::ResetScreen(false);
    }
}

void HandleAccountReady(Client& client)
{
    const TitleInput& in = TitleScreen::m_input;
    const int32_t yb = TitleScreen::m_boxY;
    const int32_t xb = TitleScreen::m_boxX;
    if (TitleScreen::m_backgroundMode) {
        TitleScreen::StartTokenLogin(client, 0, false);
        return;
    }
    if (in.enter || TapIn(xb + 71, xb + 289, yb + 38, yb + 106)) {
        if (!TitleScreen::ShowWorldWarning(client, PendingAction::PLAY_SIGNED_IN)) {
            TitleScreen::StartTokenLogin(client, 0, false);
        }
    }
    if (in.escape || TapM(yb + 140, yb + 180)) {
        TitleScreen::m_mode = Mode::SIGN_OUT_CONFIRM;
    }
}

void HandleSignOutConfirm(Client& client)
{
    const TitleInput& in = TitleScreen::m_input;
    const int32_t yb = TitleScreen::m_boxY;
    if (TapL(yb + 100, yb + 140)) {
        client.GetLoginManager().SignOut();
        tidemark::PlatformServices& platform = Platform();
        platform.RemoveKey(tidemark::LOGIN_MARKER_KEY);
        platform.RemoveKey("name");
        TitleScreen::ResetScreen(true);
    } else if (in.enter || TapR(yb + 100, yb + 140)) {
        TitleScreen::m_mode = Mode::ACCOUNT_READY;
    }
}

void HandleAcceptTerms(Client& client, const tidemark::PixFont* pFont)
{
    const TitleInput& in = TitleScreen::m_input;
    const int32_t yb = TitleScreen::m_boxY;
    const int32_t xc = TitleScreen::m_centreX;
    if (in.click && pFont != nullptr) {
        struct Span {
            int32_t line;
            int32_t first;
            int32_t count;
            std::string_view url;
        };
        const Span spans[] = {{1, 0, 30, TitleLinks::TERMS},
                              {1, 32, 32, TitleLinks::PRIVACY},
                              {1, 70, 34, TitleLinks::EULA},
                              {2, 0, 34, TitleLinks::EULA}};
        for (const Span& span : spans) {
            const std::string_view text = span.line == 1 ? TitleLinks::ACCEPT_TERMS_LINE_2 : TitleLinks::ACCEPT_TERMS_LINE_3;
            const int32_t baseline = span.line == 1 ? yb + 62 : yb + 79;
            const tidemark::PixFont::Rect rect = pFont->GetSpanRect(span.first, span.count, text, xc, baseline);
            if (rect.m_width > 0 && in.pointerX >= rect.m_x && in.pointerX <= rect.m_x + rect.m_width &&
                in.pointerY >= rect.m_y && in.pointerY <= rect.m_y + rect.m_height) {
                OpenPage(vmk::string(span.url));
                return;
            }
        }
    }
    if (TapL(yb + 120, yb + 160)) {
        client.AcceptTermsAndPrivacy();
        TitleScreen::RunPendingAction(client);
    } else if (in.enter || TapR(yb + 120, yb + 160)) {
        TitleScreen::m_pendingAction = PendingAction::NONE;
        TitleScreen::m_mode = Mode::TERMS_DECLINED;
    } else if (in.escape) {
        TitleScreen::m_pendingAction = PendingAction::NONE;
        TitleScreen::ResetScreen(false);
    }
}

void HandleTermsDeclined()
{
    const int32_t yb = TitleScreen::m_boxY;
    const int32_t xc = TitleScreen::m_centreX;
    if (TitleScreen::m_input.escape || TapIn(xc - 75, xc + 75, yb + 130, yb + 170)) {
        TitleScreen::ResetScreen(false);
    }
}

void HandleAccountDisabled(Client& client)
{
    const int32_t yb = TitleScreen::m_boxY;
    if (TitleScreen::m_disabledReason != 0 && TitleScreen::m_disabledReason != 1) {
        TitleScreen::ResetScreen(false);
        return;
    }
    if (TapM(yb + 85, yb + 125)) {
        OpenPage(vmk::string(TitleScreen::m_disabledReason == 1 ? TitleLinks::SUPPORT_LOCKED : TitleLinks::SUPPORT_BANNED));
        OpenedInBrowser();
    } else if (TapM(yb + 135, yb + 175)) {
        if (client.GetLoginManager().IsAuthenticated()) {
            TitleScreen::ResetScreen(false);
        } else {
            TitleScreen::ShowLoginBox(client, false);
        }
    }
}

void HandlePendingTransactions(Client& client)
{
    const TitleInput& in = TitleScreen::m_input;
    const int32_t yb = TitleScreen::m_boxY;
    if (TapL(yb + 100, yb + 140)) {
        if (tidemark::AuthLibWrapper* pWrapper = client.GetLoginManager().GetWrapper()) {
            pWrapper->ApplyPendingTransactions();
        }
        TitleScreen::SetMessages("", "Applying pending transactions...", "");
        TitleScreen::m_mode = Mode::APPLYING_TRANSACTIONS;
    } else if (TapR(yb + 100, yb + 140)) {
        TitleScreen::StartTokenLogin(client, 0, false);
    } else if (in.escape) {
        TitleScreen::m_mode = static_cast<Mode>(TitleScreen::RestoreRememberedName(client));
    }
}

void HandleApplyingTransactions(Client& client)
{
    const tidemark::AuthLibWrapper* pWrapper = client.GetLoginManager().GetWrapper();
    if (pWrapper != nullptr && pWrapper->AreTransactionsInProgress()) {
        return;
    }
    if (pWrapper != nullptr && pWrapper->AreTransactionsApplied()) {
        TitleScreen::SetMessages("Transactions applied successfully", "", "Continuing with login...");
        TitleScreen::m_mode = Mode::TRANSACTIONS_APPLIED;
        return;
    }
    TitleScreen::SetMessages("Failed to apply transactions", "", "Retry?");
    TitleScreen::m_mode = Mode::TRANSACTIONS_FAILED;
}

void HandleTransactionsApplied(Client& client)
{
    const int64_t now = Client::NowMs();
    if (TitleScreen::m_appliedPauseStart == -1) {
        TitleScreen::m_appliedPauseStart = now;
        return;
    }
    if (now - TitleScreen::m_appliedPauseStart >= 2001) {
        TitleScreen::m_appliedPauseStart = -1;
        TitleScreen::StartTokenLogin(client, 0, false);
    }
}

void HandleUpdateRequired()
{
    const int32_t yb = TitleScreen::m_boxY;
    if (TitleScreen::m_input.enter || TapM(yb + 110, yb + 150)) {
        TitleScreen::SetMessages("", "Opening store...", "");
        Platform().OpenStore();
    }
}

void HandleLoginNotice()
{
    const TitleInput& in = TitleScreen::m_input;
    const int32_t yb = TitleScreen::m_boxY;
    if (in.enter || in.escape || TapM(yb + 120, yb + 160)) {
        TitleScreen::ResetScreen(false);
    }
}

void Dispatch(Client& client, const tidemark::PixFont* pFooterFont)
{
    switch (TitleScreen::m_mode) {
    case Mode::WELCOME:
        HandleWelcome(client);
        break;
    case Mode::WORLD_WARNING:
        HandleWorldWarning(client);
        break;
    case Mode::LOGIN_BOX:
        HandleLoginBox(client);
        break;
    case Mode::INVALID_LOGIN:
        HandleInvalidLogin(client);
        break;
    case Mode::AUTHENTICATOR:
        HandleAuthenticator(client);
        break;
    case Mode::FORGOTTEN_PASSWORD:
        TitleScreen::UpdateForgottenPassword(client);
        break;
    case Mode::PAGE_OPENED:
        HandlePageOpened();
        break;
    case Mode::DATE_OF_BIRTH:
        HandleDateOfBirth(client);
        break;
    case Mode::TERMS_NOTICE:
        HandleTermsNotice(client);
        break;
    case Mode::LOGIN_ERROR:
        HandleLoginError(client);
        break;
    case Mode::ACCOUNT_READY:
        HandleAccountReady(client);
        break;
    case Mode::SIGN_OUT_CONFIRM:
        HandleSignOutConfirm(client);
        break;
    case Mode::ACCEPT_TERMS:
        HandleAcceptTerms(client, pFooterFont);
        break;
    case Mode::TERMS_DECLINED:
        HandleTermsDeclined();
        break;
    case Mode::ACCOUNT_DISABLED:
        HandleAccountDisabled(client);
        break;
    case Mode::PENDING_TRANSACTIONS:
    case Mode::TRANSACTIONS_FAILED:
        HandlePendingTransactions(client);
        break;
    case Mode::APPLYING_TRANSACTIONS:
        HandleApplyingTransactions(client);
        break;
    case Mode::TRANSACTIONS_APPLIED:
        HandleTransactionsApplied(client);
        break;
    case Mode::UPDATE_REQUIRED:
        HandleUpdateRequired();
        break;
    case Mode::LOGIN_NOTICE:
        HandleLoginNotice();
        break;
    case Mode::GAME_CENTER_WAIT:
        TitleScreen::UpdateGameCenterWait(client);
        break;
    case Mode::GOOGLE_WAIT:
        TitleScreen::UpdateGoogleWait(client);
        break;
    case Mode::WEB_LOGIN_WAIT:
        TitleScreen::UpdateWebLoginWait(client);
        break;
    case Mode::STEAM_CONNECT:
        TitleScreen::UpdateSteamConnect(client);
        break;
    case Mode::STEAM_WINDOW_WAIT:
        TitleScreen::UpdateSteamWindowWait(client);
        break;
    case Mode::STEAM_WELCOME:
        TitleScreen::UpdateSteamWelcome(client);
        break;
    case Mode::STEAM_LINK_WARNING:
        TitleScreen::UpdateSteamLinkWarning(client);
        break;
    case Mode::CREDENTIAL_LOGIN:
        if (TitleScreen::m_backgroundMode) {
            // A world switch logs in again with the password, which the
            // title keeps only until a login takes it: without it the
            // player is asked again.
            if (TitleScreen::m_password.empty()) {
                TitleScreen::AskPasswordAgain(client);
            } else {
                const bool wrapped = TitleScreen::m_touchLayout && client.GetLoginManager().GetWrapper() != nullptr;
                TitleScreen::StartCredentialLogin(client, wrapped);
            }
        }
        break;
    default:
        break;
    }
}

// True when the tap ended the update (the world switch, the mute button).
bool HandleFooter(Client& client)
{
    const TitleInput& in = TitleScreen::m_input;
    const int32_t canvasHeight = static_cast<int32_t>(static_cast<float>(client.GetCanvasHeight()) / UiScale(client));
    const int32_t pictureHeight =
        TitleScreen::m_titleImage != nullptr ? TitleScreen::m_titleImage->GetHeight() : canvasHeight;
    const int32_t bottom = std::min(canvasHeight, pictureHeight);
    // World switch: opens the world select once a list has arrived.
    const int32_t x0 = TitleScreen::m_originX;
    if (in.pointerX >= x0 + 20 && in.pointerX <= x0 + 120 && in.pointerY >= bottom - 55 &&
        in.pointerY <= bottom - 20) {
        TitleScreen::m_worldListWanted = true;
        if (TitleScreen::FetchWorldList(client)) {
            TitleScreen::m_worldListWanted = false;
            TitleScreen::OpenWorldSelect();
        }
        return true;
    }
    if (TitleScreen::HandleVolumeTap(client, in.pointerX, in.pointerY)) {
        return true;
    }
    // Set-default-world box.
    const int32_t boxX = TitleScreen::m_centreX - 285;
    const int32_t boxY = bottom - 82;
    TitleScreen::m_defaultWorldHover = in.pointerX >= boxX && in.pointerX <= boxX + TitleScreen::m_boxWidth &&
                                       in.pointerY >= boxY && in.pointerY <= boxY + TitleScreen::m_boxHeight;
    if (TitleScreen::m_defaultWorldHover) {
        TitleScreen::m_defaultWorldChecked = !TitleScreen::m_defaultWorldChecked;
        OptionStoreService& options = *client.GetServices().m_pDeviceOptions;
        if (TitleScreen::m_defaultWorldChecked) {
            options.SetValue("DefaultWorldId", client.GetConfig().GetWorldId());
        } else if (options.GetValue("DefaultWorldId", -1) == client.GetConfig().GetWorldId()) {
            options.SetValue("DefaultWorldId", -1);
        }
    }
    // Links of the terms line.
    const ScreenRect& terms = TitleScreen::m_termsLinkRect;
    if (terms.m_width > 0 && in.pointerY >= terms.m_y - 30 && in.pointerY <= terms.m_y + terms.m_height + 30) {
        const auto within = [&](const ScreenRect& rect) {
            return rect.m_width > 0 && in.pointerX >= rect.m_x && in.pointerX <= rect.m_x + rect.m_width;
        };
        if (within(TitleScreen::m_termsLinkRect)) {
            OpenPage(vmk::string(TitleLinks::TERMS));
        } else if (within(TitleScreen::m_privacyLinkRect)) {
            OpenPage(vmk::string(TitleLinks::PRIVACY));
        }
    }
    return false;
}

} // namespace

namespace {
LoginBoxState g_titleLoginBox;
} // namespace

bool TitleScreen::HandleVolumeTap(Client& client, int32_t x, int32_t y)
{
    if (m_titleImage == nullptr) {
        return false;
    }
    const int32_t canvasHeight = static_cast<int32_t>(static_cast<float>(client.GetCanvasHeight()) / UiScale(client));
    const int32_t bottom = std::min(canvasHeight, m_titleImage->GetHeight());
    OptionStoreService& options = *client.GetServices().m_pDeviceOptions;
    const auto toggleMute = [&options] {
        options.SetValue("MuteTitleScreen", options.GetValue("MuteTitleScreen", 0) != 0 ? 0 : 1);
    };
    const int32_t x0 = m_originX;
    if (x >= x0 + 710 && x <= x0 + 745 && y >= bottom - 55 && y <= bottom - 20) {
        toggleMute();
        return true;
    }
    for (size_t i = 0; i < m_volumeSliderRects.size(); ++i) {
        const ScreenRect& rect = m_volumeSliderRects[i];
        if (x < rect.m_x || x > rect.m_x + rect.m_width || y < rect.m_y || y > rect.m_y + rect.m_height) {
            continue;
        }
        if (i == 0) {
            toggleMute();
        } else {
            if (options.GetValue("MuteTitleScreen", 0) != 0) {
                options.SetValue("MuteTitleScreen", 0);
            }
            // The option clamps to its range.
            options.SetValue("TitleVolume", static_cast<int32_t>(25 * i));
            ApplyTitleVolume(client);
        }
    }
    return false;
}

void TitleScreen::ApplyTitleVolume(Client& client)
{
    OptionStoreService& options = *client.GetServices().m_pDeviceOptions;
    const int32_t volume =
        options.GetValue("MuteTitleScreen", 0) != 0 ? 0 : options.GetValue("TitleVolume", TITLE_VOLUME_DEFAULT);
    client.GetServices().m_pAudio->SetMusicVolume(volume);
}

void TitleScreen::ReturnToTitle(Client& client)
{
    // The screen that sent the client back stays, with its lines.
    const TitleScreenMode mode = m_mode;
    const vmk::string lines[3] = {*m_messages[0], *m_messages[1], *m_messages[2]};
    if (client.GetState() != Client::CLIENT_STATE_TITLE) {
        client.ReturnToTitle();
        client.GetServices().m_pConsole->RebuildCommands(client.GetSession().GetRightsLevel());
    }
    m_mode = mode;
    SetMessages(lines[0], lines[1], lines[2]);
}

void TitleScreen::PublishLoginBox()
{
    g_titleLoginBox.m_loginState = static_cast<int32_t>(m_mode);
    g_titleLoginBox.m_focusedField = m_focusField;
    g_titleLoginBox.m_entryIndex = std::clamp(m_dobCursor, 0, 7);
    g_clientInputListener.SetLoginBox(&g_titleLoginBox);
}

void TitleScreen::LatchInput(Client& client)
{
    if (g_clientInputListener.GetLoginBox() == &g_titleLoginBox) {
        m_dobCursor = g_titleLoginBox.m_entryIndex;
    }
    ClientInputListener& listener = g_clientInputListener;
    const float scale = UiScale(client);
    TitleInput latched;
    latched.pointerX = static_cast<int32_t>(static_cast<float>(listener.m_clickX) / scale);
    latched.pointerY = static_cast<int32_t>(static_cast<float>(listener.m_clickY) / scale);
    latched.click = listener.m_clickPending;
    latched.enter = listener.m_keyFlags[0] != 0;
    latched.backspace = listener.m_keyFlags[1] != 0;
    latched.escape = listener.m_keyFlags[2] != 0;
    latched.tab = listener.m_keyFlags[3] != 0;
    latched.left = listener.m_keyFlags[4] != 0;
    latched.right = listener.m_keyFlags[5] != 0;
    latched.keyChar = listener.m_lastDigit;
    listener.m_clickPending = false;
    std::fill(std::begin(listener.m_keyFlags), std::end(listener.m_keyFlags), uint8_t(0));
    listener.m_lastDigit = ClientInputListener::NO_DIGIT;
    if (m_backgroundMode) {
        TitleInput absent;
        absent.pointerX = latched.pointerX;
        absent.pointerY = latched.pointerY;
        latched = absent;
    }
    m_input = latched;
}

void TitleScreen::UpdateTitle(Client& client)
{
    // The wrapper takes over the sign-in library's answers in every title
    // state, whatever the screen shows.
    if (vmk::shared_ptr<tidemark::PlatformServices>& pServices = tidemark::GetPlatformServices()) {
        if (tidemark::AuthLibWrapper* pWrapper = pServices->GetAuthLibWrapper()) {
            pWrapper->Update();
        }
    }
    LatchInput(client);
    if (m_worldSelectOpen) {
        UpdateWorldSelect(client);
        return;
    }
    const int32_t state = client.GetState();
    if (state == Client::CLIENT_STATE_TITLE_LOADING) {
        return;
    }
    if (state != Client::CLIENT_STATE_TITLE && state != Client::CLIENT_STATE_TITLE_2 &&
        state != Client::CLIENT_STATE_WORLD_HOP_WAIT) {
        return;
    }
    if (IsEnglish(client) && m_input.click && HandleFooter(client)) {
        return;
    }
    if (IsEnglish(client) && m_worldListWanted && FetchWorldList(client)) {
        m_worldListWanted = false;
        OpenWorldSelect();
    }
    if (client.GetTickCount() >= EASE_START_TICK) {
        m_boxTargetY = BOX_TOP;
    }
    if (m_boxY != m_boxTargetY) {
        float step = (static_cast<float>(m_boxTargetY) - m_boxYExact) * 0.25f;
        if (step > -0.5f && step < 0.5f) {
            step = static_cast<float>(m_boxTargetY - m_boxY);
        }
        m_boxYExact += step;
        m_boxY = static_cast<int32_t>(m_boxYExact);
    }
    if (m_input.click) {
        const int32_t halfWidth = SpriteWidth(m_titleBox) / 2;
        const int32_t height = SpriteHeight(m_titleBox);
        if (m_input.pointerX < m_centreX - halfWidth || m_input.pointerX > m_centreX + halfWidth ||
            m_input.pointerY < m_boxY || m_input.pointerY > m_boxY + height) {
            tidemark::CloseKeyboardInput(Platform());
        }
    }
    const tidemark::PixFont* pFont = nullptr;
    if (FontService* pFonts = client.GetServices().m_pFonts.get()) {
        pFont = pFonts->GetFont(FontService::SMALL_FONT).get();
    }
    if (m_mode != Mode::FORGOTTEN_PASSWORD) {
        // The recovery's screen is gone: its answer is not wanted.
        AbandonRecovery();
    }
    Dispatch(client, pFont);
}

} // namespace zun
