#pragma once
// File-scope globals of the client unit: a few constants and character
// sets, the analytics event tokens, and the title screen's and login box's
// working state (typed credentials, message lines, layout anchors and click
// areas). They exist from static initialisation on with the values below;
// the title screen, the login box, the loading stage and the login sequence
// change them, on the logic thread only.
//
// The title images, the world list, the title input listener and the
// ambient sounds are kept by the modules that specify them.

#include "libs/vmk/Containers.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace zun {

// File id of the graphics-defaults record.
inline constexpr int32_t GraphicsDefaultsFileId = 3;
// Font ids handed to the minimenu's font loader.
extern const vmk::vector<int32_t> g_minimenuFontIds;
// Divisor from a natural to a base-2 logarithm.
inline constexpr double g_ln2 = 0.6931471805599453;
// Shown in the build information; this build has neither.
extern const vmk::string g_buildBranch;
extern const vmk::string g_buildCommitHash;

// What the user-name fields accept, byte by byte: A-Z, a-z, 0-9 and 33
// signs, the pound sign as its two UTF-8 bytes (each accepted on its own).
inline constexpr std::string_view LoginNameCharacters =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
    "!\"\xC2\xA3$%^&*()-_=+[{]};:'@#~,<.>/?\\| ";
inline constexpr std::string_view PinDigits = "1234567890";

// Most characters a field holds; a character typed into a full field is
// dropped.
inline constexpr size_t LOGIN_NAME_MAX_LENGTH = 320;
inline constexpr size_t PASSWORD_MAX_LENGTH = 20;
inline constexpr size_t PIN_MAX_LENGTH = 6;

// A character code equal to one of the set's bytes.
bool IsLoginNameCharacter(int32_t code);
bool IsPinDigit(int32_t code);
// Appends the code's byte when it is in the set and the field has room;
// true when it did. Used by the user-name fields and the PIN field.
bool TypeLoginNameCharacter(vmk::string& field, int32_t code);
bool TypePinDigit(vmk::string& field, int32_t code);

// Margins (x, y) of the developer console's panels; the console's output
// panel takes the last two pairs.
struct ConsoleInset {
    int32_t m_x;
    int32_t m_y;
};
inline constexpr std::array<ConsoleInset, 4> ConsoleInsets = {{{8, 4}, {8, 4}, {8, 0}, {8, 8}}};

// The event names under which the analytics and attribution services record
// one sign-in or title-screen event each.
struct AnalyticsEventTokens {
    static constexpr const char* LOGIN_INVALID_CREDENTIALS = "lq7c2v";
    static constexpr const char* RECOVERY_OPENED = "r4kd9x";
    static constexpr const char* RECOVERY_RESULT = "r8m2tz";
    static constexpr const char* RECOVERY_HELP = "r6h3wq";
    static constexpr const char* GAME_CENTER_SIGN_IN = "g3n6wa";
    static constexpr const char* WEB_SIGN_IN = "w5p1ke";
    static constexpr const char* ACCOUNT_CREATION_LINK = "c9h4jb";
    static constexpr const char* TITLE_FIRST_RUN = "t1f7qs";
    static constexpr const char* TITLE_EXISTING_ACCOUNT = "t2e5mu";
    static constexpr const char* TITLE_NEW_ACCOUNT = "t3n8dy";
    static constexpr const char* TITLE_SIGN_IN_CHOICE = "t4s2hc";
    static constexpr const char* TITLE_PLAY_NOW = "t6p9lr";
    static constexpr const char* SPARE_1 = "x7a3fn";
    static constexpr const char* SPARE_2 = "x8b6gv";
};

// A click area: (x, y, width, height), or (centre x, y, width, height)
// where a user says so.
struct ScreenRect {
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_width = 0;
    int32_t m_height = 0;
};

// Drawing data of one volume slider image after the first.
struct VolumeSliderPart {
    int32_t m_values[4] = {};
};

// The loading stage's text and percentage, drawn by the loading bar and the
// title screen. The percentage is 10 until the stage sets one.
inline constexpr int32_t LOADING_PERCENT_AT_START = 10;
extern vmk::string g_loadingText;
extern int32_t g_loadingPercent;

// Title screen and login box state.
extern vmk::string g_troubleLinkText;
// The help link's and the "still having trouble" link's areas (centre x).
extern ScreenRect g_helpLinkAreas[2];
extern vmk::string g_loginUsername;
// Emptied with WipeLoginPassword, which overwrites the bytes first.
extern vmk::string g_loginPassword;
extern vmk::string g_accountName;
extern vmk::string g_previousLoginUsername;
extern vmk::string g_previousAccountName;
// DD/MM/YYYY, one digit per string.
extern vmk::string g_dateOfBirthDigits[8];
extern vmk::string g_loginPin;
extern vmk::string g_worldWarningTitle;
extern vmk::string g_loginMessageLine1;
extern vmk::string g_loginMessageLine2;
extern vmk::string g_loginMessageLine3;
extern ScreenRect g_titleButtonAreas[2];
extern vmk::vector<VolumeSliderPart> g_volumeSliderParts;
extern ScreenRect g_legalLinkAreas[3];
inline constexpr int32_t TITLE_BOX_TOP = 171;
inline constexpr int32_t TITLE_BOX_LEFT_OFFSET = 202;
extern int32_t g_titleBoxTop;
extern float g_titleBoxTopFloat;
extern int32_t g_titleBoxLeft;
extern bool g_worldListLayoutReady;

// Overwrites the typed password's bytes, then empties it.
void WipeLoginPassword();

} // namespace zun
