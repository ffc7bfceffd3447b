#include "projects/etclient/state/ClientVarValues.h"

#include "libs/tidemark/quorl3/client/platform/PreferenceFiles.h"
#include "libs/tidemark/quorl3/statics/ClientStatics.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCount.h"
#include "libs/tidemark/sv2lib/configdecoder/VarClientStringType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarClientType.h"
#include "libs/vmk/SmallString.h"
#include "libs/vmk/StringRoutines.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iterator>
#include <utility>

namespace zun {

constinit WarningChannel g_clientVarWarnings{"client variables"};

namespace {

constexpr uint8_t FILE_KIND_INT = 0;
constexpr uint8_t FILE_KIND_STRING = 2;

int32_t CappedCount(const tidemark::Xr4& config, int32_t group)
{
    const int32_t count = tidemark::CountConfigRecords(config, group);
    if (count <= 0) {
        return 0;
    }
    return count < ClientVarValues::MAX_IDS ? count : ClientVarValues::MAX_IDS;
}

// A bounded reader over the file's bytes: every read past the end fails
// and leaves the position where it was.
class FileReader {
public:
    FileReader(const uint8_t* pBytes, size_t size) : m_pBytes(pBytes), m_size(size) {}

    bool U8(uint32_t& value)
    {
        if (m_size - m_pos < 1) {
            return false;
        }
        value = m_pBytes[m_pos++];
        return true;
    }
    bool U16(uint32_t& value)
    {
        if (m_size - m_pos < 2) {
            return false;
        }
        value = uint32_t(m_pBytes[m_pos]) << 8 | uint32_t(m_pBytes[m_pos + 1]);
        m_pos += 2;
        return true;
    }
    bool I32(int32_t& value)
    {
        if (m_size - m_pos < 4) {
            return false;
        }
        value = int32_t(uint32_t(m_pBytes[m_pos]) << 24 | uint32_t(m_pBytes[m_pos + 1]) << 16 |
                        uint32_t(m_pBytes[m_pos + 2]) << 8 | uint32_t(m_pBytes[m_pos + 3]));
        m_pos += 4;
        return true;
    }
    // A code-page string up to its 0 byte, as UTF-8; false when the file
    // ends before the 0 byte.
    bool String(vmk::string& text)
    {
        const void* pEnd = m_pos < m_size ? memchr(m_pBytes + m_pos, 0, m_size - m_pos) : nullptr;
        if (pEnd == nullptr) {
            return false;
        }
        const size_t end = size_t(static_cast<const uint8_t*>(pEnd) - m_pBytes);
        text.clear();
        for (size_t i = m_pos; i < end; ++i) {
            AppendUtf8(text, Cp1252ToUnicode(m_pBytes[i]));
        }
        m_pos = end + 1;
        return true;
    }
    size_t GetPos() const { return m_pos; }

private:
    static void AppendUtf8(vmk::string& text, uint32_t codePoint)
    {
        if (codePoint < 0x80) {
            text.push_back(char(codePoint));
        } else if (codePoint < 0x800) {
            text.push_back(char(0xC0 | (codePoint >> 6)));
            text.push_back(char(0x80 | (codePoint & 0x3F)));
        } else {
            text.push_back(char(0xE0 | (codePoint >> 12)));
            text.push_back(char(0x80 | ((codePoint >> 6) & 0x3F)));
            text.push_back(char(0x80 | (codePoint & 0x3F)));
        }
    }

    const uint8_t* m_pBytes;
    size_t m_size;
    size_t m_pos = 0;
};

void PutU16(vmk::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value >> 8));
    out.push_back(uint8_t(value));
}

void PutI32(vmk::vector<uint8_t>& out, int32_t value)
{
    const uint32_t bits = uint32_t(value);
    out.push_back(uint8_t(bits >> 24));
    out.push_back(uint8_t(bits >> 16));
    out.push_back(uint8_t(bits >> 8));
    out.push_back(uint8_t(bits));
}

// The text in the code page and its 0 byte. Converted once, straight into
// the file's bytes: a character the code page lacks, a sequence cut short
// and a 0 character all become '?', so the string always ends at its own
// terminator.
void PutText(vmk::vector<uint8_t>& out, std::string_view text)
{
    const uint32_t length = static_cast<uint32_t>(text.size());
    uint32_t position = 0;
    while (position < length) {
        const uint8_t byte = UnicodeToCp1252(Utf8DecodeNextBounded(text.data(), position, length));
        out.push_back(byte != 0 ? byte : uint8_t('?'));
    }
    out.push_back(0);
}

// What a file must hold before the load looks at its records.
bool IsReadable(const vmk::vector<uint8_t>& bytes)
{
    return bytes.size() > 2 && bytes[0] <= ClientVarValues::VERSION;
}

} // namespace

ClientVarValues::Layout ClientVarValues::Layout::FromConfig(const tidemark::Xr4& config)
{
    Layout layout;
    layout.m_varFlags.assign(size_t(CappedCount(config, CLIENT_VAR_GROUP)), 0);
    for (size_t id = 0; id < layout.m_varFlags.size(); ++id) {
        const vmk::shared_ptr<tidemark::VarClientType> pType = tidemark::VarClientType::Get(int32_t(id));
        layout.m_varFlags[id] = pType != nullptr && pType->persistent ? 1 : 0;
    }
    layout.m_clientStringCount = CappedCount(config, CLIENT_STRING_GROUP);
    layout.m_arrayFlags.assign(size_t(CappedCount(config, STRING_ARRAY_GROUP)), 0);
    for (size_t id = 0; id < layout.m_arrayFlags.size(); ++id) {
        const vmk::shared_ptr<tidemark::VarClientStringType> pType =
            tidemark::VarClientStringType::Get(int32_t(id));
        layout.m_arrayFlags[id] = pType != nullptr && pType->persistent ? 1 : 0;
    }
    return layout;
}

ClientVarValues::ClientVarValues(Layout layout, const FilePath& appDataFolder, std::string_view productTag,
                                 ClockFunction clock)
    : m_varFlags(std::move(layout.m_varFlags))
    , m_arrayFlags(std::move(layout.m_arrayFlags))
    , m_appDataFolder(appDataFolder)
    , m_productTag(productTag)
    , m_clock(clock != nullptr ? clock : &WallClockMs)
{
    // The file holds 16-bit ids and counts.
    if (m_varFlags.size() > size_t(MAX_IDS)) {
        m_varFlags.resize(size_t(MAX_IDS));
    }
    if (m_arrayFlags.size() > size_t(MAX_IDS)) {
        m_arrayFlags.resize(size_t(MAX_IDS));
    }
    const int32_t slots = layout.m_clientStringCount;
    m_clientStrings.resize(size_t(slots <= 0 ? 0 : slots < MAX_IDS ? slots : MAX_IDS));
    Load();
}

int64_t ClientVarValues::WallClockMs()
{
    return int64_t(time(nullptr)) * 1000;
}

int32_t ClientVarValues::GetInt(int32_t id) const
{
    const auto found = m_values.find(id);
    return found != m_values.end() && found->second.m_kind == ClientVarEntry::KIND_INT ? found->second.m_int : -1;
}

vmk::string ClientVarValues::GetString(int32_t id) const
{
    const auto found = m_values.find(id);
    return found != m_values.end() && found->second.m_kind == ClientVarEntry::KIND_STRING ? found->second.m_string
                                                                                          : vmk::string();
}

bool ClientVarValues::SetInt(int32_t id, int32_t value)
{
    if (id < 0 || id >= GetVarCount()) {
        return false;
    }
    ClientVarEntry& entry = m_values[id];
    entry.m_kind = ClientVarEntry::KIND_INT;
    entry.m_int = value;
    entry.m_string.clear();
    if (IsPersistentVar(id)) {
        m_dirty = true;
    }
    return true;
}

bool ClientVarValues::SetString(int32_t id, std::string_view text)
{
    if (id < 0 || id >= GetVarCount()) {
        return false;
    }
    ClientVarEntry& entry = m_values[id];
    entry.m_kind = ClientVarEntry::KIND_STRING;
    entry.m_string.assign(text);
    // Unsaved like an integer: otherwise a string alone would be lost at
    // quit.
    if (IsPersistentVar(id)) {
        m_dirty = true;
    }
    return true;
}

vmk::string ClientVarValues::GetClientString(int32_t slot) const
{
    return slot >= 0 && slot < GetClientStringCount() ? m_clientStrings[size_t(slot)] : vmk::string();
}

bool ClientVarValues::SetClientString(int32_t slot, std::string_view text)
{
    if (slot < 0 || slot >= GetClientStringCount()) {
        return false;
    }
    m_clientStrings[size_t(slot)].assign(text);
    return true;
}

StringArray* ClientVarValues::GetStringArray(int32_t id)
{
    if (id < 0 || id >= GetArrayCount()) {
        return nullptr;
    }
    return &m_arrays[id];
}

void ClientVarValues::ResetNonPersistent()
{
    for (auto it = m_values.begin(); it != m_values.end();) {
        if (it->first < GetVarCount() && !IsPersistentVar(it->first)) {
            it = m_values.erase(it);
        } else {
            ++it;
        }
    }
    for (vmk::string& text : m_clientStrings) {
        text.clear();
    }
}

FilePath ClientVarValues::GetUserDataDirectory() const
{
    FilePath folder = m_appDataFolder.Join(USERS_FOLDER);
    if (!tidemark::g_accountFolderName.empty()) {
        folder.Append(std::string_view(tidemark::g_accountFolderName));
    }
    return folder;
}

FilePath ClientVarValues::GetPath() const
{
    vmk::SmallString<32> name;
    name.AppendFormat(FILE_NAME_FORMAT, FILE_SUFFIX);
    return GetUserDataDirectory().Join(name.view());
}

std::unique_ptr<File> ClientVarValues::OpenForRead() const
{
    return tidemark::OpenPreferencesForRead(GetPath(), FILE_SUFFIX, m_productTag);
}

void ClientVarValues::Load()
{
    std::unique_ptr<File> pFile = OpenForRead();
    if (pFile == nullptr) {
        return;
    }
    const int64_t length = pFile->GetLength();
    if (length > int64_t(MAX_FILE_BYTES)) {
        g_clientVarWarnings.Warn("The preferences file holds %lld bytes, more than %u: not read.",
                                 static_cast<long long>(length), MAX_FILE_BYTES);
        return;
    }
    if (length <= 2) {
        return;
    }
    vmk::vector<uint8_t> bytes(size_t(length), 0);
    const uint32_t read = pFile->ReadInto(bytes, uint32_t(length), 0);
    pFile->Close();
    if (read != uint32_t(length)) {
        return;
    }
    Deserialise(bytes.data(), bytes.size());
}

void ClientVarValues::LoadForCurrentUser()
{
    // The account's own file only: the older-named file was read when the
    // store was built.
    File file(GetPath(), O_RDONLY);
    if (!file.IsOpen()) {
        return;
    }
    const int64_t length = file.GetLength();
    if (length <= 2 || length > int64_t(MAX_FILE_BYTES)) {
        if (length > int64_t(MAX_FILE_BYTES)) {
            g_clientVarWarnings.Warn("The account's preferences file holds %lld bytes, more than %u: not read.",
                                     static_cast<long long>(length), MAX_FILE_BYTES);
        }
        return;
    }
    vmk::vector<uint8_t> bytes(size_t(length), 0);
    if (file.ReadInto(bytes, uint32_t(length), 0) != uint32_t(length) || !IsReadable(bytes)) {
        return;
    }
    file.Close();
    // The account's values replace what the store held for another one.
    for (auto it = m_values.begin(); it != m_values.end();) {
        it = IsPersistentVar(it->first) ? m_values.erase(it) : std::next(it);
    }
    for (auto it = m_arrays.begin(); it != m_arrays.end();) {
        it = IsPersistentArray(it->first) ? m_arrays.erase(it) : std::next(it);
    }
    Deserialise(bytes.data(), bytes.size());
}

bool ClientVarValues::Deserialise(const uint8_t* pBytes, size_t size)
{
    if (size <= 2 || pBytes[0] > VERSION) {
        return false;
    }
    FileReader in(pBytes, size);
    uint32_t version = 0;
    uint32_t count = 0;
    in.U8(version);
    in.U16(count);
    const auto cut = [&in](const char* what) {
        g_clientVarWarnings.Warn("The preferences file ends inside %s (at byte %zu); the rest is not read.", what,
                                 in.GetPos());
        return false;
    };
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = 0;
        if (!in.U16(id)) {
            return cut("a variable record");
        }
        ClientVarEntry entry;
        if (version <= 1) {
            entry.m_kind = ClientVarEntry::KIND_INT;
            if (!in.I32(entry.m_int)) {
                return cut("a variable record");
            }
        } else {
            uint32_t kind = 0;
            if (!in.U8(kind)) {
                return cut("a variable record");
            }
            if (kind == FILE_KIND_INT) {
                entry.m_kind = ClientVarEntry::KIND_INT;
                if (!in.I32(entry.m_int)) {
                    return cut("a variable record");
                }
            } else if (kind == FILE_KIND_STRING) {
                entry.m_kind = ClientVarEntry::KIND_STRING;
                if (!in.String(entry.m_string)) {
                    return cut("a variable record");
                }
            } else {
                // An unknown kind leaves the rest unreadable.
                return false;
            }
        }
        if (IsPersistentVar(int32_t(id))) {
            m_values[int32_t(id)] = std::move(entry);
        }
    }
    // Versions 0 and 1 end with string records that were never used, and
    // version 2 with the variables.
    if (version == VERSION) {
        if (!in.U16(count)) {
            return cut("the string-array count");
        }
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            uint32_t strings = 0;
            if (!in.U16(id) || !in.U16(strings)) {
                return cut("a string-array record");
            }
            StringArray array;
            for (uint32_t j = 0; j < strings; ++j) {
                vmk::string text;
                if (!in.String(text)) {
                    return cut("a string-array record");
                }
                array.Add(std::move(text));
            }
            if (IsPersistentArray(int32_t(id))) {
                array.SetChanged(false);
                m_arrays[int32_t(id)] = std::move(array);
            }
        }
    }
    m_dirty = false;
    return true;
}

vmk::vector<uint8_t> ClientVarValues::Serialise() const
{
    vmk::vector<uint8_t> out;
    out.reserve(64);
    out.push_back(VERSION);
    PutU16(out, 0);
    uint32_t records = 0;
    for (const auto& [id, entry] : m_values) {
        if (!IsPersistentVar(id)) {
            continue;
        }
        if (entry.m_kind == ClientVarEntry::KIND_INT) {
            PutU16(out, uint32_t(id));
            out.push_back(FILE_KIND_INT);
            PutI32(out, entry.m_int);
        } else if (entry.m_kind == ClientVarEntry::KIND_STRING) {
            PutU16(out, uint32_t(id));
            out.push_back(FILE_KIND_STRING);
            PutText(out, entry.m_string);
        } else {
            continue;
        }
        ++records;
    }
    out[1] = uint8_t(records >> 8);
    out[2] = uint8_t(records);
    const size_t arrayCountPos = out.size();
    PutU16(out, 0);
    uint32_t arrays = 0;
    // Every non-empty array goes to the file, persistent or not; the load
    // keeps only the persistent ones.
    for (const auto& [id, array] : m_arrays) {
        if (array.Size() == 0) {
            continue;
        }
        PutU16(out, uint32_t(id));
        PutU16(out, uint32_t(array.Size()));
        for (int32_t i = 0; i < array.Size(); ++i) {
            PutText(out, array.Get(i));
        }
        ++arrays;
    }
    out[arrayCountPos] = uint8_t(arrays >> 8);
    out[arrayCountPos + 1] = uint8_t(arrays);
    return out;
}

bool ClientVarValues::IsDirty() const
{
    if (m_dirty) {
        return true;
    }
    for (const auto& [id, array] : m_arrays) {
        if (array.IsChanged()) {
            return true;
        }
    }
    return false;
}

void ClientVarValues::SaveIfDue()
{
    if (!IsDirty()) {
        return;
    }
    if (m_lastSaveTimeMs < m_clock() - SAVE_INTERVAL_MS) {
        Save();
    }
}

bool ClientVarValues::Save()
{
    // A failed save waits its minute like a good one: the next attempt
    // is not made on every cycle.
    m_lastSaveTimeMs = m_clock();
    const vmk::vector<uint8_t> bytes = Serialise();
    if (bytes.size() > MAX_FILE_BYTES) {
        g_clientVarWarnings.Warn("The client variables need %zu bytes, more than %u: not saved.", bytes.size(),
                                 MAX_FILE_BYTES);
        return false;
    }
    if (!WriteFile(bytes)) {
        return false;
    }
    m_dirty = false;
    for (auto& [id, array] : m_arrays) {
        array.SetChanged(false);
    }
    return true;
}

bool ClientVarValues::WriteFile(const vmk::vector<uint8_t>& bytes) const
{
    return tidemark::WritePreferencesFile(GetPath(), bytes.data(), uint32_t(bytes.size()));
}

} // namespace zun
