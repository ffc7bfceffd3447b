#pragma once
// Stand-in for the device keychain: generic-password items found by service
// and account. The platform keeps them encrypted outside the application;
// here they live in one file sealed with AES-256-GCM (KeychainFileFormat)
// under a 256-bit key from the system's secure random source, which sits in
// a second file. Both files are the user's alone (0600, in a 0700 folder);
// the data file is replaced whole by writing a new one and renaming it over
// the old, so a reader never sees half a write. docs/keychain.md says what
// this guards against and what not.
//
// The items last read or written are kept in memory with the identity of
// the file they came from (device, inode, size, modification time); a call
// reads the file again only when a stat shows another file, so a writer
// elsewhere is always seen, and an unchanged keychain costs one stat. A file
// that no key at hand opens (damaged, or its key file gone) reads as no
// items, and the next write starts over with a new key; a file that cannot
// be read at the moment (an I/O error) is never overwritten. Tests keep the
// items in memory instead (UseMemory). Any thread: one lock.

#include "platform/security/keychain/KeychainFileFormat.h"
#include "platform/security/keychain/KeychainItem.h"

#include <mutex>
#include <optional>
#include <string_view>

namespace zun::platform {

class Keychain {
public:
    static constexpr const char* DATA_FILE_NAME = "keychain.dat";
    static constexpr const char* KEY_FILE_NAME = "keychain.key";

    // The process's keychain: at first use in "quorl/keychain" below
    // XDG_DATA_HOME (or HOME/.local/share).
    static Keychain& Default();

    Keychain();
    ~Keychain();
    Keychain(const Keychain&) = delete;
    Keychain& operator=(const Keychain&) = delete;

    // Keeps the items in these files of `folder` from now on (created when
    // missing).
    void UseFolder(std::string_view folder);
    // Keeps the items in memory, empty at first.
    void UseMemory();

    // Adds the item or replaces the data and accessibility of the one with
    // that service and account. False when it could not be stored; the
    // previous item then stays.
    bool SetGenericPassword(std::string_view service, std::string_view account, const uint8_t* pData, size_t size,
                            KeychainAccessibility accessibility);
    // The data; none when no such item exists or the store cannot be read.
    std::optional<vmk::vector<uint8_t>> CopyGenericPassword(std::string_view service,
                                                            std::string_view account) const;
    std::optional<KeychainAccessibility> GetAccessibility(std::string_view service, std::string_view account) const;
    // True when an item was there and is gone.
    bool DeleteGenericPassword(std::string_view service, std::string_view account);

private:
    enum class StoreRead { READ, FAILED, UNUSABLE };

    // With the lock held. UNUSABLE: a file that no key at hand opens.
    StoreRead ReadItems(vmk::vector<KeychainItem>& items) const;
    bool WriteItems(const vmk::vector<KeychainItem>& items);
    // `create`: make the key file when there is none.
    bool LoadKey(bool create) const;
    void ResolveDefaultFolder();

    mutable std::mutex m_mutex;
    bool m_inMemory = false;
    bool m_folderResolved = false;
    vmk::string m_folder;
    vmk::vector<KeychainItem> m_memoryItems;
    mutable bool m_keyLoaded = false;
    mutable uint8_t m_key[KeychainFileFormat::KEY_BYTES] = {};
    // The folder was made and its mode set.
    bool m_folderReady = false;
    bool NextNonce(uint8_t (&nonce)[KeychainFileFormat::NONCE_BYTES]);
    uint8_t m_nonceBatch[KeychainFileFormat::NONCE_BYTES * 32] = {};
    size_t m_nonceBytesLeft = 0;

    // What the data file held when last read or written.
    struct FileIdentity {
        uint64_t m_device = 0;
        uint64_t m_inode = 0;
        int64_t m_size = -1;
        int64_t m_modifiedSeconds = 0;
        int64_t m_modifiedNanoseconds = 0;
        bool operator==(const FileIdentity& other) const = default;
    };
    void ForgetCache() const;
    mutable bool m_cacheValid = false;
    mutable FileIdentity m_cacheIdentity;
    mutable vmk::vector<KeychainItem> m_cacheItems;
};

} // namespace zun::platform
