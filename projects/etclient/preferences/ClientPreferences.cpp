#include "projects/etclient/preferences/ClientPreferences.h"

#include "libs/constants/ModeGame.h"
#include "libs/hal/file/File.h"
#include "libs/hal/paths/SystemPaths.h"
#include "libs/tidemark/quorl3/client/platform/PreferenceFiles.h"
#include "libs/vmk/SmallString.h"

#include <memory>

namespace zun::tidemark {

namespace {

// Files longer than any table this class writes are not read whole.
constexpr uint32_t MAX_READ_BYTES = 4096;

FilePath FileIn(const FilePath& folder)
{
    vmk::SmallString<64> name;
    name.AppendFormat(ClientPreferences::FILE_NAME_FORMAT, ClientPreferences::FILE_SUFFIX);
    return folder.Join(name.view());
}

bool ReadAll(File& file, vmk::vector<uint8_t>& bytes)
{
    const int64_t length = file.GetLength();
    if (length <= 0) {
        return false;
    }
    bytes.assign(size_t(length < MAX_READ_BYTES ? length : MAX_READ_BYTES), 0);
    const uint32_t read = file.ReadInto(bytes, uint32_t(bytes.size()), 0);
    bytes.resize(read);
    return !bytes.empty();
}

int32_t ReadInt32(const vmk::vector<uint8_t>& bytes, uint64_t pos)
{
    return int32_t(uint32_t(bytes[pos]) << 24 | uint32_t(bytes[pos + 1]) << 16 | uint32_t(bytes[pos + 2]) << 8 |
                   uint32_t(bytes[pos + 3]));
}

void PutInt32(vmk::vector<uint8_t>& bytes, uint64_t pos, int32_t value)
{
    const uint32_t bits = uint32_t(value);
    bytes[pos] = uint8_t(bits >> 24);
    bytes[pos + 1] = uint8_t(bits >> 16);
    bytes[pos + 2] = uint8_t(bits >> 8);
    bytes[pos + 3] = uint8_t(bits);
}

} // namespace

ClientPreferences::ClientPreferences()
    : ClientPreferences(SystemPaths::GetUserFolder(), ModeGame::TIDEMARK->key)
{
}

ClientPreferences::ClientPreferences(const FilePath& folder, std::string_view productTag)
    : m_path(FileIn(folder))
{
    Load(productTag);
}

void ClientPreferences::Load(std::string_view productTag)
{
    vmk::vector<uint8_t> bytes;
    if (std::unique_ptr<File> pFile = OpenPreferencesForRead(m_path, FILE_SUFFIX, productTag)) {
        const bool read = ReadAll(*pFile, bytes);
        pFile->Close();
        if (!read || !ParseCurrent(bytes)) {
            Save();
        }
        return;
    }
    if (std::unique_ptr<File> pFile = OpenPreferencesForRead(m_path, "", productTag)) {
        const bool read = ReadAll(*pFile, bytes);
        pFile->Close();
        if (!read || !ParseLegacy(bytes)) {
            Save();
        }
        return;
    }
    Save();
}

bool ClientPreferences::ParseCurrent(const vmk::vector<uint8_t>& bytes)
{
    if (bytes.empty() || bytes[0] != VERSION) {
        return false;
    }
    m_entries.clear();
    return ParseEntries(bytes, 1);
}

bool ClientPreferences::ParseLegacy(const vmk::vector<uint8_t>& bytes)
{
    if (bytes.empty() || int8_t(bytes[0]) < LEGACY_MIN_VERSION) {
        return false;
    }
    m_entries.clear();
    return ParseEntries(bytes, 3);
}

bool ClientPreferences::ParseEntries(const vmk::vector<uint8_t>& bytes, uint64_t countPos)
{
    if (countPos >= bytes.size()) {
        return false;
    }
    const int32_t count = int8_t(bytes[countPos]);
    uint64_t pos = countPos + 1;
    for (int32_t i = 0; i < count; ++i, pos += 8) {
        if (pos + 8 > bytes.size()) {
            return false;
        }
        Insert(ReadInt32(bytes, pos), ReadInt32(bytes, pos + 4));
    }
    return true;
}

void ClientPreferences::Insert(int32_t key, int32_t value)
{
    if (key == 0) {
        return;
    }
    auto found = m_entries.find(key);
    if (found != m_entries.end()) {
        found->second = value;
        return;
    }
    if (m_entries.size() >= MAX_ENTRIES) {
        m_entries.erase(m_entries.begin());
    }
    m_entries.emplace(key, value);
}

void ClientPreferences::SetEntry(int32_t key, int32_t value)
{
    if (key == 0) {
        return;
    }
    Insert(key, value);
    m_dirty = true;
}

std::optional<int32_t> ClientPreferences::FindEntry(int32_t key) const
{
    auto found = m_entries.find(key);
    if (found == m_entries.end()) {
        return std::nullopt;
    }
    return found->second;
}

vmk::vector<uint8_t> ClientPreferences::Serialise() const
{
    const uint64_t used = 2 + 8 * uint64_t(m_entries.size());
    vmk::vector<uint8_t> bytes(used > MIN_FILE_SIZE ? used : MIN_FILE_SIZE, 0);
    bytes[0] = VERSION;
    bytes[1] = uint8_t(m_entries.size());
    uint64_t pos = 2;
    for (const auto& [key, value] : m_entries) {
        PutInt32(bytes, pos, key);
        PutInt32(bytes, pos + 4, value);
        pos += 8;
    }
    return bytes;
}

bool ClientPreferences::Save()
{
    const vmk::vector<uint8_t> bytes = Serialise();
    return WritePreferencesFile(m_path, bytes.data(), uint32_t(bytes.size()));
}

} // namespace zun::tidemark
