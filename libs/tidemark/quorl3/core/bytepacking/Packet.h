#pragma once
// The packet of the ported client: the engine's packet plus a bit cursor for
// the player and NPC update messages, and the writer of big smart integers.
// As with the engine's packet, CheckedPacket reports a read beyond the data
// (bits included) through HasFailed() instead of stopping.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/core/bytepacking/PacketBitCursor.h"
#include "libs/vmk/Assert.h"

#include <cstdint>
#include <utility>

namespace zun::tidemark {

template <PacketReads READS = PacketReads::Fatal>
class PacketT : public zun::PacketT<READS> {
    using Base = zun::PacketT<READS>;

public:
    using Base::Base;
    PacketT() = default;
    PacketT(const PacketT&) = delete;
    PacketT& operator=(const PacketT&) = delete;
    PacketT(PacketT&& other) noexcept
        : Base(std::move(other))
        , m_bitCursor(std::exchange(other.m_bitCursor, PacketBitCursor{}))
    {
    }
    PacketT& operator=(PacketT&& other) noexcept
    {
        if (this != &other) {
            EndBitAccess();
            Base::operator=(std::move(other));
            m_bitCursor = std::exchange(other.m_bitCursor, PacketBitCursor{});
        }
        return *this;
    }
    ~PacketT() = default;

    // Big smart integer: -1 as 0x7FFF, 0..32766 in two bytes, larger values
    // in four with the top bit set. Below -1 is fatal.
    void psmartint(int32_t val)
    {
        if (val < -1) [[unlikely]] {
            ZUN_FAIL("psmartint out of range - val: %i", val);
        }
        if (val == -1) {
            this->template Put<uint16_t>(0x7FFF);
        } else if (val <= 32766) {
            this->template Put<uint16_t>(static_cast<uint16_t>(val));
        } else {
            this->template Put<int32_t>(val);
            this->m_data.data()[this->m_pos - 4] |= 0x80;
        }
    }

    // Bit access starts at the position's byte; a cursor already active
    // starts over there. The cursor lives in the packet: the update
    // decoders start four sections a message and allocate nothing for them.
    void StartBitAccess()
    {
        m_bitCursor.m_bitPosition = static_cast<uint32_t>(this->m_pos * 8);
        m_bitCursor.m_active = true;
    }

    // Reads `count` (1 to 32) bits, most significant first.
    uint32_t GetBits(int32_t count)
    {
        ZUN_ASSERT(m_bitCursor.m_active);
        ZUN_ASSERT(count >= 1 && count <= 32);
        const uint32_t start = m_bitCursor.m_bitPosition;
        const uint64_t sizeInBits = this->m_data.size() * 8;
        if (uint64_t(start) + uint64_t(count) > sizeInBits) [[unlikely]] {
            if constexpr (Base::CHECKED) {
                this->MarkFailed();
                m_bitCursor.m_bitPosition = static_cast<uint32_t>(sizeInBits);
                return 0;
            } else {
                // Takes the bytes through the element access, which stops at
                // the first one beyond the data.
                return ReadBits(start, count, this->m_data);
            }
        }
        m_bitCursor.m_bitPosition = start + static_cast<uint32_t>(count);
        return ReadBits(start, count, this->m_data.data());
    }

    // Bits left within the first `byteLength` bytes.
    int32_t GetBitsAvailable(int32_t byteLength) const
    {
        ZUN_ASSERT(m_bitCursor.m_active);
        return byteLength * 8 - static_cast<int32_t>(m_bitCursor.m_bitPosition);
    }

    // Moves the position to the byte after the last bit read; nothing without
    // a cursor.
    void EndBitAccess()
    {
        if (!m_bitCursor.m_active) {
            return;
        }
        this->m_pos = (uint64_t(m_bitCursor.m_bitPosition) + 7) / 8;
        m_bitCursor.m_active = false;
    }

    bool HasBitAccess() const { return m_bitCursor.m_active; }
    // The cursor's next bit; only while bit access is active.
    uint32_t GetBitPosition() const
    {
        ZUN_ASSERT(m_bitCursor.m_active);
        return m_bitCursor.m_bitPosition;
    }

private:
    template <class BYTES>
    static uint32_t ReadBits(uint32_t start, int32_t count, const BYTES& bytes)
    {
        uint64_t index = start >> 3;
        int32_t left = 8 - static_cast<int32_t>(start & 7);
        int32_t n = count;
        uint32_t value = 0;
        for (; n > left; left = 8) {
            value += (uint32_t(bytes[index++]) & ((1u << left) - 1)) << (n - left);
            n -= left;
        }
        if (n == left) {
            value += uint32_t(bytes[index]) & ((1u << left) - 1);
        } else {
            value += (uint32_t(bytes[index]) >> (left - n)) & ((1u << n) - 1);
        }
        return value;
    }

    PacketBitCursor m_bitCursor;
};

using Packet = PacketT<PacketReads::Fatal>;
using CheckedPacket = PacketT<PacketReads::Checked>;

} // namespace zun::tidemark
