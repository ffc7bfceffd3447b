#pragma once
// The test game server's reader of client payloads: the byte patterns of
// the protocol's field accessors, written out apart from the client's
// packet class, so that a client test decodes what the client wrote with
// the server's own reading. A read past the end gives 0 and marks the
// reader overrun.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zun::test {

class PeerPayloadReader {
public:
    explicit PeerPayloadReader(const std::vector<uint8_t>& bytes) : m_bytes(bytes) {}

    // value
    uint32_t U8() { return Byte(); }
    // value + 128
    uint32_t U8Add() { return (Byte() - 128u) & 0xFFu; }
    // 0 - value
    uint32_t U8Neg() { return (0u - Byte()) & 0xFFu; }
    // 128 - value
    uint32_t U8Sub() { return (128u - Byte()) & 0xFFu; }
    // value >> 8, value
    uint32_t U16()
    {
        const uint32_t high = Byte();
        return high << 8 | Byte();
    }
    // value >> 8, value + 128
    uint32_t U16Add()
    {
        const uint32_t high = Byte();
        return high << 8 | ((Byte() - 128u) & 0xFFu);
    }
    // value, value >> 8
    uint32_t U16LE()
    {
        const uint32_t low = Byte();
        return Byte() << 8 | low;
    }
    // value + 128, value >> 8
    uint32_t U16LEAdd()
    {
        const uint32_t low = (Byte() - 128u) & 0xFFu;
        return Byte() << 8 | low;
    }
    // Bytes 3, 2, 1, 0 of the value.
    int32_t I32() { return Assemble(3, 2, 1, 0); }
    // Bytes 0, 1, 2, 3.
    int32_t I32LE() { return Assemble(0, 1, 2, 3); }
    // Bytes 2, 3, 0, 1.
    int32_t I32ME() { return Assemble(2, 3, 0, 1); }
    // Bytes 1, 0, 3, 2.
    int32_t I32IME() { return Assemble(1, 0, 3, 2); }

    size_t GetPosition() const { return m_position; }
    bool AtEnd() const { return m_position == m_bytes.size() && !m_overrun; }
    bool IsOverrun() const { return m_overrun; }

private:
    uint32_t Byte()
    {
        if (m_position >= m_bytes.size()) {
            m_overrun = true;
            return 0;
        }
        return m_bytes[m_position++];
    }
    // The four bytes in wire order name which byte of the value each is.
    int32_t Assemble(int first, int second, int third, int fourth)
    {
        uint32_t value = 0;
        for (const int shift : {first, second, third, fourth}) {
            value |= Byte() << (8 * shift);
        }
        return int32_t(value);
    }

    const std::vector<uint8_t>& m_bytes;
    size_t m_position = 0;
    bool m_overrun = false;
};

} // namespace zun::test
