#include "libs/xr4/index/Xr4MasterIndex.h"

#include "libs/bytepacking/Packet.h"
#include "libs/crypto/Whirlpool.h"
#include "libs/math/BigInteger.h"
#include "libs/vmk/Assert.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/index/Xr4MasterIndexKey.h"

#include <cstring>

namespace zun {

namespace {

uint32_t ReadBig32(const uint8_t* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

Xr4MasterIndex::DecodeResult Refuse(Xr4MasterIndex::DecodeResult result)
{
    Xr4LogWarning("Master index refused: %s", Xr4MasterIndex::GetDecodeResultText(result));
    return result;
}

// The packet dump of up to the first 20 bytes, for the mismatch report.
vmk::string DumpOf(const uint8_t* pBytes, uint64_t count)
{
    const Packet packet(pBytes, count);
    return packet.ToString(0, count < 20 ? count : 20);
}

} // namespace

const char* Xr4MasterIndex::GetDecodeResultText(DecodeResult result)
{
    switch (result) {
    case DecodeResult::OK:
        return "ok";
    case DecodeResult::NO_KEY:
        return "no key to check its signature";
    case DecodeResult::NOT_STORED:
        return "not a stored container";
    case DecodeResult::TRUNCATED:
        return "cut short";
    case DecodeResult::LENGTH_MISMATCH:
        return "its length does not fit its bytes";
    case DecodeResult::SIGNATURE_TOO_BIG:
        return "signature not below the key's modulus";
    case DecodeResult::DIGEST_LENGTH:
        return "signature does not open to a digest block";
    case DecodeResult::DIGEST_MISMATCH:
        return "digest does not match";
    }
    return "unknown";
}

Xr4MasterIndex::DecodeResult Xr4MasterIndex::Decode(const Xr4MasterIndexKey* pKey, std::span<const uint8_t> received,
                                                    Xr4MasterIndex& out)
{
    const uint8_t* pBytes = received.data();
    const uint64_t size = received.size();
    if (size < 1) {
        return Refuse(DecodeResult::TRUNCATED);
    }
    if (pBytes[0] != 0) {
        return Refuse(DecodeResult::NOT_STORED);
    }
    if (size < HEADER_SIZE) {
        return Refuse(DecodeResult::TRUNCATED);
    }
    const uint64_t claimedLength = ReadBig32(pBytes + 1);
    const uint32_t entryCount = pBytes[5];
    const uint64_t entriesEnd = HEADER_SIZE + uint64_t(ENTRY_SIZE) * entryCount;
    if (size < entriesEnd) {
        return Refuse(DecodeResult::TRUNCATED);
    }
    const uint64_t signedLength = 1 + uint64_t(ENTRY_SIZE) * entryCount;
    if (claimedLength < signedLength || 5 + claimedLength > size) {
        return Refuse(DecodeResult::LENGTH_MISMATCH);
    }
    if (pKey == nullptr) {
        return Refuse(DecodeResult::NO_KEY);
    }

    // Open the signature: s^e mod n, with s < n so that one number has one
    // signature form only.
    const uint64_t signatureLength = claimedLength - signedLength;
    const BigInteger& modulus = pKey->GetModulus();
    if (signatureLength > uint64_t(modulus.GetByteSize()) + 64) {
        return Refuse(DecodeResult::SIGNATURE_TOO_BIG);
    }
    BigInteger signature;
    signature.SetFromBytes(pBytes + entriesEnd, signatureLength);
    if (signature.Compare(modulus) >= 0) {
        return Refuse(DecodeResult::SIGNATURE_TOO_BIG);
    }
    BigInteger opened;
    BigInteger::PowMod(signature, pKey->GetExponent(), modulus, opened);
    const int blockLength = opened.GetByteSize();
    if (blockLength != int(DIGEST_BLOCK_SIZE)) {
        Xr4LogWarning("Incorrect Whirlpool length %d", blockLength);
        return Refuse(DecodeResult::DIGEST_LENGTH);
    }
    uint8_t block[DIGEST_BLOCK_SIZE];
    opened.ToBytes(block, sizeof(block));

    uint8_t digest[DIGEST_SIZE];
    Whirlpool whirlpool;
    whirlpool.Init();
    whirlpool.Add(pBytes + 5, 8 * signedLength);
    whirlpool.Finalize(digest);
    if (memcmp(digest, block + 1, DIGEST_SIZE) != 0) {
        Xr4LogWarning("Digest does not match.  Expected %s, got %s", DumpOf(block, sizeof(block)).c_str(),
                      DumpOf(digest, sizeof(digest)).c_str());
        return Refuse(DecodeResult::DIGEST_MISMATCH);
    }

    vmk::vector<Entry> entries(entryCount);
    for (uint32_t i = 0; i < entryCount; ++i) {
        const uint8_t* pEntry = pBytes + HEADER_SIZE + uint64_t(ENTRY_SIZE) * i;
        Entry& entry = entries[i];
        entry.m_crc = ReadBig32(pEntry);
        entry.m_version = int32_t(ReadBig32(pEntry + 4));
        entry.m_groupCount = int32_t(ReadBig32(pEntry + 8));
        entry.m_secondValue = int32_t(ReadBig32(pEntry + 12));
        memcpy(entry.m_digest.data(), pEntry + 16, DIGEST_SIZE);
    }
    out.m_entries = std::move(entries);
    return DecodeResult::OK;
}

const Xr4MasterIndex::Entry& Xr4MasterIndex::GetEntry(int32_t archiveId) const
{
    ZUN_ASSERT(archiveId >= 0 && archiveId < int32_t(m_entries.size()));
    return m_entries[uint64_t(archiveId)];
}

} // namespace zun
