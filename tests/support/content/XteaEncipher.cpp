#include "tests/support/content/XteaEncipher.h"

namespace zun::testcontent {

void XteaEncipherBlock(uint8_t* pBlock, const XteaKey& key)
{
    auto load = [](const uint8_t* p) {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    };
    auto store = [](uint8_t* p, uint32_t v) {
        p[0] = uint8_t(v >> 24);
        p[1] = uint8_t(v >> 16);
        p[2] = uint8_t(v >> 8);
        p[3] = uint8_t(v);
    };
    uint32_t left = load(pBlock);
    uint32_t right = load(pBlock + 4);
    constexpr uint32_t delta = 0x9E3779B9u;
    uint32_t sum = 0;
    for (int round = 0; round < 32; ++round) {
        left += (((right << 4) ^ (right >> 5)) + right) ^ (sum + key[sum & 3]);
        sum += delta;
        right += (((left << 4) ^ (left >> 5)) + left) ^ (sum + key[(sum >> 11) & 3]);
    }
    store(pBlock, left);
    store(pBlock + 4, right);
}

void XteaEncipherContainer(Bytes& container, const XteaKey& key)
{
    for (size_t offset = 5; offset + 8 <= container.size(); offset += 8) {
        XteaEncipherBlock(container.data() + offset, key);
    }
}

} // namespace zun::testcontent
