#include "projects/etclient/input/ClientInputListener.h"

#include "libs/tidemark/etrendercore/KVRPixToolkit.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/StringRoutines.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/ClientGlobals.h"

#include <iterator>
#include <string_view>

namespace zun {

ClientInputListener g_clientInputListener;

namespace {

// The login box compares the typed 16-bit character with 94 ASCII
// characters, so nothing above 126 (not even the pound sign, whose UTF-8
// bytes the user-name fields of the other screens take) enters the name.
constexpr std::string_view USER_NAME_CHARACTERS =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789!\"$%^&*()-_=+[{]};:'@#~,<.>/?\\| ";
static_assert(USER_NAME_CHARACTERS.size() == 94);

// Positions arrive in screen pixels; the title screen works in the canvas.
void ToCanvas(int32_t screenX, int32_t screenY, int32_t& canvasX, int32_t& canvasY)
{
    canvasX = screenX;
    canvasY = screenY;
    const Client* pClient = Client::m_pMyThis;
    if (pClient != nullptr && pClient->GetToolkit() != nullptr) {
        pClient->GetToolkit()->GetTarget().ScreenToCanvas(screenX, screenY, canvasX, canvasY);
    }
}

bool IsAsciiIn(std::string_view set, uint16_t character)
{
    return character < 128 && set.find(static_cast<char>(character)) != std::string_view::npos;
}

// Appends the character's byte when the text has room.
void AppendTyped(vmk::string& text, size_t limit, uint16_t character)
{
    if (text.size() < limit) {
        text.push_back(static_cast<char>(UnicodeToCp1252(character)));
    }
}

void RemoveLastTyped(vmk::string& text)
{
    if (!text.empty()) {
        // The password is one of these texts: leave no byte of it behind.
        text.back() = '\0';
        text.pop_back();
    }
}

} // namespace

bool ClientInputListener::IsGameCharacter(uint16_t character)
{
    if ((character >= 32 && character <= 126) || (character >= 128 && character <= 159) ||
        (character >= 161 && character <= 255)) {
        return true;
    }
    // The code points Windows-1252 assigns to its bytes 0x80..0x9F.
    return character > 255 && UnicodeToCp1252(character) != '?';
}

bool ClientInputListener::IsUserNameCharacter(uint16_t character)
{
    return IsAsciiIn(USER_NAME_CHARACTERS, character);
}

uint8_t* ClientInputListener::FindKeyFlag(int32_t keyCode)
{
    for (size_t i = 0; i < std::size(KEY_CODES); ++i) {
        if (KEY_CODES[i] == keyCode) {
            return &m_keyFlags[i];
        }
    }
    return nullptr;
}

bool ClientInputListener::KeyDown(int32_t keyCode, int64_t timeMs)
{
    if (uint8_t* pFlag = FindKeyFlag(keyCode)) {
        *pFlag = 1;
    }
    return KeyPressed(keyCode, timeMs);
}

bool ClientInputListener::KeyPressed(int32_t keyCode, int64_t)
{
    if (keyCode == KEY_DELETE) {
        DeleteCharacter();
    }
    return true;
}

bool ClientInputListener::KeyReleased(int32_t keyCode, int64_t)
{
    if (uint8_t* pFlag = FindKeyFlag(keyCode)) {
        *pFlag = 0;
    }
    return true;
}

bool ClientInputListener::KeyTyped(uint16_t character, int64_t)
{
    if (character >= '0' && character <= '9') {
        m_lastDigit = static_cast<uint8_t>(character);
    }
    if (m_pLoginBox == nullptr) {
        return true;
    }
    const LoginBoxState& box = *m_pLoginBox;
    const int32_t state = box.m_loginState;
    if (state == LOGIN_STATE_LOGIN_BOX && box.m_focusedField == LoginBoxState::FIELD_PASSWORD) {
        if (IsGameCharacter(character)) {
            AppendTyped(g_loginPassword, PASSWORD_LIMIT, character);
        }
    } else if ((state == LOGIN_STATE_LOGIN_BOX && box.m_focusedField == LoginBoxState::FIELD_USER_NAME) ||
               state == LOGIN_STATE_USER_NAME) {
        if (IsUserNameCharacter(character)) {
            AppendTyped(g_loginUsername, USER_NAME_LIMIT, character);
        }
    } else if (state == LOGIN_STATE_CODE) {
        if (IsPinDigit(character)) {
            AppendTyped(g_loginPin, CODE_LIMIT, character);
        }
    }
    return true;
}

void ClientInputListener::DeleteCharacter()
{
    if (m_pLoginBox == nullptr) {
        return;
    }
    LoginBoxState& box = *m_pLoginBox;
    switch (box.m_loginState) {
    case LOGIN_STATE_LOGIN_BOX:
        if (box.m_focusedField == LoginBoxState::FIELD_PASSWORD) {
            RemoveLastTyped(g_loginPassword);
        } else if (box.m_focusedField == LoginBoxState::FIELD_USER_NAME) {
            RemoveLastTyped(g_loginUsername);
        }
        break;
    case LOGIN_STATE_USER_NAME:
        RemoveLastTyped(g_loginUsername);
        break;
    case LOGIN_STATE_CODE:
        RemoveLastTyped(g_loginPin);
        break;
    case LOGIN_STATE_ENTRY_FIELDS: {
        // The index is the title screen's own: one outside the fields is a
        // broken invariant.
        constexpr int32_t FIELD_COUNT = static_cast<int32_t>(std::size(g_dateOfBirthDigits));
        ZUN_ASSERT(box.m_entryIndex >= 0 && box.m_entryIndex < FIELD_COUNT);
        if (g_dateOfBirthDigits[box.m_entryIndex].empty() && box.m_entryIndex > 0) {
            --box.m_entryIndex;
        }
        g_dateOfBirthDigits[box.m_entryIndex].clear();
        break;
    }
    default:
        break;
    }
}

bool ClientInputListener::IsClickKind(int32_t kind)
{
    const uint32_t unsignedKind = static_cast<uint32_t>(kind);
    if (unsignedKind <= 1) {
        return true;
    }
    return unsignedKind == 4 &&
           (Client::m_pMyThis == nullptr || !Client::m_pMyThis->GetInput().IsIgnoringKind4Clicks());
}

void ClientInputListener::RecordClick(int32_t canvasX, int32_t canvasY)
{
    m_clickX = canvasX;
    m_clickY = canvasY;
    m_clickPending = true;
}

bool ClientInputListener::PointerPressed(int32_t button, int32_t kind, int32_t x, int32_t y, int64_t)
{
    int32_t canvasX = 0;
    int32_t canvasY = 0;
    ToCanvas(x, y, canvasX, canvasY);
    if (m_pressMode == 0) {
        m_pressedButton = button + 1;
        return true;
    }
    if (button == 0 && !m_clickPending && IsClickKind(kind)) {
        RecordClick(canvasX, canvasY);
    }
    return true;
}

bool ClientInputListener::PointerReleased(int32_t, int32_t kind, int32_t x, int32_t y, int64_t)
{
    int32_t canvasX = 0;
    int32_t canvasY = 0;
    ToCanvas(x, y, canvasX, canvasY);
    if (m_pressMode == 0 && m_pressedButton == 1 && !m_clickPending && IsClickKind(kind)) {
        RecordClick(canvasX, canvasY);
    }
    return true;
}

bool ClientInputListener::PointerMoved(int32_t x, int32_t y, int64_t)
{
    int32_t canvasX = 0;
    int32_t canvasY = 0;
    ToCanvas(x, y, canvasX, canvasY);
    if (!m_clickPending) {
        m_clickX = canvasX;
        m_clickY = canvasY;
    }
    return true;
}

bool ClientInputListener::ValueEventB(int32_t fieldIndex, int64_t)
{
    if (m_pLoginBox != nullptr && m_pLoginBox->m_loginState == LOGIN_STATE_LOGIN_BOX) {
        m_pLoginBox->m_focusedField = fieldIndex;
    }
    return true;
}

void ClientInputListener::Reset()
{
    m_pressMode = 0;
    m_pressedButton = 0;
}

} // namespace zun
