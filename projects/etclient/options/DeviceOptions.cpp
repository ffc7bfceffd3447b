#include "projects/etclient/options/DeviceOptions.h"

#include "libs/constants/ModeGame.h"
#include "libs/hal/file/File.h"
#include "libs/hal/paths/SystemPaths.h"
#include "libs/tidemark/quorl3/client/platform/PreferenceFiles.h"
#include "libs/vmk/SmallString.h"
#include "libs/vmk/StringRoutines.h"

#include <algorithm>
#include <climits>

namespace zun {

namespace {

constexpr uint32_t HIDDEN_READ_ONLY = IOption::OPTION_FLAG_READ_ONLY | IOption::OPTION_FLAG_HIDDEN;

FilePath DeviceOptionsFile(const FilePath& folder)
{
    vmk::SmallString<32> name;
    name.AppendFormat(DeviceOptions::FILE_NAME_FORMAT, DeviceOptions::FILE_SUFFIX);
    return folder.Join(name.view());
}

bool IsBlank(char character)
{
    return character == ' ' || character == '\t';
}

// The whole file, up to `cap` bytes; false on a read error.
bool ReadFileBytes(File& file, int64_t cap, vmk::vector<uint8_t>& bytes)
{
    // Read to the end in pieces rather than asking the length first: the
    // file is a few hundred bytes, and the three seeks of a length cost
    // more than the read itself.
    constexpr int64_t PIECE = 4096;
    bytes.clear();
    while (int64_t(bytes.size()) < cap) {
        const size_t have = bytes.size();
        const int64_t wanted = std::min(PIECE, cap - int64_t(have));
        bytes.resize(have + size_t(wanted));
        int32_t error = 0;
        const uint32_t got = file.Read(bytes.data(), uint32_t(wanted), uint32_t(have), &error);
        bytes.resize(have + got);
        if (got == 0) {
            return error == 0;
        }
    }
    return true;
}

void AppendUtf8(vmk::string& out, uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += char(codePoint);
    } else if (codePoint < 0x800) {
        out += char(0xC0 | (codePoint >> 6));
        out += char(0x80 | (codePoint & 0x3F));
    } else {
        out += char(0xE0 | (codePoint >> 12));
        out += char(0x80 | ((codePoint >> 6) & 0x3F));
        out += char(0x80 | (codePoint & 0x3F));
    }
}

// Reads the legacy file's fields in order; every read is checked against
// the end, and a read past it fails (the caller stops there).
class LegacyReader {
public:
    explicit LegacyReader(const vmk::vector<uint8_t>& bytes) : m_bytes(bytes) {}
    bool Byte(uint8_t& value)
    {
        if (m_position >= m_bytes.size()) {
            return false;
        }
        value = m_bytes[m_position++];
        return true;
    }
    bool Skip(size_t count)
    {
        if (m_bytes.size() - m_position < count) {
            return false;
        }
        m_position += count;
        return true;
    }
    bool Int32(int32_t& value)
    {
        if (m_bytes.size() - m_position < 4) {
            return false;
        }
        const uint8_t* p = m_bytes.data() + m_position;
        value = int32_t(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
        m_position += 4;
        return true;
    }
    // A NUL-terminated text in the game's code page, as UTF-8; false when
    // the terminator is missing.
    bool Text(vmk::string& text)
    {
        text.clear();
        for (size_t at = m_position; at < m_bytes.size(); ++at) {
            if (m_bytes[at] == 0) {
                for (size_t i = m_position; i < at; ++i) {
                    AppendUtf8(text, Cp1252ToUnicode(m_bytes[i]));
                }
                m_position = at + 1;
                return true;
            }
        }
        return false;
    }

private:
    const vmk::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
};

} // namespace

DeviceOptions::DeviceOptions()
    : DeviceOptions((SystemPaths::Init(), SystemPaths::GetUserFolder()), ModeGame::TIDEMARK->key,
                    SystemPaths::GetScreenshotFolder().view())
{
}

DeviceOptions::DeviceOptions(const FilePath& folder, std::string_view productTag, std::string_view screenshotPath)
    : m_path(DeviceOptionsFile(folder)),
      m_hideUserName(*this, "HideUserName", 0, false),
      m_windowMode(*this, "WindowMode", 0, 2),
      m_uiQuality(*this, "UIQuality", 0, 2),
      m_muteTitleScreen(*this, "MuteTitleScreen", 0, false),
      m_displayFps(*this, "DisplayFps", 0, false),
      m_fpsLimit(*this, "FpsLimit", 0, 0, 0, INT32_MAX),
      m_brightness(*this, "Brightness", 0, 55, 0, 100),
      m_screenshotPath(*this, "ScreenshotPath", 0, vmk::string(screenshotPath)),
      m_cachedUserName(*this, "CachedUserName", HIDDEN_READ_ONLY, vmk::string()),
      m_lastWorldId(*this, "LastWorldId", HIDDEN_READ_ONLY, 0),
      m_defaultWorldId(*this, "DefaultWorldId", HIDDEN_READ_ONLY, -1),
      m_windowWidth(*this, "WindowWidth", 0, 800, 765, INT32_MAX),
      m_windowHeight(*this, "WindowHeight", 0, 600, 503, INT32_MAX),
      m_windowTopmost(*this, "WindowTopmost", 0, false),
      m_drawDistance(*this, "DrawDistance", 0, 25, 25, 90),
      m_windowSavedPosition(*this, "WindowSavedPosition", HIDDEN_READ_ONLY),
      m_termsAndPrivacy(*this, "TermsAndPrivacy", HIDDEN_READ_ONLY, -1),
      m_displayBuildInfo(*this, "DisplayBuildInfo", 0, false),
      m_fullscreen(*this, "Fullscreen", 0, false),
      m_titleVolume(*this, "TitleVolume", 0, 25, 0, 100),
      m_scriptHideUserName(2, m_hideUserName),
      m_scriptMuteTitleScreen(3, m_muteTitleScreen),
      m_scriptDisplayFps(4, m_displayFps),
      m_scriptFpsLimit(5, m_fpsLimit),
      m_scriptBrightness(6, m_brightness),
      m_scriptWindowWidth(10, m_windowWidth),
      m_scriptWindowHeight(11, m_windowHeight),
      m_scriptWindowTopmost(12, m_windowTopmost),
      m_scriptDefaultWorldId(13, m_defaultWorldId),
      m_scriptDrawDistance(14, m_drawDistance),
      m_scriptUIQuality(15, m_uiQuality),
      m_scriptDisplayBuildInfo(16, m_displayBuildInfo),
      m_scriptFullscreen(17, m_fullscreen)
{
    for (ScriptOption* pScript :
         {&m_scriptHideUserName, &m_scriptMuteTitleScreen, &m_scriptDisplayFps, &m_scriptFpsLimit,
          &m_scriptBrightness, &m_scriptWindowWidth, &m_scriptWindowHeight, &m_scriptWindowTopmost,
          &m_scriptDefaultWorldId, &m_scriptDrawDistance, &m_scriptUIQuality, &m_scriptDisplayBuildInfo,
          &m_scriptFullscreen}) {
        AddScriptOption(pScript);
    }
    ReadFiles(productTag);
    // Reading sets options, and each set marks the store; the first update
    // rewrites the file in the current format whatever was read.
    m_dirty = true;
}

void DeviceOptions::ReadFiles(std::string_view productTag)
{
    // The text file, or the legacy-named one of the same format.
    if (std::unique_ptr<File> pFile = tidemark::OpenPreferencesForRead(m_path, FILE_SUFFIX, productTag)) {
        Load(*pFile);
        pFile->Close();
        return;
    }
    // The older binary file.
    std::unique_ptr<File> pLegacy = tidemark::OpenPreferencesForRead(m_path, "", productTag);
    if (pLegacy == nullptr) {
        Save();
        return;
    }
    vmk::vector<uint8_t> bytes;
    // The binary file is a few hundred bytes at most.
    const bool read = ReadFileBytes(*pLegacy, 65536, bytes);
    pLegacy->Close();
    if (!read || !MigrateLegacy(bytes)) {
        Save();
    }
}

void DeviceOptions::Update()
{
    OptionStore::Update();
    if (m_dirty) {
        // Cleared even when the save failed: it is tried again at the next
        // change rather than every tick.
        Save();
        m_dirty = false;
    }
}

void DeviceOptions::MarkDirty(IOption& option)
{
    (void)option;
    m_dirty = true;
}

void DeviceOptions::Load(File& file)
{
    vmk::vector<uint8_t> bytes;
    ReadFileBytes(file, MAX_FILE_BYTES, bytes);
    LoadText(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void DeviceOptions::LoadText(std::string_view text)
{
    size_t start = 0;
    while (start < text.size()) {
        size_t end = start;
        while (end < text.size() && text[end] != '\r' && text[end] != '\n') {
            ++end;
        }
        if (end - start <= MAX_LINE_BYTES) {
            ApplyLine(text.substr(start, end - start));
        }
        // CR, LF or a CR LF pair ends the line.
        if (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') {
            ++end;
        }
        start = end + 1;
    }
}

void DeviceOptions::ApplyLine(std::string_view line)
{
    size_t blank = 0;
    while (blank < line.size() && !IsBlank(line[blank])) {
        ++blank;
    }
    if (blank == line.size()) {
        return;
    }
    const std::string_view name = line.substr(0, blank);
    size_t valueStart = blank;
    while (valueStart < line.size() && IsBlank(line[valueStart])) {
        ++valueStart;
    }
    std::string_view value = line.substr(valueStart);
    if (!value.empty() && (value[0] == '\'' || value[0] == '"')) {
        value.remove_prefix(1);
        // Blanks after the quote go too: a value is saved without quotes,
        // so blanks it started with would go on the next read instead and
        // a save would not read back as itself.
        while (!value.empty() && IsBlank(value[0])) {
            value.remove_prefix(1);
        }
        const size_t close = value.find_first_of("'\"");
        if (close != std::string_view::npos) {
            value = value.substr(0, close);
        }
    }
    if (value.empty()) {
        return;
    }
    if (IOption* pOption = FindOption(name)) {
        pOption->SetFromString(value);
    }
}

bool DeviceOptions::MigrateLegacy(const vmk::vector<uint8_t>& bytes)
{
    if (bytes.empty()) {
        return false;
    }
    LegacyReader reader(bytes);
    uint8_t byte = 0;
    reader.Byte(byte);
    int32_t version = int8_t(byte);
    if (version > LEGACY_LAST_VERSION) {
        version = LEGACY_LAST_VERSION;
    }
    if (version < 2 || !reader.Skip(1)) {
        return true;
    }
    // Each field applies when it is whole; the first one cut short ends
    // the migration with what came before it.
    if (!reader.Byte(byte)) {
        return true;
    }
    m_muteTitleScreen.Set(byte == 1, true);
    if (version >= 4) {
        if (!reader.Byte(byte)) {
            return true;
        }
        if (byte == 1 || byte == 2) {
            m_windowMode.Set(byte, true);
        }
    }
    if (version >= 3) {
        uint8_t count = 0;
        if (!reader.Byte(count) || !reader.Skip(size_t(count) * 8)) {
            return true;
        }
    }
    vmk::string text;
    if (version >= 5) {
        if (!reader.Text(text)) {
            return true;
        }
        m_cachedUserName.Set(text, true);
    }
    if (version >= 6) {
        if (!reader.Byte(byte)) {
            return true;
        }
        m_hideUserName.Set(byte != 0, true);
    }
    if (version >= 7 && !reader.Skip(1)) {
        return true;
    }
    if (version >= 8) {
        if (!reader.Text(text)) {
            return true;
        }
        m_screenshotPath.Set(text, true);
    }
    if (version >= 9) {
        if (!reader.Byte(byte)) {
            return true;
        }
        m_brightness.Set(100 - int32_t(byte), true);
        if (!reader.Skip(2)) {
            return true;
        }
    }
    if (version >= 10) {
        int32_t world = 0;
        if (!reader.Int32(world)) {
            return true;
        }
        m_lastWorldId.Set(world, true);
    }
    if (version >= 11) {
        if (!reader.Byte(byte)) {
            return true;
        }
        if (byte <= 2) {
            m_uiQuality.Set(byte, true);
        }
    }
    if (version >= 12 && reader.Byte(byte)) {
        m_termsAndPrivacy.Set(byte, true);
    }
    return true;
}

vmk::string DeviceOptions::BuildText() const
{
    vmk::string text;
    text.reserve(512);
    ForEachOption([&text](IOption& option) {
        text += option.GetName();
        text += ' ';
        text += option.ToString();
        text += "\r\n";
    });
    return text;
}

bool DeviceOptions::Save()
{
    const vmk::string text = BuildText();
    return tidemark::WritePreferencesFile(m_path, text.data(), uint32_t(text.size()));
}

void DeviceOptions::HookClient(const DeviceOptionListeners& listeners)
{
    if (listeners.m_onCanvasSize) {
        const auto canvas = [listeners](const int32_t&) { listeners.m_onCanvasSize(); };
        m_windowMode.SetListener(canvas);
        m_windowWidth.SetListener(canvas);
        m_windowHeight.SetListener(canvas);
    }
    if (listeners.m_onTopmost) {
        m_windowTopmost.SetListener([listeners](const bool&) { listeners.m_onTopmost(); });
    }
    if (listeners.m_onBrightness) {
        m_brightness.SetListener([listeners](const int32_t& value) { listeners.m_onBrightness(value); });
    }
    if (listeners.m_onUIQuality) {
        m_uiQuality.SetListener([listeners](const int32_t& value) { listeners.m_onUIQuality(value); });
    }
    if (listeners.m_onFpsLimit) {
        m_fpsLimit.SetListener([listeners](const int32_t& value) { listeners.m_onFpsLimit(value); });
    }
    if (listeners.m_onMuteTitleScreen) {
        m_muteTitleScreen.SetListener([listeners](const bool& value) { listeners.m_onMuteTitleScreen(value); });
    }
    if (listeners.m_onDrawDistance) {
        m_drawDistance.SetListener([listeners](const int32_t& value) { listeners.m_onDrawDistance(value); });
    }
    if (listeners.m_onFullscreen) {
        m_fullscreen.SetListener([listeners](const bool& value) { listeners.m_onFullscreen(value); });
    }
    ForEachOption([](IOption& option) { option.NotifyListener(); });
}

} // namespace zun
