#include "platform/security/keychain/Keychain.h"

#include "libs/hal/securerandom/SystemRandom.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zun::platform {

namespace {

constexpr mode_t KEYCHAIN_FILE_MODE = 0600;
constexpr mode_t KEYCHAIN_FOLDER_MODE = 0700;

// Creates each missing folder of the path with mode 0700.
bool MakeFolders(const vmk::string& path)
{
    if (path.empty()) {
        return false;
    }
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const vmk::string prefix = path.substr(0, slash);
        if (mkdir(prefix.c_str(), KEYCHAIN_FOLDER_MODE) != 0 && errno != EEXIST) {
            return false;
        }
        if (slash == vmk::string::npos) {
            return true;
        }
    }
}

enum class FileRead { READ, MISSING, FAILED };

// Reads a whole regular file of at most `limit` bytes, without following a
// symbolic link in its last component.
FileRead ReadWholeFile(const vmk::string& path, size_t limit, vmk::vector<uint8_t>& bytes,
                       struct stat* pStatus = nullptr)
{
    bytes.clear();
    const int descriptor = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) {
        return errno == ENOENT ? FileRead::MISSING : FileRead::FAILED;
    }
    struct stat status;
    bool ok = fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
              static_cast<uint64_t>(status.st_size) <= limit;
    if (pStatus != nullptr) {
        *pStatus = status;
    }
    if (ok) {
        bytes.resize(static_cast<size_t>(status.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t got = read(descriptor, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                ok = false;
                break;
            }
            done += static_cast<size_t>(got);
        }
    }
    close(descriptor);
    if (!ok) {
        KeychainFileFormat::Wipe(bytes.data(), bytes.size());
        bytes.clear();
        return FileRead::FAILED;
    }
    return FileRead::READ;
}

bool WriteAll(int descriptor, const uint8_t* pData, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t written = write(descriptor, pData + done, size - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<size_t>(written);
    }
    return true;
}

template <class Identity>
Identity IdentityOf(const struct stat& status)
{
    Identity identity;
    identity.m_device = static_cast<uint64_t>(status.st_dev);
    identity.m_inode = static_cast<uint64_t>(status.st_ino);
    identity.m_size = static_cast<int64_t>(status.st_size);
    identity.m_modifiedSeconds = static_cast<int64_t>(status.st_mtim.tv_sec);
    identity.m_modifiedNanoseconds = static_cast<int64_t>(status.st_mtim.tv_nsec);
    return identity;
}

KeychainItem* FindItem(vmk::vector<KeychainItem>& items, std::string_view service, std::string_view account)
{
    for (KeychainItem& item : items) {
        if (item.m_service == service && item.m_account == account) {
            return &item;
        }
    }
    return nullptr;
}

void WipeItems(vmk::vector<KeychainItem>& items)
{
    for (KeychainItem& item : items) {
        KeychainFileFormat::Wipe(item.m_data.data(), item.m_data.size());
    }
    items.clear();
}

} // namespace

Keychain& Keychain::Default()
{
    static Keychain s_keychain;
    return s_keychain;
}

Keychain::Keychain() = default;

Keychain::~Keychain()
{
    KeychainFileFormat::Wipe(m_key, sizeof m_key);
    KeychainFileFormat::Wipe(m_nonceBatch, sizeof m_nonceBatch);
    WipeItems(m_memoryItems);
    ForgetCache();
}

bool Keychain::NextNonce(uint8_t (&nonce)[KeychainFileFormat::NONCE_BYTES])
{
    // Random nonces from the system source, fetched a batch at a time: a
    // 96-bit random nonce per write is what GCM asks for, and one read of
    // the source serves many writes.
    if (m_nonceBytesLeft < sizeof nonce) {
        int error = 0;
        if (!ReadSystemRandom(m_nonceBatch, sizeof m_nonceBatch, &error)) {
            return false;
        }
        m_nonceBytesLeft = sizeof m_nonceBatch;
    }
    uint8_t* pNext = m_nonceBatch + sizeof m_nonceBatch - m_nonceBytesLeft;
    memcpy(nonce, pNext, sizeof nonce);
    KeychainFileFormat::Wipe(pNext, sizeof nonce);
    m_nonceBytesLeft -= sizeof nonce;
    return true;
}

void Keychain::ForgetCache() const
{
    m_cacheValid = false;
    WipeItems(m_cacheItems);
}

void Keychain::UseFolder(std::string_view folder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inMemory = false;
    m_folderResolved = true;
    m_folder = folder;
    m_folderReady = false;
    m_keyLoaded = false;
    KeychainFileFormat::Wipe(m_key, sizeof m_key);
    ForgetCache();
}

void Keychain::UseMemory()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_inMemory = true;
    WipeItems(m_memoryItems);
}

void Keychain::ResolveDefaultFolder()
{
    if (m_folderResolved) {
        return;
    }
    m_folderResolved = true;
    const char* pData = getenv("XDG_DATA_HOME");
    const char* pHome = getenv("HOME");
    if (pData != nullptr && pData[0] == '/') {
        m_folder = pData;
    } else if (pHome != nullptr && pHome[0] == '/') {
        m_folder = pHome;
        m_folder.append("/.local/share");
    } else {
        m_folder.clear();
        return;
    }
    m_folder.append("/quorl/keychain");
}

bool Keychain::LoadKey(bool create) const
{
    if (m_keyLoaded) {
        return true;
    }
    const vmk::string path = m_folder + "/" + KEY_FILE_NAME;
    vmk::vector<uint8_t> bytes;
    const FileRead keyRead = ReadWholeFile(path, KeychainFileFormat::KEY_BYTES, bytes);
    if (keyRead == FileRead::READ) {
        if (bytes.size() != KeychainFileFormat::KEY_BYTES) {
            KeychainFileFormat::Wipe(bytes.data(), bytes.size());
            return false;
        }
        memcpy(m_key, bytes.data(), sizeof m_key);
        KeychainFileFormat::Wipe(bytes.data(), bytes.size());
        m_keyLoaded = true;
        return true;
    }
    if (keyRead == FileRead::FAILED || !create) {
        return false;
    }
    // First use: a new key, written once (a concurrent first writer wins and
    // the loser reads its key).
    if (!MakeFolders(m_folder)) {
        return false;
    }
    uint8_t key[KeychainFileFormat::KEY_BYTES];
    int error = 0;
    if (!ReadSystemRandom(key, sizeof key, &error)) {
        return false;
    }
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, KEYCHAIN_FILE_MODE);
    if (descriptor < 0) {
        KeychainFileFormat::Wipe(key, sizeof key);
        return errno == EEXIST && LoadKey(false);
    }
    const bool written = WriteAll(descriptor, key, sizeof key) && fsync(descriptor) == 0;
    close(descriptor);
    if (!written) {
        unlink(path.c_str());
        KeychainFileFormat::Wipe(key, sizeof key);
        return false;
    }
    memcpy(m_key, key, sizeof m_key);
    KeychainFileFormat::Wipe(key, sizeof key);
    m_keyLoaded = true;
    return true;
}

Keychain::StoreRead Keychain::ReadItems(vmk::vector<KeychainItem>& items) const
{
    items.clear();
    if (m_inMemory) {
        items = m_memoryItems;
        return StoreRead::READ;
    }
    const vmk::string path = m_folder + "/" + DATA_FILE_NAME;
    struct stat status;
    if (stat(path.c_str(), &status) != 0) {
        ForgetCache();
        return errno == ENOENT ? StoreRead::READ : StoreRead::FAILED;
    }
    if (m_cacheValid && IdentityOf<FileIdentity>(status) == m_cacheIdentity) {
        items = m_cacheItems;
        return StoreRead::READ;
    }
    ForgetCache();
    vmk::vector<uint8_t> file;
    const FileRead dataRead = ReadWholeFile(path, KeychainFileFormat::MAX_FILE_BYTES, file, &status);
    if (dataRead == FileRead::MISSING) {
        return StoreRead::READ;
    }
    if (dataRead == FileRead::FAILED) {
        return StoreRead::FAILED;
    }
    if (!LoadKey(false)) {
        return StoreRead::UNUSABLE;
    }
    vmk::vector<uint8_t> plainText;
    const bool ok = KeychainFileFormat::Open(m_key, file.data(), file.size(), plainText) &&
                    KeychainFileFormat::DecodeItems(plainText.data(), plainText.size(), items);
    KeychainFileFormat::Wipe(plainText.data(), plainText.size());
    if (!ok) {
        return StoreRead::UNUSABLE;
    }
    m_cacheItems = items;
    m_cacheIdentity = IdentityOf<FileIdentity>(status);
    m_cacheValid = true;
    return StoreRead::READ;
}

bool Keychain::WriteItems(const vmk::vector<KeychainItem>& items)
{
    if (m_inMemory) {
        m_memoryItems = items;
        return true;
    }
    if (m_folder.empty()) {
        return false;
    }
    if (!m_folderReady) {
        if (!MakeFolders(m_folder) || chmod(m_folder.c_str(), KEYCHAIN_FOLDER_MODE) != 0) {
            return false;
        }
        m_folderReady = true;
    }
    if (!LoadKey(true)) {
        return false;
    }
    vmk::vector<uint8_t> plainText;
    vmk::vector<uint8_t> file;
    uint8_t nonce[KeychainFileFormat::NONCE_BYTES];
    const bool sealed = KeychainFileFormat::EncodeItems(items, plainText) && NextNonce(nonce) &&
                        KeychainFileFormat::Seal(m_key, nonce, plainText, file);
    KeychainFileFormat::Wipe(plainText.data(), plainText.size());
    if (!sealed) {
        return false;
    }
    const vmk::string finalPath = m_folder + "/" + DATA_FILE_NAME;
    const vmk::string temporaryPath = finalPath + ".new";
    // A new file, so that its mode is ours: one left by a write that died
    // half-way goes first.
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int descriptor = open(temporaryPath.c_str(), flags, KEYCHAIN_FILE_MODE);
    if (descriptor < 0 && errno == EEXIST && unlink(temporaryPath.c_str()) == 0) {
        descriptor = open(temporaryPath.c_str(), flags, KEYCHAIN_FILE_MODE);
    }
    if (descriptor < 0) {
        return false;
    }
    struct stat status;
    bool ok = WriteAll(descriptor, file.data(), file.size()) && fstat(descriptor, &status) == 0;
    ok = close(descriptor) == 0 && ok;
    ForgetCache();
    if (!ok || rename(temporaryPath.c_str(), finalPath.c_str()) != 0) {
        unlink(temporaryPath.c_str());
        return false;
    }
    // The renamed file keeps the inode, size and time written.
    m_cacheItems = items;
    m_cacheIdentity = IdentityOf<FileIdentity>(status);
    m_cacheValid = true;
    return true;
}

bool Keychain::SetGenericPassword(std::string_view service, std::string_view account, const uint8_t* pData,
                                  size_t size, KeychainAccessibility accessibility)
{
    if (service.size() > KeychainFileFormat::MAX_NAME_BYTES || account.size() > KeychainFileFormat::MAX_NAME_BYTES ||
        size > KeychainFileFormat::MAX_DATA_BYTES) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    ResolveDefaultFolder();
    vmk::vector<KeychainItem> items;
    const StoreRead read = ReadItems(items);
    if (read == StoreRead::FAILED) {
        // The file may be fine but could not be read now: not overwritten.
        return false;
    }
    if (read == StoreRead::UNUSABLE) {
        // Sealed with a key that is gone, or damaged: nothing in it can be
        // had again, so the keychain starts over with a new key.
        m_keyLoaded = false;
        KeychainFileFormat::Wipe(m_key, sizeof m_key);
        unlink((m_folder + "/" + KEY_FILE_NAME).c_str());
    }
    KeychainItem* pItem = FindItem(items, service, account);
    if (pItem == nullptr) {
        items.emplace_back();
        pItem = &items.back();
        pItem->m_service = service;
        pItem->m_account = account;
    }
    KeychainFileFormat::Wipe(pItem->m_data.data(), pItem->m_data.size());
    pItem->m_data.assign(pData, pData + size);
    pItem->m_accessibility = accessibility;
    const bool written = WriteItems(items);
    WipeItems(items);
    return written;
}

std::optional<vmk::vector<uint8_t>> Keychain::CopyGenericPassword(std::string_view service,
                                                                  std::string_view account) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const_cast<Keychain*>(this)->ResolveDefaultFolder();
    vmk::vector<KeychainItem> items;
    if (ReadItems(items) != StoreRead::READ) {
        return std::nullopt;
    }
    std::optional<vmk::vector<uint8_t>> data;
    if (KeychainItem* pItem = FindItem(items, service, account)) {
        data = std::move(pItem->m_data);
    }
    WipeItems(items);
    return data;
}

std::optional<KeychainAccessibility> Keychain::GetAccessibility(std::string_view service,
                                                                std::string_view account) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const_cast<Keychain*>(this)->ResolveDefaultFolder();
    vmk::vector<KeychainItem> items;
    std::optional<KeychainAccessibility> accessibility;
    if (ReadItems(items) == StoreRead::READ) {
        if (const KeychainItem* pItem = FindItem(items, service, account)) {
            accessibility = pItem->m_accessibility;
        }
    }
    WipeItems(items);
    return accessibility;
}

bool Keychain::DeleteGenericPassword(std::string_view service, std::string_view account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    ResolveDefaultFolder();
    vmk::vector<KeychainItem> items;
    if (ReadItems(items) != StoreRead::READ) {
        return false;
    }
    KeychainItem* pItem = FindItem(items, service, account);
    if (pItem == nullptr) {
        WipeItems(items);
        return false;
    }
    KeychainFileFormat::Wipe(pItem->m_data.data(), pItem->m_data.size());
    items.erase(items.begin() + (pItem - items.data()));
    const bool written = WriteItems(items);
    WipeItems(items);
    return written;
}

} // namespace zun::platform
