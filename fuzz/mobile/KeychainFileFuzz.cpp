// The keychain stand-in's data file: any bytes under a fixed key, and the
// item list inside a sealed file. A file that opens decodes to whole items
// within the caps, and the items encode back to the same text.

#include "fuzz/FuzzCheck.h"
#include "platform/security/keychain/KeychainFileFormat.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    using zun::platform::KeychainFileFormat;
    static const uint8_t KEY[KeychainFileFormat::KEY_BYTES] = {7};
    static const uint8_t NONCE[KeychainFileFormat::NONCE_BYTES] = {9};
    vmk::vector<uint8_t> plainText;
    if (KeychainFileFormat::Open(KEY, pData, size, plainText)) {
        zun::fuzz::Check(plainText.size() + KeychainFileFormat::MAGIC_BYTES + KeychainFileFormat::NONCE_BYTES +
                             KeychainFileFormat::TAG_BYTES ==
                         size);
    }
    // The bytes as a plain item list, and sealed: both decode alike.
    vmk::vector<zun::platform::KeychainItem> items;
    if (KeychainFileFormat::DecodeItems(pData, size, items)) {
        zun::fuzz::Check(items.size() <= KeychainFileFormat::MAX_ITEMS);
        vmk::vector<uint8_t> encoded;
        zun::fuzz::Check(KeychainFileFormat::EncodeItems(items, encoded));
        zun::fuzz::Check(encoded.size() == size && memcmp(encoded.data(), pData, size) == 0);
        vmk::vector<uint8_t> file;
        zun::fuzz::Check(KeychainFileFormat::Seal(KEY, NONCE, encoded, file));
        zun::fuzz::Check(KeychainFileFormat::Open(KEY, file.data(), file.size(), plainText));
        zun::fuzz::Check(plainText == encoded);
    } else {
        zun::fuzz::Check(items.empty());
    }
    return 0;
}
