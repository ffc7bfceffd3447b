#pragma once
// The client's per-account preferences: a small table from account number to
// an int that the login step stores for the account (whether the player
// trusts this device), kept across runs in "preferences_totp.dat" in the
// application data folder. Owned by the client, which writes the file on its
// tick whenever the table is dirty. Logic thread only.
//
// File (big-endian): version 1 (byte), entry count (signed byte; 0 or less
// means none), then per entry its key and value (4 bytes each), padded with
// zeros to 100 bytes. A table of more than 12 entries makes the file longer
// (up to 2 + 8 x 100 bytes) rather than losing entries; readers take the
// count from the file.
//
// On first use the table migrates from an older file: one of this format
// under the legacy preferences name, or the entries part of the legacy
// preferences file (version above 2, two bytes of other settings, then the
// count and entries as above).
//
// The file is outside data: a file cut short keeps the whole entries it
// holds and is rewritten. Saving writes a temporary file beside the real one,
// syncs it and renames it over it (WritePreferencesFile), so a crash or a
// power loss never leaves a truncated file.

#include "libs/hal/file/FilePath.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace zun::tidemark {

class ClientPreferences {
public:
    static constexpr const char* FILE_NAME_FORMAT = "preferences%s.dat";
    static constexpr const char* FILE_SUFFIX = "_totp";
    static constexpr uint8_t VERSION = 1;
    // Legacy preferences files carry the entries from this version on.
    static constexpr int8_t LEGACY_MIN_VERSION = 3;
    static constexpr uint32_t MAX_ENTRIES = 100;
    static constexpr uint32_t MIN_FILE_SIZE = 100;

    using Entries = vmk::flat_map<int32_t, int32_t>;

    // The file in the user folder; the product tag of this client's game.
    ClientPreferences();
    // The file in `folder`; `productTag` names the legacy files.
    ClientPreferences(const FilePath& folder, std::string_view productTag);

    // Stores the value for the key; key 0 is ignored. A new key in a full
    // table first removes the lowest key.
    void SetEntry(int32_t key, int32_t value);
    // The value stored for the key (binary search), or none.
    std::optional<int32_t> FindEntry(int32_t key) const;

    // Writes the file; false when it could not be written (the table stays
    // in memory and the next change tries again).
    bool Save();
    // The bytes Save writes for the table.
    vmk::vector<uint8_t> Serialise() const;

    bool IsDirty() const { return m_dirty; }
    void ClearDirty() { m_dirty = false; }
    const Entries& GetEntries() const { return m_entries; }
    const FilePath& GetPath() const { return m_path; }

private:
    void Load(std::string_view productTag);
    // Parsers of the two formats; false when the file is refused or cut
    // short (the whole entries before the cut are kept).
    bool ParseCurrent(const vmk::vector<uint8_t>& bytes);
    bool ParseLegacy(const vmk::vector<uint8_t>& bytes);
    bool ParseEntries(const vmk::vector<uint8_t>& bytes, uint64_t countPos);
    void Insert(int32_t key, int32_t value);

    FilePath m_path;
    Entries m_entries;
    bool m_dirty = true;
};

} // namespace zun::tidemark
