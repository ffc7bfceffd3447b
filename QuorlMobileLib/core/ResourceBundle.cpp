#include "QuorlMobileLib/core/ResourceBundle.h"

#include "QuorlMobileLib/core/MobileLog.h"
#include "platform/coretext/fontmanager/FontManager.h"
#include "platform/foundation/bundle/MainBundle.h"

#include <cstdio>
#include <sys/stat.h>

namespace zun {

namespace {

bool ReadFontFile(const vmk::string& path, vmk::vector<uint8_t>& bytes)
{
    FILE* pFile = fopen(path.c_str(), "rb");
    if (pFile == nullptr) {
        return false;
    }
    struct stat status;
    bool ok = fstat(fileno(pFile), &status) == 0 && S_ISREG(status.st_mode) &&
              static_cast<uint64_t>(status.st_size) <= ResourceBundle::MAX_FONT_BYTES;
    if (ok) {
        bytes.resize(static_cast<size_t>(status.st_size));
        ok = fread(bytes.data(), 1, bytes.size(), pFile) == bytes.size();
    }
    fclose(pFile);
    return ok;
}

} // namespace

ResourceBundle& ResourceBundle::sharedInstance()
{
    static ResourceBundle s_instance;
    return s_instance;
}

std::optional<vmk::string> ResourceBundle::bundle()
{
    return sharedInstance().m_bundle;
}

ResourceBundle::ResourceBundle() : m_bundle(platform::PathForResource(BUNDLE_NAME, BUNDLE_TYPE))
{
    for (const char* pName : FONT_NAMES) {
        loadCustomFont(pName);
    }
}

void ResourceBundle::loadCustomFont(std::string_view name)
{
    if (!m_bundle) {
        return;
    }
    const std::optional<vmk::string> path = platform::PathForResource(name, FONT_TYPE, *m_bundle);
    vmk::vector<uint8_t> bytes;
    if (!path || !ReadFontFile(*path, bytes)) {
        return;
    }
    platform::PlatformError error;
    if (!platform::FontManager::RegisterFontForProcess(bytes.data(), bytes.size(), error)) {
        g_mobileLog.Warn("Failed to load font: %s", error.GetLocalizedDescription().c_str());
    }
}

} // namespace zun
