#pragma once
// The title screen's modes (the screens of its login box), the sign-in
// routes and the actions that wait behind the terms and world-warning gates.

#include <cstdint>

namespace zun {

enum class TitleScreenMode : int32_t {
    WELCOME = 0,
    WORLD_WARNING = 1,
    LOGIN_BOX = 2,
    INVALID_LOGIN = 3,
    AUTHENTICATOR = 4,
    FORGOTTEN_PASSWORD = 5,
    PAGE_OPENED = 6,
    DATE_OF_BIRTH = 7,
    TERMS_NOTICE = 8,
    LOGIN_ERROR = 9,
    ACCOUNT_READY = 10,
    SIGN_OUT_CONFIRM = 11,
    ACCEPT_TERMS = 12,
    TERMS_DECLINED = 13,
    ACCOUNT_DISABLED = 14,
    GAME_CENTER_WAIT = 15,
    PENDING_TRANSACTIONS = 16,
    APPLYING_TRANSACTIONS = 17,
    TRANSACTIONS_APPLIED = 18,
    TRANSACTIONS_FAILED = 19,
    CREDENTIAL_LOGIN = 20,
    UPDATE_REQUIRED = 22,
    GOOGLE_WAIT = 23,
    LOGIN_NOTICE = 24,
    STEAM_WELCOME = 26,
    STEAM_CONNECT = 27,
    STEAM_LINK_WARNING = 28,
    WEB_LOGIN_WAIT = 30,
    STEAM_WINDOW_WAIT = 31,
};

enum class LoginProvider : int32_t {
    NONE = 0,
    CREDENTIALS = 1,
    STEAM = 2,
    GOOGLE = 3,
    GAME_CENTER = 4,
    WEB = 5,
};

enum class PendingAction : int32_t {
    NONE = -1,
    CREATE_ACCOUNT = 0,
    EXISTING_ACCOUNT = 1,
    GAME_CENTER = 2,
    GOOGLE = 3,
    PLAY_SIGNED_IN = 4,
    STEAM = 5,
};

// Input latched between two updates, in UI pixels.
struct TitleInput {
    static constexpr uint8_t NO_CHAR = 0xff;
    int32_t pointerX = 0;
    int32_t pointerY = 0;
    bool click = false;
    bool enter = false;
    bool backspace = false;
    bool escape = false;
    bool tab = false;
    bool left = false;
    bool right = false;
    uint8_t keyChar = NO_CHAR;
};

} // namespace zun
