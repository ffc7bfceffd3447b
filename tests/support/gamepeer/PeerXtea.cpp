#include "tests/support/gamepeer/PeerXtea.h"

namespace zun::test {

namespace {

constexpr uint32_t PEER_XTEA_DELTA = 0x9E3779B9u;

uint32_t LoadWord(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

void StoreWord(uint8_t* p, uint32_t value)
{
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

} // namespace

void PeerXteaEncipher(uint8_t* pBytes, size_t length, const uint32_t (&key)[4])
{
    for (size_t offset = 0; offset + 8 <= length; offset += 8) {
        uint32_t v0 = LoadWord(pBytes + offset);
        uint32_t v1 = LoadWord(pBytes + offset + 4);
        uint32_t sum = 0;
        for (int round = 0; round < 32; ++round) {
            v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
            sum += PEER_XTEA_DELTA;
            v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        }
        StoreWord(pBytes + offset, v0);
        StoreWord(pBytes + offset + 4, v1);
    }
}

void PeerXteaDecipher(uint8_t* pBytes, size_t length, const uint32_t (&key)[4])
{
    for (size_t offset = 0; offset + 8 <= length; offset += 8) {
        uint32_t v0 = LoadWord(pBytes + offset);
        uint32_t v1 = LoadWord(pBytes + offset + 4);
        uint32_t sum = PEER_XTEA_DELTA * 32;
        for (int round = 0; round < 32; ++round) {
            v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
            sum -= PEER_XTEA_DELTA;
            v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        }
        StoreWord(pBytes + offset, v0);
        StoreWord(pBytes + offset + 4, v1);
    }
}

} // namespace zun::test
