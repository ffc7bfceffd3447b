#include "projects/etclient/ClientGlobals.h"

#include <cstring>

namespace zun {

// Created in this order by static initialisation, destroyed in reverse.
const vmk::vector<int32_t> g_minimenuFontIds = {0, 1, 2, 3, 4, 5};
const vmk::string g_buildBranch = "unknown";
const vmk::string g_buildCommitHash = "unknown";

vmk::string g_loadingText;
int32_t g_loadingPercent = LOADING_PERCENT_AT_START;
vmk::string g_troubleLinkText;
ScreenRect g_helpLinkAreas[2];
vmk::string g_loginUsername;
vmk::string g_loginPassword;
vmk::string g_accountName;
vmk::string g_previousLoginUsername;
vmk::string g_previousAccountName;
vmk::string g_dateOfBirthDigits[8];
vmk::string g_loginPin;
vmk::string g_worldWarningTitle;
vmk::string g_loginMessageLine1;
vmk::string g_loginMessageLine2;
vmk::string g_loginMessageLine3;
ScreenRect g_titleButtonAreas[2];
vmk::vector<VolumeSliderPart> g_volumeSliderParts;
ScreenRect g_legalLinkAreas[3];
int32_t g_titleBoxTop = TITLE_BOX_TOP;
float g_titleBoxTopFloat = static_cast<float>(TITLE_BOX_TOP);
// The title area's horizontal offset is 0 at start-up.
int32_t g_titleBoxLeft = TITLE_BOX_LEFT_OFFSET;
bool g_worldListLayoutReady = false;

namespace {

bool InSet(std::string_view set, int32_t code)
{
    return code >= 0 && code <= 0xFF && set.find(static_cast<char>(code)) != std::string_view::npos;
}

bool TypeInto(vmk::string& field, int32_t code, std::string_view set, size_t maxLength)
{
    if (!InSet(set, code) || field.size() >= maxLength) {
        return false;
    }
    field += static_cast<char>(code);
    return true;
}

} // namespace

bool IsLoginNameCharacter(int32_t code)
{
    return InSet(LoginNameCharacters, code);
}

bool IsPinDigit(int32_t code)
{
    return InSet(PinDigits, code);
}

bool TypeLoginNameCharacter(vmk::string& field, int32_t code)
{
    return TypeInto(field, code, LoginNameCharacters, LOGIN_NAME_MAX_LENGTH);
}

bool TypePinDigit(vmk::string& field, int32_t code)
{
    return TypeInto(field, code, PinDigits, PIN_MAX_LENGTH);
}

void WipeLoginPassword()
{
    if (!g_loginPassword.empty()) {
        // Through a volatile pointer, so the stores are not dropped as dead.
        volatile char* pBytes = g_loginPassword.data();
        for (size_t i = 0; i < g_loginPassword.size(); ++i) {
            pBytes[i] = 0;
        }
    }
    g_loginPassword.clear();
}

} // namespace zun
