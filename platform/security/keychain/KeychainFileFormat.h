#pragma once
// The keychain stand-in's data file: every item in one AES-256-GCM sealed
// block. Layout: the magic "QKC1", a 12-byte nonce, the cipher text and the
// 16-byte tag, with the magic as additional data. The plain text holds a
// big-endian 32-bit item count, then per item a 16-bit length and the
// service, a 16-bit length and the account, one accessibility byte, a
// 32-bit length and the data.
//
// The file is outside data (anything may have written it): opening checks
// the tag first, and the item decoder bounds every length by the bytes left
// and by the caps below, so a bad file reads as no items.

#include "platform/security/keychain/KeychainItem.h"

#include <cstddef>
#include <cstdint>

namespace zun::platform {

class KeychainFileFormat {
public:
    static constexpr size_t KEY_BYTES = 32;
    static constexpr size_t NONCE_BYTES = 12;
    static constexpr size_t TAG_BYTES = 16;
    static constexpr size_t MAGIC_BYTES = 4;
    static constexpr size_t MAX_NAME_BYTES = 1024;
    static constexpr size_t MAX_DATA_BYTES = 1u << 20;
    static constexpr size_t MAX_ITEMS = 4096;
    static constexpr size_t MAX_FILE_BYTES = 8u << 20;

    // The plain text of the items; false when an item exceeds a cap.
    static bool EncodeItems(const vmk::vector<KeychainItem>& items, vmk::vector<uint8_t>& out);
    // False, with `items` empty, when the text is not a whole item list.
    static bool DecodeItems(const uint8_t* pData, size_t size, vmk::vector<KeychainItem>& items);

    // Seals the plain text with the key and the nonce; false when the cipher
    // fails.
    static bool Seal(const uint8_t (&key)[KEY_BYTES], const uint8_t (&nonce)[NONCE_BYTES],
                     const vmk::vector<uint8_t>& plainText, vmk::vector<uint8_t>& file);
    // Opens a sealed file; false when it is not one or its tag is wrong.
    static bool Open(const uint8_t (&key)[KEY_BYTES], const uint8_t* pFile, size_t size,
                     vmk::vector<uint8_t>& plainText);

    // Zeroes the bytes in a way the compiler keeps.
    static void Wipe(void* pData, size_t size);
};

} // namespace zun::platform
