// The title screen's frame: the reveal, the background, the loading box,
// the login box of each mode and the footer; and the rectangles the update
// tests against.

#include "projects/etclient/titlescreen/TitleScreen.h"

#include "libs/constants/Language.h"
#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/tidemark/quorl3/graphics/IndexedSprite.h"
#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/input/ClientInputListener.h"
#include "projects/etclient/session/AccountLogin.h"
#include "projects/etclient/titlescreen/TitleFlames.h"
#include "projects/etclient/titlescreen/TitleLinks.h"
#include "projects/etclient/titlescreen/WorldListFetch.h"

#include <algorithm>
#include <cstdio>

namespace zun {

namespace {

using Mode = TitleScreenMode;
using tidemark::IndexedSprite;
using tidemark::Pix2D;
using tidemark::PixFont;

constinit WarningChannel g_titleDrawWarnings{"title screen"};

constexpr uint32_t YELLOW = 0xFFFF00;
constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BLUE = 0x0000FF;
constexpr uint32_t LOADING_RED = 0x8C1111;
constexpr uint32_t BLACK = 0x000000;
constexpr int32_t SHADOW = 0;
constexpr int64_t REVEAL_DELAY_MS = 300;
constexpr int64_t REVEAL_END_MS = 900;
constexpr int32_t REVEAL_BOTTOM = 503;
constexpr int32_t FIELD_WIDTH = 200;
constexpr int32_t RECOVERY_FIELD_WIDTH = 175;

// What one frame draws with.
struct Painter {
    const TitleScreen::FrameContext& frame;
    Pix2D& surface;

    void Text(const PixFont* pFont, std::string_view text, int32_t x, int32_t y, uint32_t colour,
              int32_t shadow = SHADOW) const
    {
        if (pFont != nullptr) {
            pFont->DrawString(text, x, y, colour, shadow, surface);
        }
    }
    void Centre(const PixFont* pFont, std::string_view text, int32_t x, int32_t y, uint32_t colour,
                int32_t shadow = SHADOW) const
    {
        if (pFont != nullptr && !text.empty()) {
            pFont->DrawStringCentre(text, x, y, colour, shadow, surface);
        }
    }
    void Title(std::string_view text, int32_t x, int32_t y, uint32_t colour) const
    {
        Text(frame.m_pTitleFont, text, x, y, colour);
    }
    void TitleCentre(std::string_view text, int32_t x, int32_t y, uint32_t colour) const
    {
        Centre(frame.m_pTitleFont, text, x, y, colour);
    }
    void Sprite(const vmk::shared_ptr<IndexedSprite>& pSprite, int32_t x, int32_t y) const
    {
        if (pSprite != nullptr) {
            surface.DrawIndexedSprite(*pSprite, x, y);
        }
    }
    // A frame of a set, when the set has it.
    void Frame(const vmk::vector<vmk::shared_ptr<IndexedSprite>>& set, size_t index, int32_t x, int32_t y) const
    {
        if (index < set.size()) {
            Sprite(set[index], x, y);
        }
    }
    int32_t TitleWidth(std::string_view text) const
    {
        return frame.m_pTitleFont != nullptr ? frame.m_pTitleFont->StringWidth(text) : 0;
    }
    int32_t SmallWidth(std::string_view text) const
    {
        return frame.m_pSmallFont != nullptr ? frame.m_pSmallFont->StringWidth(text) : 0;
    }
    // A "titlebutton" with a white label centred at a point.
    void Button(int32_t x, int32_t y, std::string_view label, int32_t labelX, int32_t labelY) const
    {
        Sprite(TitleScreen::m_titleButton, x, y);
        TitleCentre(label, labelX, labelY, WHITE);
    }
    // A "titlebutton" with its label wrapped into it.
    void WrappedButton(int32_t x, int32_t y, std::string_view label) const
    {
        Sprite(TitleScreen::m_titleButton, x, y);
        if (frame.m_pTitleFont != nullptr) {
            frame.m_pTitleFont->DrawStringWrapped(label, x, y, 144, 40, WHITE, SHADOW, PixFont::ALIGN_CENTRE,
                                                  PixFont::ALIGN_MIDDLE, 0, surface);
        }
    }
    void Messages(int32_t x, int32_t y0, int32_t step, uint32_t colour) const
    {
        for (int32_t i = 0; i < 3; ++i) {
            TitleCentre(*TitleScreen::m_messages[i], x, y0 + i * step, colour);
        }
    }
    // The radio picture by (ticked, hovered).
    const vmk::shared_ptr<IndexedSprite>& Radio(bool ticked, bool hovered) const
    {
        return TitleScreen::m_radioButtons[(ticked ? 2 : 0) + (hovered ? 1 : 0)];
    }
    vmk::string Cursor(bool shown) const
    {
        return shown && frame.m_tick % 40 < 20 ? vmk::string("<col=ffff00>|") : vmk::string();
    }
};

// The text cut from its end until it is at most `width` wide.
// A text's width only grows as characters join it, so the longest piece
// that fits is found by halving rather than by measuring once per
// character dropped (a 320-character name every frame).
vmk::string CutEnd(const Painter& painter, const vmk::string& text, int32_t width)
{
    size_t low = 0;
    size_t high = text.size();
    while (low < high) {
        const size_t keep = high - (high - low) / 2;
        if (painter.TitleWidth(std::string_view(text).substr(0, keep)) > width) {
            high = keep - 1;
        } else {
            low = keep;
        }
    }
    return text.substr(0, low);
}

// The text cut from its start until it is below `width`.
vmk::string CutStart(const Painter& painter, const vmk::string& text, int32_t width)
{
    size_t low = 0;
    size_t high = text.size();
    while (low < high) {
        const size_t drop = low + (high - low) / 2;
        if (painter.TitleWidth(std::string_view(text).substr(drop)) >= width) {
            low = drop + 1;
        } else {
            high = drop;
        }
    }
    return text.substr(low);
}

void DrawBackground(const Painter& painter)
{
    const int32_t x0 = TitleScreen::m_originX;
    if (const tidemark::Sprite32* pPicture = TitleScreen::m_titleImage.get()) {
        // The picture fills the title area, its mirror copies the sides.
        const int32_t w = pPicture->GetWidth();
        const int32_t x = TitleScreen::m_centreX - w / 2;
        painter.surface.DrawSpriteOpaque(*pPicture, x, 0);
        const tidemark::Sprite32* pMirror = TitleScreen::m_titleImageMirror.get();
        if (pMirror != nullptr && w > 0) {
            // Mirror and picture alternate outwards, so the edges meet.
            for (int32_t k = 1; x - k * w + w > 0; ++k) {
                painter.surface.DrawSpriteOpaque(k % 2 != 0 ? *pMirror : *pPicture, x - k * w, 0);
            }
            for (int32_t k = 1; x + k * w < painter.surface.GetWidth(); ++k) {
                painter.surface.DrawSpriteOpaque(k % 2 != 0 ? *pMirror : *pPicture, x + k * w, 0);
            }
        }
    }
    if (const IndexedSprite* pLogo = TitleScreen::m_logo.get()) {
        painter.surface.DrawIndexedSprite(*pLogo, x0 + 382 - pLogo->GetWidth() / 2, 18);
    }
}

void DrawLoadingBox(const Painter& painter)
{
    const int32_t x1 = TitleScreen::m_boxX;
    const int32_t y = TitleScreen::m_boxY;
    Pix2D& surface = painter.surface;
    const int32_t percent = std::clamp(painter.frame.m_loadingPercent, 0, 100);
    painter.Centre(painter.frame.m_pTitleFont, "Elder Tide Stoneveil is loading - please wait...", x1 + 180, y + 54,
                   WHITE, PixFont::NO_SHADOW);
    surface.DrawRect(x1 + 28, y + 62, 304, 34, LOADING_RED);
    surface.DrawRect(x1 + 29, y + 63, 302, 32, BLACK);
    surface.FillRect(x1 + 30, y + 64, percent * 3, 30, LOADING_RED);
    surface.FillRect(x1 + 30 + percent * 3, y + 64, 300 - percent * 3, 30, BLACK);
    g_loadingText = "Initialising game";
    painter.Centre(painter.frame.m_pTitleFont, g_loadingText, x1 + 180, y + 85, WHITE, PixFont::NO_SHADOW);
}

// The login box's name and password lines at (x, y) and (x, y + 15).
void DrawCredentialLines(const Painter& painter, int32_t labelX, int32_t nameX, int32_t passwordX, int32_t y,
                         bool nameCursor, bool passwordCursor)
{
    painter.Title("Login: ", labelX, y, WHITE);
    const vmk::string name = PixFont::EscapeTags(CutEnd(painter, TitleScreen::GetUsernameDisplayText(), FIELD_WIDTH));
    painter.Title(name + painter.Cursor(nameCursor), nameX, y, WHITE);
    const vmk::string masked = CutEnd(painter, TitleScreen::MaskText(TitleScreen::m_password), FIELD_WIDTH);
    painter.Title("Password: " + masked + painter.Cursor(passwordCursor), passwordX, y + 15, WHITE);
}

void DrawLoginBox(const Painter& painter)
{
    const int32_t x2 = TitleScreen::m_centreX;
    const int32_t y = TitleScreen::m_boxY;
    const TitleScreen::FrameContext& frame = painter.frame;
    painter.Messages(x2, y + 30, 15, YELLOW);
    DrawCredentialLines(painter, x2 - 110, x2 - 70, x2 - 108, y + 82, TitleScreen::m_focusField == 0,
                        TitleScreen::m_focusField == 1);
    const vmk::shared_ptr<IndexedSprite>& remember = painter.Radio(frame.m_rememberUserName, TitleScreen::m_rememberHover);
    painter.Sprite(remember, x2 - 117, y + 106);
    const int32_t radioWidth = remember != nullptr ? remember->GetWidth() : 0;
    painter.Text(frame.m_pSmallFont, "Remember username", x2 + radioWidth - 112, y + 119, YELLOW);
    painter.Sprite(painter.Radio(frame.m_hideUserName, TitleScreen::m_hideHover), x2 + 24, y + 106);
    painter.Text(frame.m_pSmallFont, "Hide username", x2 + radioWidth + 29, y + 119, YELLOW);
    painter.Button(x2 - 153, y + 130, "Login", x2 - 80, y + 155);
    painter.Button(x2 + 7, y + 130, "Cancel", x2 + 80, y + 155);
    const std::string_view link = TitleScreen::m_cantLoginTarget == 2 ? std::string_view("Having trouble logging in?")
                                                                       : std::string_view("<col=ffffff>Can't login? Click Here.");
    painter.Centre(frame.m_pSmallFont, link, x2, y + 186, WHITE);
    if (!TitleScreen::m_cantLoginLinkShown) {
        TitleScreen::m_cantLoginLinkShown = true;
        TitleScreen::m_cantLoginLinkRect = {x2, y + 186, painter.SmallWidth(link), 11};
        TitleScreen::m_stillTroubleLinkRect = {x2, y + 186, painter.SmallWidth("Still having trouble logging in?"), 11};
    }
    if (const IndexedSprite* pWide = TitleScreen::m_titleButtonWide.get()) {
        const int32_t left = x2 - pWide->GetWidth() / 2;
        painter.surface.DrawIndexedSprite(*pWide, left, y + 210);
        painter.Frame(TitleScreen::m_loginIcons, 0, left + 5, y + 214);
        const int32_t iconWidth =
            TitleScreen::m_loginIcons.size() > 1 && TitleScreen::m_loginIcons[1] != nullptr
                ? TitleScreen::m_loginIcons[1]->GetWidth()
                : 0;
        painter.TitleCentre("Create Stoneveil account", x2 + iconWidth / 2 + 3, y + 236, WHITE);
    }
}

void DrawModeBox(const Painter& painter)
{
    const TitleScreen::FrameContext& frame = painter.frame;
    const int32_t x1 = TitleScreen::m_boxX;
    const int32_t x2 = TitleScreen::m_centreX;
    const int32_t y = TitleScreen::m_boxY;
    painter.Sprite(TitleScreen::m_titleBox, x1, y);
    switch (TitleScreen::m_mode) {
    case Mode::WELCOME:
        painter.TitleCentre("Welcome to Elder Tide Stoneveil", x1 + 180, y + 80, YELLOW);
        painter.WrappedButton(x1 + 27, y + 100, "New User");
        painter.WrappedButton(x1 + 187, y + 100, "Existing User");
        break;
    case Mode::WORLD_WARNING:
        painter.TitleCentre(TitleScreen::m_worldWarningTitle, x1 + 180, y + 30, YELLOW);
        painter.Messages(x1 + 180, y + 65, 15, WHITE);
        painter.Button(x1 + 27, y + 130, "Continue", x1 + 100, y + 155);
        painter.Button(x1 + 187, y + 130, "Cancel", x1 + 260, y + 155);
        break;
    case Mode::LOGIN_BOX:
        DrawLoginBox(painter);
        break;
    case Mode::INVALID_LOGIN:
        painter.TitleCentre("Invalid credentials.", x1 + 180, y + 30, YELLOW);
        painter.Centre(frame.m_pSmallFont, "For accounts created after 24th November 2010, please use your", x1 + 180,
                       y + 50, YELLOW);
        painter.Centre(frame.m_pSmallFont, "email address to login. Otherwise please login with your username.",
                       x1 + 180, y + 65, YELLOW);
        painter.Button(x1 + 107, y + 85, "Try again", x1 + 180, y + 110);
        painter.Button(x1 + 107, y + 135, "Forgotten password?", x1 + 180, y + 160);
        break;
    case Mode::AUTHENTICATOR: {
        painter.TitleCentre("Authenticator", x1 + 180, y + 30, YELLOW);
        painter.Messages(x1 + 180, y + 65, 15, WHITE);
        painter.Title("PIN: " + TitleScreen::MaskText(TitleScreen::m_pinText) + painter.Cursor(true), x1 + 72, y + 110,
                      WHITE);
        painter.Title("Trust this device", x1 + 171, y + 102, YELLOW);
        painter.Title("for 30 days: ", x1 + 171, y + 117, YELLOW);
        const int32_t ascent = frame.m_pTitleFont != nullptr ? frame.m_pTitleFont->GetHeight() : 0;
        painter.Sprite(painter.Radio(TitleScreen::m_trustDevice, false), x1 + 186 + painter.TitleWidth("for 30 days: "),
                       y + 117 - ascent);
        painter.Button(x1 + 27, y + 130, "Continue", x1 + 100, y + 155);
        painter.Button(x1 + 187, y + 130, "Cancel", x1 + 260, y + 155);
        painter.Centre(frame.m_pSmallFont, "<u=ff>Can't Log In?</u>", x1 + 180, y + 186, BLUE);
        break;
    }
    case Mode::FORGOTTEN_PASSWORD: {
        painter.TitleCentre("Forgotten your Elder Tide password?", x1 + 180, y + 30, YELLOW);
        painter.Messages(x1 + 180, y + 50, 15, YELLOW);
        painter.Title("Username/email: ", x1 + 35, y + 109, WHITE);
        const vmk::string name =
            PixFont::EscapeTags(CutStart(painter, TitleScreen::GetUsernameDisplayText(), RECOVERY_FIELD_WIDTH));
        painter.Title(name + painter.Cursor(true), x1 + 146, y + 109, WHITE);
        painter.Button(x1 + 27, y + 130, "Recover", x1 + 100, y + 155);
        painter.Button(x1 + 187, y + 130, "Back", x1 + 260, y + 155);
        painter.Centre(frame.m_pSmallFont, "Still having trouble logging in?", x2, y + 185, WHITE);
        break;
    }
    case Mode::PAGE_OPENED:
        painter.Messages(x1 + 180, y + 30, 15, YELLOW);
        painter.Button(x1 + 107, y + 130, "Back", x1 + 180, y + 155);
        break;
    case Mode::DATE_OF_BIRTH:
        if (frame.m_dateEntry) {
            painter.Messages(x2, y + 30, 15, YELLOW);
            int32_t boxX = x2 - 150;
            for (int32_t i = 0; i < 8; ++i) {
                if (TitleScreen::m_titleButton != nullptr) {
                    painter.surface.DrawIndexedSpriteScaled(*TitleScreen::m_titleButton, boxX, y + 70, 30, 40);
                }
                painter.Title(TitleScreen::m_dobDigits[i] + painter.Cursor(TitleScreen::m_dobCursor == i), boxX + 10,
                              y + 97, WHITE);
                if (i == 1 || i == 3) {
                    painter.Title("/", boxX + 37, y + 97, WHITE);
                    boxX += 50;
                } else {
                    boxX += 35;
                }
            }
            painter.Button(x2 - 153, y + 130, "Submit", x2 - 80, y + 155);
            painter.Button(x2 + 7, y + 130, "Cancel", x2 + 80, y + 155);
        } else {
            painter.TitleCentre("Your date of birth isn't set.", x1 + 180, y + 45, YELLOW);
            painter.TitleCentre("Please verify your account status by", x1 + 180, y + 60, YELLOW);
            painter.TitleCentre("setting your date of birth.", x1 + 180, y + 75, YELLOW);
            painter.Button(x1 + 27, y + 130, "Set Date of Birth", x1 + 100, y + 155);
            painter.Button(x1 + 187, y + 130, "Back", x1 + 260, y + 155);
        }
        break;
    case Mode::TERMS_NOTICE:
        painter.Messages(x1 + 180, y + 45, 15, YELLOW);
        painter.Button(x1 + 27, y + 130, "Terms & Conditions", x1 + 100, y + 155);
        painter.Button(x1 + 187, y + 130, "Back", x1 + 260, y + 155);
        break;
    case Mode::LOGIN_ERROR:
        painter.Messages(x1 + 180, y + 50, 25, YELLOW);
        painter.Button(x1 + 107, y + 120, "Try again", x1 + 180, y + 145);
        break;
    case Mode::ACCOUNT_READY:
        painter.TitleCentre("Welcome to Elder Tide Stoneveil", x1 + 180, y + 38, YELLOW);
        painter.Sprite(TitleScreen::m_titleButtonLarge, x1 + 71, y + 58);
        if (TitleScreen::m_rememberedName.empty()) {
            painter.Sprite(TitleScreen::m_playNowText, x1 + 132, y + 76);
        } else {
            painter.Sprite(TitleScreen::m_playNowText, x1 + 132, y + 63);
            painter.TitleCentre(TitleScreen::m_rememberedName, x1 + 180, y + 111, YELLOW);
        }
        painter.Button(x1 + 107, y + 140, "Sign out", x1 + 180, y + 165);
        break;
    case Mode::SIGN_OUT_CONFIRM:
        painter.TitleCentre("Are you sure you want to sign out?", x1 + 180, y + 80, YELLOW);
        painter.Button(x1 + 27, y + 100, "Yes", x1 + 100, y + 125);
        painter.Button(x1 + 187, y + 100, "No", x1 + 260, y + 125);
        break;
    case Mode::ACCEPT_TERMS:
        painter.TitleCentre(TitleLinks::ACCEPT_TERMS_LINE_1, x2, y + 45, WHITE);
        painter.TitleCentre(TitleLinks::ACCEPT_TERMS_LINE_2, x2, y + 62, WHITE);
        painter.TitleCentre(TitleLinks::ACCEPT_TERMS_LINE_3, x2, y + 79, WHITE);
        painter.TitleCentre(TitleLinks::ACCEPT_TERMS_LINE_4, x2, y + 96, WHITE);
        painter.Button(x2 - 153, y + 120, "Accept", x2 - 80, y + 145);
        painter.Button(x2 + 7, y + 120, "Decline", x2 + 80, y + 145);
        break;
    case Mode::TERMS_DECLINED:
        painter.TitleCentre("You must accept our terms of use, privacy policy,", x1 + 180, y + 60, WHITE);
        painter.TitleCentre("and end user licence agreement to continue.", x1 + 180, y + 80, WHITE);
        painter.Button(x1 + 107, y + 120, "Back", x1 + 180, y + 145);
        break;
    case Mode::ACCOUNT_DISABLED:
        if (TitleScreen::m_disabledReason == 0) {
            TitleScreen::SetMessages("Your account has been disabled.", "Please visit the support page for assistance.",
                                     "");
        } else if (TitleScreen::m_disabledReason == 1) {
            TitleScreen::SetMessages("Account locked as we suspect it has been stolen.",
                                     "Please visit the support page for assistance.", "");
        } else {
            TitleScreen::ResetScreen(false);
        }
        painter.Messages(x1 + 180, y + 30, 15, YELLOW);
        painter.Button(x1 + 107, y + 85, "Support Page", x1 + 180, y + 110);
        painter.Button(x1 + 107, y + 135, "Back", x1 + 180, y + 160);
        break;
    case Mode::PENDING_TRANSACTIONS:
    case Mode::TRANSACTIONS_FAILED:
        painter.Messages(x2, y + 30, 15, YELLOW);
        painter.WrappedButton(x1 + 27, y + 100, TitleScreen::m_mode == Mode::PENDING_TRANSACTIONS ? "Apply" : "Retry");
        painter.WrappedButton(x1 + 187, y + 100, "Skip");
        break;
    case Mode::APPLYING_TRANSACTIONS:
    case Mode::TRANSACTIONS_APPLIED:
        painter.Messages(x2, y + 30, 15, YELLOW);
        break;
    case Mode::GAME_CENTER_WAIT:
    case Mode::GOOGLE_WAIT:
    case Mode::STEAM_CONNECT:
    case Mode::WEB_LOGIN_WAIT:
    case Mode::STEAM_WINDOW_WAIT:
        painter.Messages(x1 + 180, y + 30, 15, YELLOW);
        break;
    case Mode::LOGIN_NOTICE:
        painter.Messages(x1 + 180, y + 50, 25, YELLOW);
        painter.Button(x1 + 107, y + 120, "Ok", x1 + 180, y + 145);
        break;
    case Mode::UPDATE_REQUIRED:
        painter.Messages(x1 + 180, y + 50, 25, YELLOW);
        painter.Button(x1 + 107, y + 110, "Update App", x1 + 180, y + 135);
        break;
    default:
        break;
    }
}

void DrawLoginUnderWay(const Painter& painter)
{
    const int32_t x1 = TitleScreen::m_boxX;
    const int32_t x2 = TitleScreen::m_centreX;
    const int32_t y = TitleScreen::m_boxY;
    if (const IndexedSprite* pBox = TitleScreen::m_titleBox.get()) {
        painter.surface.DrawIndexedSprite(*pBox, x2 - pBox->GetWidth() / 2, y + 100 - pBox->GetHeight() / 2);
    }
    painter.Messages(x1 + 180, y + 30, 15, YELLOW);
    switch (TitleScreen::m_mode) {
    case Mode::CREDENTIAL_LOGIN:
    case Mode::WELCOME:
    case Mode::WORLD_WARNING:
    case Mode::AUTHENTICATOR:
    case Mode::DATE_OF_BIRTH:
    case Mode::ACCOUNT_READY:
    case Mode::PENDING_TRANSACTIONS:
    case Mode::TRANSACTIONS_APPLIED:
    case Mode::LOGIN_NOTICE:
        break;
    default:
        DrawCredentialLines(painter, x1 + 70, x1 + 110, x1 + 72, y + 82, false, false);
        break;
    }
}

void DrawFooter(const Painter& painter, int32_t footerY)
{
    const TitleScreen::FrameContext& frame = painter.frame;
    const int32_t x0 = TitleScreen::m_originX;
    const int32_t x2 = TitleScreen::m_centreX;
    painter.Frame(TitleScreen::m_titleMute, frame.m_muted ? 1 : 0, x0 + 710, footerY - 55);
    const vmk::vector<vmk::shared_ptr<IndexedSprite>>& slider = TitleScreen::m_volumeSlider;
    for (size_t i = 1; i < slider.size(); ++i) {
        painter.Sprite(slider[i], x0 + 616 + 26 * (static_cast<int32_t>(i) - 1), footerY - 82);
    }
    const int32_t knob = frame.m_muted ? 0 : std::clamp(frame.m_titleVolume, 0, 100) / 25;
    painter.Frame(slider, 0, x0 + 616 + 26 * knob, footerY - 82);
    if (frame.m_clientState < 6 || !frame.m_english) {
        return;
    }
    painter.Sprite(TitleScreen::m_worldButton, x0 + 20, footerY - 55);
    char world[32];
    snprintf(world, sizeof world, "World %d", frame.m_worldId);
    painter.Centre(frame.m_pSmallFont, world, x0 + 70, footerY - 40, WHITE);
    const bool loading =
        TitleScreen::m_pWorldListFetch != nullptr && TitleScreen::m_pWorldListFetch->IsRequestRunning();
    const char* pSwitchLine = loading ? "Loading..." : (TitleScreen::m_touchLayout ? "Tap to switch" : "Click to switch");
    painter.Centre(frame.m_pSmallFont, pSwitchLine, x0 + 70, footerY - 26, WHITE);
    const vmk::shared_ptr<IndexedSprite>& box =
        painter.Radio(TitleScreen::m_defaultWorldChecked, TitleScreen::m_defaultWorldHover);
    painter.Sprite(box, x2 - 285, footerY - 82);
    painter.Text(frame.m_pSmallFont, "Set default?", x2 + (box != nullptr ? box->GetWidth() : 0) - 368, footerY - 69,
                 YELLOW);

    // The terms line and its link rectangles.
    constexpr std::string_view TERMS_WORD = "Terms and Conditions";
    constexpr std::string_view PRIVACY_WORD = "Privacy Policy";
    constexpr std::string_view LICENCE_WORD = "Software Licence";
    vmk::string line = "Use of this game is subject to our <col=ffd200>";
    line += TERMS_WORD;
    if (TitleScreen::m_touchLayout) {
        line += "</col>, <col=ffd200>";
        line += PRIVACY_WORD;
        line += "</col> and <col=ffd200>";
        line += LICENCE_WORD;
        line += "</col>.";
    } else {
        line += "</col> and <col=ffd200>";
        line += PRIVACY_WORD;
        line += "</col>.";
    }
    painter.Centre(frame.m_pSmallFont, line, x2, footerY - 26, WHITE);
    const int32_t left = x2 - painter.SmallWidth(line) / 2;
    const auto rectOf = [&](std::string_view word) {
        const size_t at = line.find(word);
        ScreenRect rect;
        if (at != vmk::string::npos) {
            rect = {left + painter.SmallWidth(std::string_view(line).substr(0, at)), footerY - 26,
                    painter.SmallWidth(word), 11};
        }
        return rect;
    };
    TitleScreen::m_termsLinkRect = rectOf(TERMS_WORD);
    TitleScreen::m_privacyLinkRect = rectOf(PRIVACY_WORD);
    TitleScreen::m_licenceLinkRect = TitleScreen::m_touchLayout ? rectOf(LICENCE_WORD) : ScreenRect{};
}

} // namespace

TitleScreen::FrameContext TitleScreen::MakeFrameContext(Client& client)
{
    FrameContext frame;
    frame.m_clientState = client.GetState();
    frame.m_tick = client.GetTickCount();
    frame.m_nowMs = Client::NowMs();
    const tidemark::KVRPixToolkit* pToolkit = client.GetToolkit();
    const float scale = pToolkit != nullptr && pToolkit->GetCanvasScale() > 0.0f ? pToolkit->GetCanvasScale() : 1.0f;
    frame.m_canvasWidth = client.GetCanvasWidth();
    frame.m_canvasHeight = client.GetCanvasHeight();
    int32_t safeX = 0;
    int32_t safeY = 0;
    int32_t safeWidth = 0;
    int32_t safeHeight = 0;
    client.GetSafeRect(safeX, safeY, safeWidth, safeHeight);
    frame.m_safeLeft = static_cast<int32_t>(static_cast<float>(safeX) / scale);
    frame.m_safeHeight =
        safeHeight > 0 ? static_cast<int32_t>(static_cast<float>(safeHeight) / scale) : frame.m_canvasHeight;
    frame.m_loadingPercent = g_loadingPercent;
    frame.m_worldId = client.GetConfig().GetWorldId();
    const Language* pLanguage = client.GetConfig().GetLanguage();
    frame.m_english = pLanguage == nullptr || pLanguage == Language::ENGLISH;
    frame.m_rememberUserName = client.GetSession().IsUserNameRemembered();
    OptionStoreService& options = *client.GetServices().m_pDeviceOptions;
    frame.m_hideUserName = options.GetValue("HideUserName", 0) != 0;
    frame.m_muted = options.GetValue("MuteTitleScreen", 0) != 0;
    frame.m_titleVolume = options.GetValue("TitleVolume", 100);
    frame.m_dateEntry = client.GetSession().GetTitleScreenFlag();
    frame.m_uiScale = pToolkit != nullptr && pToolkit->GetUIScale() > 0.0f ? pToolkit->GetUIScale() : 1.0f;
    frame.m_defaultWorldId = options.GetValue("DefaultWorldId", -1);
    if (FontService* pFonts = client.GetServices().m_pFonts.get()) {
        frame.m_pTitleFont = pFonts->GetFont(FontService::TITLE_FONT).get();
        frame.m_pSmallFont = pFonts->GetFont(FontService::SMALL_FONT).get();
    }
    return frame;
}

void TitleScreen::DrawFrame(const FrameContext& frame, tidemark::Pix2D& surface)
{
    surface.ResetClip();
    surface.Clear();
    m_originX = ComputeOriginX(frame.m_canvasWidth, frame.m_safeLeft);
    m_boxX = m_originX + TITLE_BOX_LEFT_OFFSET;
    m_centreX = m_originX + 382;
    const int32_t pictureHeight = m_titleImage != nullptr ? m_titleImage->GetHeight() : frame.m_safeHeight;
    const int32_t footerY = std::min(frame.m_safeHeight, pictureHeight);
    const size_t slots = m_volumeSlider.empty() ? 0 : m_volumeSlider.size() - 1;
    m_volumeSliderRects.resize(slots);
    for (size_t i = 0; i < slots; ++i) {
        const IndexedSprite* pTrack = m_volumeSlider[1].get();
        m_volumeSliderRects[i] = {m_originX + 616 + 26 * static_cast<int32_t>(i), footerY - 82,
                                  pTrack != nullptr ? pTrack->GetWidth() : 0, pTrack != nullptr ? pTrack->GetHeight() : 0};
    }
    if (m_worldSelectOpen) {
        DrawWorldSelect(frame, surface);
        return;
    }
    if (m_revealStart < 0) {
        m_revealStart = frame.m_nowMs + REVEAL_DELAY_MS;
        m_revealEnd = frame.m_nowMs + REVEAL_END_MS;
        return;
    }
    if (frame.m_nowMs < m_revealStart) {
        return;
    }
    if (frame.m_nowMs < m_revealEnd) {
        const double f = 1.0 - static_cast<double>(m_revealEnd - frame.m_nowMs) / 600.0;
        const int32_t h = static_cast<int32_t>(f * f * f * static_cast<double>(surface.GetWidth() / 2));
        surface.SetClip(m_centreX - h, 0, m_centreX + h, REVEAL_BOTTOM);
    }
    const Painter painter{frame, surface};
    DrawBackground(painter);
    if (m_pFlames != nullptr && frame.m_nowMs >= m_revealEnd) {
        // Advanced once; the second call finds no tick gone.
        m_pFlames->AdvanceAndDraw(static_cast<int32_t>(frame.m_tick), m_originX - 22, surface);
        m_pFlames->AdvanceAndDraw(static_cast<int32_t>(frame.m_tick), m_originX + 659, surface);
    }
    const int32_t state = frame.m_clientState;
    if (state == Client::CLIENT_STATE_LOADING || state == Client::CLIENT_STATE_TITLE_LOADING) {
        DrawLoadingBox(painter);
    }
    if (state == Client::CLIENT_STATE_LOGIN || m_mode == Mode::CREDENTIAL_LOGIN) {
        DrawLoginUnderWay(painter);
    }
    if (state == Client::CLIENT_STATE_TITLE || state == Client::CLIENT_STATE_TITLE_2) {
        DrawModeBox(painter);
    }
    DrawFooter(painter, footerY);
    surface.ResetClip();
}

void TitleScreen::DrawComponentFlames(int32_t cycle, int32_t x, tidemark::Pix2D& surface)
{
    if (m_pFlames != nullptr) {
        m_pFlames->AdvanceAndDraw(cycle, x, surface);
    }
}

void TitleScreen::Draw(Client& client, tidemark::Pix2D& surface)
{
    if (m_backgroundMode) {
        // The title logs in without the player: nothing of it is shown.
        g_titleDrawWarnings.Warn("The title screen was asked to draw in background mode; nothing is drawn.");
        return;
    }
    if (m_worldSelectOpen) {
        LoadWorldSelectSprites(client);
    }
    DrawFrame(MakeFrameContext(client), surface);
    if (m_mode == Mode::CREDENTIAL_LOGIN && client.GetState() != Client::CLIENT_STATE_LOGIN) {
        StartCredentialLogin(client, m_touchLayout && client.GetLoginManager().GetWrapper() != nullptr);
    }
    PublishLoginBox();
}

void TitleScreen::Update(Client& client, tidemark::Pix2D& surface)
{
    (void)surface;
    UpdateTitle(client);
    PublishLoginBox();
}

} // namespace zun
