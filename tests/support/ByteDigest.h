#pragma once

// FNV-1a over bytes. Tests that pin a whole output (every vertex, index and
// table a run hands on) compare one digest recorded from a known-good run
// instead of listing the bytes.

#include <cstddef>
#include <cstdint>

namespace zun::testing_support {

class ByteDigest {
public:
    void Add(const void* data, size_t size)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        for (size_t i = 0; i < size; ++i) {
            m_value = (m_value ^ bytes[i]) * 0x100000001B3ull;
        }
    }
    template <typename T>
    void AddValue(const T& value)
    {
        Add(&value, sizeof(value));
    }
    uint64_t Get() const { return m_value; }

private:
    uint64_t m_value = 0xCBF29CE484222325ull;
};

} // namespace zun::testing_support
