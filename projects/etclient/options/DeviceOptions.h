#pragma once
// The settings of this device: twenty options persisted in the text file
// "preferences_client.dat" of the application data folder, one
// "Name value\r\n" line per option in key order (docs/device-options.md).
// Built from that file, from the older binary preferences file once when no
// text file exists (MigrateLegacy), or from the defaults; rewritten by the
// update that follows any change (the first update always rewrites it).
// Thirteen options are exposed to client scripts by number. Owned by the
// client; logic thread only after start-up.

#include "libs/hal/file/FilePath.h"
#include "projects/etclient/options/BoolOption.h"
#include "projects/etclient/options/IntOption.h"
#include "projects/etclient/options/IntRangeOption.h"
#include "projects/etclient/options/OptionStore.h"
#include "projects/etclient/options/PositionOption.h"
#include "projects/etclient/options/ScriptOption.h"
#include "projects/etclient/options/StringOption.h"
#include "projects/etclient/options/UIQualityOption.h"
#include "projects/etclient/options/WindowModeOption.h"

#include <cstdint>
#include <functional>
#include <string_view>

namespace zun {

class File;

// What the client does when a device option changes (DeviceOptions::
// HookClient); an empty member installs no listener.
struct DeviceOptionListeners {
    // WindowMode, WindowWidth and WindowHeight.
    std::function<void()> m_onCanvasSize;
    std::function<void()> m_onTopmost;
    std::function<void(int32_t)> m_onBrightness;
    std::function<void(int32_t)> m_onUIQuality;
    std::function<void(int32_t)> m_onFpsLimit;
    std::function<void(bool)> m_onMuteTitleScreen;
    std::function<void(int32_t)> m_onDrawDistance;
    std::function<void(bool)> m_onFullscreen;
};

class DeviceOptions final : public OptionStore {
public:
    static constexpr const char* FILE_NAME_FORMAT = "preferences%s.dat";
    static constexpr const char* FILE_SUFFIX = "_client";
    // Longer lines are skipped whole: read in pieces, a tail could set
    // another option.
    static constexpr size_t MAX_LINE_BYTES = 1024;
    // The text file is read up to this; 20 short lines need far less.
    static constexpr int64_t MAX_FILE_BYTES = 1 << 20;
    // The legacy file's last version; later ones read as this.
    static constexpr int32_t LEGACY_LAST_VERSION = 12;

    // The file in the user folder, legacy files of this game's mode, the
    // library folder as the screenshot path.
    DeviceOptions();
    // The file in `folder`; `productTag` names the legacy files;
    // `screenshotPath` is ScreenshotPath's default.
    DeviceOptions(const FilePath& folder, std::string_view productTag, std::string_view screenshotPath);

    void Update() override;
    void MarkDirty(IOption& option) override;

    // Applies the lines of the text file (bounded; the later line of an
    // option wins; a line without a value or of an unknown option is
    // skipped).
    void Load(File& file);
    void LoadText(std::string_view text);
    // Applies the older binary file; false for an empty one. A file cut
    // short applies the fields it holds whole.
    bool MigrateLegacy(const vmk::vector<uint8_t>& bytes);
    // Replaces the file (temporary file, then rename); false on failure,
    // which is not reported (the values stay in memory).
    bool Save();
    // The text Save writes.
    vmk::string BuildText() const;

    // Installs the listeners and hands each device option's value to its
    // listener, in key order.
    void HookClient(const DeviceOptionListeners& listeners);

    // The login box's remembered name.
    void SetCachedUserName(std::string_view name) { m_cachedUserName.Set(vmk::string(name), true); }

    const FilePath& GetPath() const { return m_path; }
    bool IsDirty() const { return m_dirty; }

private:
    FilePath m_path;
    bool m_dirty = true;

public:
    // In construction (and registration) order.
    BoolOption m_hideUserName;
    WindowModeOption m_windowMode;
    UIQualityOption m_uiQuality;
    BoolOption m_muteTitleScreen;
    BoolOption m_displayFps;
    IntRangeOption m_fpsLimit;
    IntRangeOption m_brightness;
    StringOption m_screenshotPath;
    StringOption m_cachedUserName;
    IntOption m_lastWorldId;
    IntOption m_defaultWorldId;
    IntRangeOption m_windowWidth;
    IntRangeOption m_windowHeight;
    BoolOption m_windowTopmost;
    IntRangeOption m_drawDistance;
    PositionOption m_windowSavedPosition;
    IntOption m_termsAndPrivacy;
    BoolOption m_displayBuildInfo;
    BoolOption m_fullscreen;
    IntRangeOption m_titleVolume;

private:
    void ReadFiles(std::string_view productTag);
    void ApplyLine(std::string_view line);

    ScriptOption m_scriptHideUserName;
    ScriptOption m_scriptMuteTitleScreen;
    ScriptOption m_scriptDisplayFps;
    ScriptOption m_scriptFpsLimit;
    ScriptOption m_scriptBrightness;
    ScriptOption m_scriptWindowWidth;
    ScriptOption m_scriptWindowHeight;
    ScriptOption m_scriptWindowTopmost;
    ScriptOption m_scriptDefaultWorldId;
    ScriptOption m_scriptDrawDistance;
    ScriptOption m_scriptUIQuality;
    ScriptOption m_scriptDisplayBuildInfo;
    ScriptOption m_scriptFullscreen;
};

} // namespace zun
