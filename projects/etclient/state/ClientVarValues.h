#pragma once
// The variables that client scripts keep on the client side, apart from the
// ones the server sends: client variables (an integer or a string per
// client-variable type id), client-string slots (never saved) and string
// arrays (one per client string-variable type id). The persistent ones,
// as their configuration types say, survive between runs in the current
// user's "preferences2.dat".
//
// The client owns one store, built by the loading stage once the
// configuration types are in (building it reads the file in the "users"
// folder); login completion drops the non-persistent values and reads the
// account's own file; the in-game cycle calls SaveIfDue; logout and quit
// save what is unsaved. Logic thread only.
//
// File (written in version 3, read in versions 0 to 3; big-endian; strings
// in Windows-1252 with a 0 byte after each, '?' for characters outside it):
//   version (1), record count R (2), R records {id (2), kind (1): 0 and a
//   32-bit integer, or 2 and a string}, array count A (2), A records {id
//   (2), string count (2), the strings}.
// Version 2 ends after the variable records. Versions 0 and 1 hold R
// records {id (2), integer (4)}, then string records that are skipped.
//
// The file is outside data: one larger than MAX_FILE_BYTES is not read, a record
// cut short ends the load with the records before it kept. Saving writes a
// temporary file beside the real one, syncs it and renames it over it, so
// a crash leaves either the old file or the new one; a save that fails is
// tried again a minute later. Ids are limited to what the file can hold
// (MAX_IDS per kind, MAX_SIZE strings per array).

#include "libs/hal/file/File.h"
#include "libs/hal/file/FilePath.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/WarningChannel.h"
#include "projects/etclient/state/StringArray.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace zun {

namespace tidemark {
class Xr4;
}

extern constinit WarningChannel g_clientVarWarnings;

struct ClientVarEntry {
    static constexpr int32_t KIND_NONE = 0;
    static constexpr int32_t KIND_INT = 1;
    static constexpr int32_t KIND_STRING = 2;

    int32_t m_kind = KIND_NONE;
    vmk::string m_string;
    int32_t m_int = 0;
};

class ClientVarValues {
public:
    static constexpr const char* FILE_NAME_FORMAT = "preferences%s.dat";
    static constexpr const char* FILE_SUFFIX = "2";
    static constexpr std::string_view USERS_FOLDER = "users";
    static constexpr uint8_t VERSION = 3;
    // Configuration groups of the client variables, the client-string
    // slots and the string arrays.
    static constexpr int32_t CLIENT_VAR_GROUP = 19;
    static constexpr int32_t CLIENT_STRING_GROUP = 15;
    static constexpr int32_t STRING_ARRAY_GROUP = 37;
    // Ids are 16 bits on file and a file holds at most 65535 records of a
    // kind: ids 0 to 65534.
    static constexpr int32_t MAX_IDS = 65535;
    // Far above what scripts store; a larger file is not read at all.
    static constexpr uint32_t MAX_FILE_BYTES = 16u << 20;
    static constexpr int64_t SAVE_INTERVAL_MS = 60000;

    // Wall-clock milliseconds (whole seconds times 1000); injectable.
    using ClockFunction = int64_t (*)();

    // What the configuration says of the ids: the persistence flag of each
    // client variable (N = size) and string array (K = size), and the
    // number of client-string slots (M).
    struct Layout {
        vmk::vector<uint8_t> m_varFlags;
        int32_t m_clientStringCount = 0;
        vmk::vector<uint8_t> m_arrayFlags;

        // From the configuration archive, whose groups must all be in.
        static Layout FromConfig(const tidemark::Xr4& config);
    };

    // Reads the file of the current user (see GetUserDataDirectory), or the
    // older-named file of `productTag` in the data folder.
    ClientVarValues(Layout layout, const FilePath& appDataFolder, std::string_view productTag,
                    ClockFunction clock = nullptr);

    // The integer of an integer entry; -1 for anything else.
    int32_t GetInt(int32_t id) const;
    // The text of a string entry; empty for anything else.
    vmk::string GetString(int32_t id) const;
    // Ids outside 0 .. N - 1 are refused (false). A persistent id marks the
    // store unsaved.
    bool SetInt(int32_t id, int32_t value);
    bool SetString(int32_t id, std::string_view text);

    // Slots outside 0 .. M - 1 read empty and refuse a text.
    vmk::string GetClientString(int32_t slot) const;
    bool SetClientString(int32_t slot, std::string_view text);

    // The id's array, created empty when missing; null outside 0 .. K - 1.
    // The reference stays valid as long as the store.
    StringArray* GetStringArray(int32_t id);

    // Login completion: drops every client variable whose id has no
    // persistence flag and empties every client-string slot.
    void ResetNonPersistent();
    // Login completion, once the account's folder name is set: when the
    // account's file opens, its values replace the persistent ones held.
    void LoadForCurrentUser();

    // Saves when something is unsaved and the last save (or failed save)
    // is more than a minute old.
    void SaveIfDue();
    bool IsDirty() const;
    // Writes the file; false when it could not be written (the store stays
    // unsaved and SaveIfDue tries again a minute later).
    bool Save();

    // The bytes Save writes.
    vmk::vector<uint8_t> Serialise() const;
    // Applies a file's bytes as the load does (outside data: any bytes).
    // False when the load stopped early or read nothing.
    bool Deserialise(const uint8_t* pBytes, size_t size);

    // "users" in the data folder, and in it the current account's folder
    // when one is signed in.
    FilePath GetUserDataDirectory() const;
    FilePath GetPath() const;
    // The current user's file, or the older-named file (null: none).
    std::unique_ptr<File> OpenForRead() const;

    int32_t GetVarCount() const { return static_cast<int32_t>(m_varFlags.size()); }
    int32_t GetClientStringCount() const { return static_cast<int32_t>(m_clientStrings.size()); }
    int32_t GetArrayCount() const { return static_cast<int32_t>(m_arrayFlags.size()); }
    int64_t GetLastSaveTime() const { return m_lastSaveTimeMs; }

    static int64_t WallClockMs();

private:
    void Load();
    bool IsPersistentVar(int32_t id) const { return id >= 0 && id < GetVarCount() && m_varFlags[size_t(id)] != 0; }
    bool IsPersistentArray(int32_t id) const
    {
        return id >= 0 && id < GetArrayCount() && m_arrayFlags[size_t(id)] != 0;
    }
    bool WriteFile(const vmk::vector<uint8_t>& bytes) const;

    vmk::vector<uint8_t> m_varFlags;
    vmk::flat_map<int32_t, ClientVarEntry> m_values;
    vmk::vector<vmk::string> m_clientStrings;
    bool m_dirty = false;
    int64_t m_lastSaveTimeMs = 0;
    vmk::vector<uint8_t> m_arrayFlags;
    // Node-based, so the references GetStringArray hands out stay valid.
    vmk::map<int32_t, StringArray> m_arrays;

    FilePath m_appDataFolder;
    vmk::string m_productTag;
    ClockFunction m_clock;
};

} // namespace zun
