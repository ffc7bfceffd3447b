#pragma once
// The library's resource bundle: the main bundle's resource
// "QuorlMobileLibResourceBundle.bundle", which holds the store screens'
// storyboard, images, string table and layout lists and two fonts. The
// bundle is found once per process, and both fonts are registered for the
// process then; a missing bundle leaves an empty reference (the screens find
// none of their resources). Any thread.

#include "libs/vmk/Containers.h"

#include <optional>
#include <string_view>

namespace zun {

class ResourceBundle {
public:
    static constexpr std::string_view BUNDLE_NAME = "QuorlMobileLibResourceBundle";
    static constexpr std::string_view BUNDLE_TYPE = "bundle";
    static constexpr std::string_view FONT_TYPE = "otf";
    static constexpr const char* FONT_NAMES[2] = {"bague_sans_black", "bague_sans_thin"};
    // A larger font file is not read.
    static constexpr size_t MAX_FONT_BYTES = 16u << 20;

    // Created exactly once, also under concurrent first calls; creating it
    // finds the bundle and registers the fonts.
    static ResourceBundle& sharedInstance();
    // The bundle's folder; none when the main bundle has no such resource.
    static std::optional<vmk::string> bundle();

    // Registers "<name>.otf" of the bundle for the process; a missing file
    // is skipped, a refused one logged.
    void loadCustomFont(std::string_view name);

private:
    ResourceBundle();

    std::optional<vmk::string> m_bundle;
};

} // namespace zun
