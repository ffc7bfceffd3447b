#include "platform/security/keychain/KeychainFileFormat.h"

#include <openssl/evp.h>

#include <cstring>
#include <memory>

namespace zun::platform {

namespace {

constexpr uint8_t KEYCHAIN_MAGIC[KeychainFileFormat::MAGIC_BYTES] = {'Q', 'K', 'C', '1'};

void PutU16(vmk::vector<uint8_t>& out, size_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

void PutU32(vmk::vector<uint8_t>& out, size_t value)
{
    out.push_back(static_cast<uint8_t>(value >> 24));
    out.push_back(static_cast<uint8_t>(value >> 16));
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

class KeychainReader {
public:
    KeychainReader(const uint8_t* pData, size_t size) : m_pData(pData), m_left(size) {}

    bool U8(uint32_t& value) { return Number(1, value); }
    bool U16(uint32_t& value) { return Number(2, value); }
    bool U32(uint32_t& value) { return Number(4, value); }
    bool Bytes(size_t count, const uint8_t*& pBytes)
    {
        if (count > m_left) {
            return false;
        }
        pBytes = m_pData;
        m_pData += count;
        m_left -= count;
        return true;
    }
    size_t Left() const { return m_left; }

private:
    bool Number(size_t width, uint32_t& value)
    {
        const uint8_t* pBytes = nullptr;
        if (!Bytes(width, pBytes)) {
            return false;
        }
        value = 0;
        for (size_t i = 0; i < width; ++i) {
            value = (value << 8) | pBytes[i];
        }
        return true;
    }

    const uint8_t* m_pData;
    size_t m_left;
};

struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* pContext) const { EVP_CIPHER_CTX_free(pContext); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

} // namespace

void KeychainFileFormat::Wipe(void* pData, size_t size)
{
    volatile uint8_t* pBytes = static_cast<volatile uint8_t*>(pData);
    for (size_t i = 0; i < size; ++i) {
        pBytes[i] = 0;
    }
}

bool KeychainFileFormat::EncodeItems(const vmk::vector<KeychainItem>& items, vmk::vector<uint8_t>& out)
{
    out.clear();
    if (items.size() > MAX_ITEMS) {
        return false;
    }
    size_t total = 4;
    for (const KeychainItem& item : items) {
        if (item.m_service.size() > MAX_NAME_BYTES || item.m_account.size() > MAX_NAME_BYTES ||
            item.m_data.size() > MAX_DATA_BYTES) {
            return false;
        }
        total += 2 + item.m_service.size() + 2 + item.m_account.size() + 1 + 4 + item.m_data.size();
    }
    out.reserve(total);
    PutU32(out, items.size());
    for (const KeychainItem& item : items) {
        PutU16(out, item.m_service.size());
        out.insert(out.end(), item.m_service.begin(), item.m_service.end());
        PutU16(out, item.m_account.size());
        out.insert(out.end(), item.m_account.begin(), item.m_account.end());
        out.push_back(static_cast<uint8_t>(item.m_accessibility));
        PutU32(out, item.m_data.size());
        out.insert(out.end(), item.m_data.begin(), item.m_data.end());
    }
    return true;
}

bool KeychainFileFormat::DecodeItems(const uint8_t* pData, size_t size, vmk::vector<KeychainItem>& items)
{
    items.clear();
    KeychainReader reader(pData, size);
    uint32_t count = 0;
    // Every item takes at least nine bytes: the count cannot promise more
    // items than the text holds.
    if (!reader.U32(count) || count > MAX_ITEMS || count > reader.Left() / 9) {
        return false;
    }
    items.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        KeychainItem item;
        uint32_t length = 0;
        uint32_t accessibility = 0;
        const uint8_t* pBytes = nullptr;
        if (!reader.U16(length) || length > MAX_NAME_BYTES || !reader.Bytes(length, pBytes)) {
            break;
        }
        item.m_service.assign(reinterpret_cast<const char*>(pBytes), length);
        if (!reader.U16(length) || length > MAX_NAME_BYTES || !reader.Bytes(length, pBytes)) {
            break;
        }
        item.m_account.assign(reinterpret_cast<const char*>(pBytes), length);
        if (!reader.U8(accessibility) || accessibility >= KEYCHAIN_ACCESSIBILITY_COUNT) {
            break;
        }
        item.m_accessibility = static_cast<KeychainAccessibility>(accessibility);
        if (!reader.U32(length) || length > MAX_DATA_BYTES || !reader.Bytes(length, pBytes)) {
            break;
        }
        item.m_data.assign(pBytes, pBytes + length);
        items.push_back(std::move(item));
    }
    if (items.size() != count || reader.Left() != 0) {
        for (KeychainItem& item : items) {
            Wipe(item.m_data.data(), item.m_data.size());
        }
        items.clear();
        return false;
    }
    return true;
}

bool KeychainFileFormat::Seal(const uint8_t (&key)[KEY_BYTES], const uint8_t (&nonce)[NONCE_BYTES],
                              const vmk::vector<uint8_t>& plainText, vmk::vector<uint8_t>& file)
{
    file.clear();
    if (plainText.size() > MAX_FILE_BYTES) {
        return false;
    }
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) {
        return false;
    }
    file.resize(MAGIC_BYTES + NONCE_BYTES + plainText.size() + TAG_BYTES);
    memcpy(file.data(), KEYCHAIN_MAGIC, MAGIC_BYTES);
    memcpy(file.data() + MAGIC_BYTES, nonce, NONCE_BYTES);
    uint8_t* pCipher = file.data() + MAGIC_BYTES + NONCE_BYTES;
    int length = 0;
    int finalLength = 0;
    const bool sealed =
        EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NONCE_BYTES), nullptr) == 1 &&
        EVP_EncryptInit_ex(context.get(), nullptr, nullptr, key, nonce) == 1 &&
        EVP_EncryptUpdate(context.get(), nullptr, &length, KEYCHAIN_MAGIC, static_cast<int>(MAGIC_BYTES)) == 1 &&
        EVP_EncryptUpdate(context.get(), pCipher, &length, plainText.data(), static_cast<int>(plainText.size())) ==
            1 &&
        EVP_EncryptFinal_ex(context.get(), pCipher + length, &finalLength) == 1 &&
        static_cast<size_t>(length + finalLength) == plainText.size() &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(TAG_BYTES),
                            pCipher + plainText.size()) == 1;
    if (!sealed) {
        file.clear();
    }
    return sealed;
}

bool KeychainFileFormat::Open(const uint8_t (&key)[KEY_BYTES], const uint8_t* pFile, size_t size,
                              vmk::vector<uint8_t>& plainText)
{
    plainText.clear();
    if (size < MAGIC_BYTES + NONCE_BYTES + TAG_BYTES || size > MAX_FILE_BYTES ||
        memcmp(pFile, KEYCHAIN_MAGIC, MAGIC_BYTES) != 0) {
        return false;
    }
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context) {
        return false;
    }
    const uint8_t* pNonce = pFile + MAGIC_BYTES;
    const uint8_t* pCipher = pNonce + NONCE_BYTES;
    const size_t cipherBytes = size - MAGIC_BYTES - NONCE_BYTES - TAG_BYTES;
    uint8_t tag[TAG_BYTES];
    memcpy(tag, pCipher + cipherBytes, TAG_BYTES);
    plainText.resize(cipherBytes);
    int length = 0;
    int finalLength = 0;
    const bool opened =
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(NONCE_BYTES), nullptr) == 1 &&
        EVP_DecryptInit_ex(context.get(), nullptr, nullptr, key, pNonce) == 1 &&
        EVP_DecryptUpdate(context.get(), nullptr, &length, KEYCHAIN_MAGIC, static_cast<int>(MAGIC_BYTES)) == 1 &&
        EVP_DecryptUpdate(context.get(), plainText.data(), &length, pCipher, static_cast<int>(cipherBytes)) == 1 &&
        EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(TAG_BYTES), tag) == 1 &&
        EVP_DecryptFinal_ex(context.get(), plainText.data() + length, &finalLength) == 1;
    if (!opened) {
        Wipe(plainText.data(), plainText.size());
        plainText.clear();
    }
    return opened;
}

} // namespace zun::platform
