#pragma once
// Bounded big-endian readers over the bytes of one content file, for the
// model and animation decoders.
//
// A `ByteCursor` reads front to back inside [position, end). A read that
// would pass the end gives 0, moves the cursor to its end and marks it
// failed; every later read fails the same way, so a decoder reads a record
// and tests Failed() once. The bytes are not copied: they must outlive the
// cursor (the decoders run inside one call over the archive's bytes).
//
// A `MultiCursorPacket` holds numbered cursors over one file, each bounded
// to the section it was put on, so that a count or length that lies cannot
// make one section's reader run into the next. A read at any cursor that
// fails marks the whole packet failed.

#include "libs/vmk/Assert.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace zun::tidemark {

class ByteCursor {
public:
    ByteCursor() = default;
    ByteCursor(const uint8_t* pBytes, uint64_t length) : m_p(pBytes), m_end(pBytes + length) {}

    uint64_t Remaining() const { return uint64_t(m_end - m_p); }
    bool Failed() const { return m_failed; }
    const uint8_t* Position() const { return m_p; }

    uint8_t GetU8()
    {
        if (m_p < m_end) [[likely]] {
            return *m_p++;
        }
        return uint8_t(Fail());
    }
    int8_t GetS8() { return int8_t(GetU8()); }
    uint16_t GetU16()
    {
        if (m_end - m_p >= 2) [[likely]] {
            const uint16_t value = uint16_t((m_p[0] << 8) | m_p[1]);
            m_p += 2;
            return value;
        }
        return uint16_t(Fail());
    }
    int16_t GetS16() { return int16_t(GetU16()); }
    uint32_t GetU32()
    {
        if (m_end - m_p >= 4) [[likely]] {
            const uint32_t value =
                (uint32_t(m_p[0]) << 24) | (uint32_t(m_p[1]) << 16) | (uint32_t(m_p[2]) << 8) | uint32_t(m_p[3]);
            m_p += 4;
            return value;
        }
        return uint32_t(Fail());
    }
    int32_t GetS32() { return int32_t(GetU32()); }
    float GetFloat() { return std::bit_cast<float>(GetU32()); }
    // One byte below 128: the byte - 64; otherwise two bytes - 0xC000.
    int32_t GetSignedSmart()
    {
        if (m_p < m_end) [[likely]] {
            if (*m_p < 0x80) {
                return int32_t(*m_p++) - 64;
            }
            if (m_end - m_p >= 2) [[likely]] {
                const int32_t value = (int32_t(m_p[0]) << 8) | m_p[1];
                m_p += 2;
                return value - 0xC000;
            }
        }
        return Fail();
    }
    // False (and failed) when fewer than `count` bytes remain.
    bool Skip(uint64_t count)
    {
        if (Remaining() >= count) {
            m_p += count;
            return true;
        }
        Fail();
        return false;
    }

    // Fails the cursor for a reason of the caller's (a count the bytes
    // cannot hold).
    void MarkFailed() { Fail(); }

private:
    int32_t Fail()
    {
        m_failed = true;
        m_p = m_end;
        return 0;
    }

    const uint8_t* m_p = nullptr;
    const uint8_t* m_end = nullptr;
    bool m_failed = false;
};

class MultiCursorPacket {
public:
    static constexpr int32_t CURSORS = 8;

    // Over the file's bytes; no cursor is set.
    MultiCursorPacket(const uint8_t* pBytes, uint64_t length) : m_pBytes(pBytes), m_length(length) {}

    uint64_t GetSize() const { return m_length; }

    // Puts cursor n on [position, end); the caller has checked that the
    // range lies inside the bytes.
    void SetCursor(int32_t n, uint64_t position, uint64_t end)
    {
        ZUN_ASSERT(n >= 0 && n < CURSORS && position <= end && end <= m_length);
        m_cursors[n] = ByteCursor(m_pBytes + position, end - position);
    }

    uint8_t GetU8(int32_t n) { return m_cursors[n].GetU8(); }
    int8_t GetS8(int32_t n) { return m_cursors[n].GetS8(); }
    uint16_t GetU16(int32_t n) { return m_cursors[n].GetU16(); }
    int32_t GetS32(int32_t n) { return m_cursors[n].GetS32(); }
    int32_t GetSignedSmart(int32_t n) { return m_cursors[n].GetSignedSmart(); }
    ByteCursor& Cursor(int32_t n) { return m_cursors[n]; }

    bool HasFailed() const
    {
        for (const ByteCursor& cursor : m_cursors) {
            if (cursor.Failed()) {
                return true;
            }
        }
        return false;
    }

private:
    const uint8_t* m_pBytes;
    uint64_t m_length;
    ByteCursor m_cursors[CURSORS];
};

} // namespace zun::tidemark
