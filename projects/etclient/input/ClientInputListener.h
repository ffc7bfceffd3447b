#pragma once
// The input handler of the title screen and its login box. The title
// screen's asset loading installs it in the client's input listener; every
// event it is given counts as handled. It draws nothing and sends nothing:
// pointer events become a pending click (canvas position) and key events
// six key flags, which the title screen's update reads and clears; typed
// characters and the delete key edit the login texts directly (by the login
// box's state).
//
// One instance for the process (g_clientInputListener). Logic thread only:
// the events arrive from the input listener's dispatch in the client's tick,
// and the title screen reads the record on the same thread.

#include "libs/tidemark/quorl3/client/input/InputHandler.h"
#include "libs/vmk/Containers.h"
#include "projects/etclient/ClientGlobals.h"

#include <cstdint>

namespace zun {

// The title screen's login-box state that typing depends on: the login
// state, the focused field of the login box and the current entry field of
// login state 7. The title screen owns it and points the listener at it.
// The texts typed into are the client's login globals (g_loginUsername,
// g_loginPassword, g_loginPin, g_dateOfBirthDigits).
struct LoginBoxState {
    static constexpr int32_t FIELD_USER_NAME = 0;
    static constexpr int32_t FIELD_PASSWORD = 1;

    int32_t m_loginState = 0;
    int32_t m_focusedField = FIELD_USER_NAME;
    int32_t m_entryIndex = 0;
};

class ClientInputListener final : public tidemark::InputHandler {
public:
    // Key codes that have a flag, in flag order.
    static constexpr int32_t KEY_CODES[6] = {84, 85, 13, 80, 96, 97};
    static constexpr int32_t KEY_DELETE = 85;
    static constexpr uint8_t NO_DIGIT = 0xff;
    static constexpr size_t PASSWORD_LIMIT = PASSWORD_MAX_LENGTH;
    static constexpr size_t USER_NAME_LIMIT = LOGIN_NAME_MAX_LENGTH;
    static constexpr size_t CODE_LIMIT = PIN_MAX_LENGTH;

    // Login states whose texts typing edits.
    static constexpr int32_t LOGIN_STATE_LOGIN_BOX = 2;
    static constexpr int32_t LOGIN_STATE_CODE = 4;
    static constexpr int32_t LOGIN_STATE_USER_NAME = 5;
    static constexpr int32_t LOGIN_STATE_ENTRY_FIELDS = 7;

    bool KeyDown(int32_t keyCode, int64_t timeMs) override;
    // The second stage of a key press: the delete key edits the texts.
    bool KeyPressed(int32_t keyCode, int64_t timeMs) override;
    bool KeyReleased(int32_t keyCode, int64_t timeMs) override;
    bool KeyTyped(uint16_t character, int64_t timeMs) override;
    bool PointerPressed(int32_t button, int32_t kind, int32_t x, int32_t y, int64_t timeMs) override;
    bool PointerReleased(int32_t button, int32_t kind, int32_t x, int32_t y, int64_t timeMs) override;
    bool PointerDragged(int32_t, int32_t, int32_t, int64_t) override { return true; }
    bool PointerMoved(int32_t x, int32_t y, int64_t timeMs) override;
    bool PositionEvent(int32_t, int32_t, int64_t) override { return true; }
    bool ValueEventA(int32_t, int64_t) override { return true; }
    // Focuses the login box's field of that index (login state 2 only).
    bool ValueEventB(int32_t fieldIndex, int64_t timeMs) override;
    void Reset() override;

    // Whether the character is one of the game's: 32..126, 128..159,
    // 161..255 and the 27 characters Windows-1252 puts at 0x80..0x9F.
    static bool IsGameCharacter(uint16_t character);
    // The 94 characters a user name may hold.
    static bool IsUserNameCharacter(uint16_t character);

    // Null: typing edits nothing.
    void SetLoginBox(LoginBoxState* pState) { m_pLoginBox = pState; }
    LoginBoxState* GetLoginBox() const { return m_pLoginBox; }

    // The record the title screen reads and clears.
    uint8_t m_pressMode = 1;
    int32_t m_pressedButton = 0;
    int32_t m_clickX = 0;
    int32_t m_clickY = 0;
    bool m_clickPending = false;
    uint8_t m_keyFlags[6] = {0, 0, 0, 0, 0, 0};
    uint8_t m_lastDigit = NO_DIGIT;

    // The flag of a key code, or null for codes without one.
    uint8_t* FindKeyFlag(int32_t keyCode);

private:
    // Whether a pointer of this kind may click (kinds compare unsigned).
    static bool IsClickKind(int32_t kind);
    void RecordClick(int32_t canvasX, int32_t canvasY);
    void DeleteCharacter();

    LoginBoxState* m_pLoginBox = nullptr;
};

extern ClientInputListener g_clientInputListener;

} // namespace zun
