#include "platform/coretext/fontmanager/FontManager.h"

#include "libs/vmk/Containers.h"

#include <cstring>
#include <functional>
#include <mutex>
#include <string_view>

namespace zun::platform {

namespace {

std::mutex g_fontMutex;
vmk::vector<size_t> g_registeredFonts;

bool IsFontFile(const uint8_t* pData, size_t size)
{
    static const uint8_t OPEN_TYPE[4] = {'O', 'T', 'T', 'O'};
    static const uint8_t TRUE_TYPE[4] = {0, 1, 0, 0};
    // A table directory: the tag, a table count and three more 16-bit words.
    return size >= 12 && (memcmp(pData, OPEN_TYPE, 4) == 0 || memcmp(pData, TRUE_TYPE, 4) == 0);
}

} // namespace

bool FontManager::RegisterFontForProcess(const uint8_t* pData, size_t size, PlatformError& error)
{
    if (pData == nullptr || !IsFontFile(pData, size)) {
        error = PlatformError(ERROR_DOMAIN, ERROR_INVALID_FONT);
        error.SetUserInfo(PlatformError::LOCALIZED_DESCRIPTION_KEY, "The file is not a valid font file.");
        return false;
    }
    const size_t hash = std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(pData), size));
    std::lock_guard<std::mutex> lock(g_fontMutex);
    for (const size_t registered : g_registeredFonts) {
        if (registered == hash) {
            error = PlatformError(ERROR_DOMAIN, ERROR_ALREADY_REGISTERED);
            error.SetUserInfo(PlatformError::LOCALIZED_DESCRIPTION_KEY, "The font is already registered.");
            return false;
        }
    }
    g_registeredFonts.push_back(hash);
    return true;
}

uint32_t FontManager::GetRegisteredFontCount()
{
    std::lock_guard<std::mutex> lock(g_fontMutex);
    return static_cast<uint32_t>(g_registeredFonts.size());
}

void FontManager::Reset()
{
    std::lock_guard<std::mutex> lock(g_fontMutex);
    g_registeredFonts.clear();
}

} // namespace zun::platform
