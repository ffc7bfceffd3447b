#pragma once
// The find-and-replace lists of 16-bit values (colours, texture ids) that
// several records carry: a count byte, then that many pairs of unsigned
// 16-bit values (find, replace). Read whole before anything is stored, so a
// list cut short changes nothing, and a second list replaces the first.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Array.h"

#include <cstdint>
#include <utility>

namespace zun::game {

struct SubstitutionList {
    static constexpr uint64_t ENTRY_BYTES = 4;
    static constexpr const char* TOO_LONG = "substitution list longer than the bytes left";

    // Null when read, or cut short (the packet has failed); otherwise the
    // reason to refuse the record: the count promises more than the bytes
    // left, checked before anything is allocated.
    const char* Read(CheckedPacket& packet)
    {
        const uint32_t count = packet.GetUInt8();
        if (packet.HasFailed()) {
            return nullptr;
        }
        if (uint64_t(count) * ENTRY_BYTES > packet.GetRemaining()) {
            return TOO_LONG;
        }
        // The bytes are all there: read straight from them into storage
        // that is not cleared first.
        m_find.Resize(count, vmk::Array<uint16_t>::UNINITIALISED);
        m_replace.Resize(count, vmk::Array<uint16_t>::UNINITIALISED);
        const uint8_t* pEntry = packet.GetData() + packet.GetPos();
        uint16_t* pFind = m_find.data();
        uint16_t* pReplace = m_replace.data();
        for (uint32_t i = 0; i < count; ++i, pEntry += ENTRY_BYTES) {
            pFind[i] = uint16_t(pEntry[0] << 8 | pEntry[1]);
            pReplace[i] = uint16_t(pEntry[2] << 8 | pEntry[3]);
        }
        packet.Skip(uint64_t(count) * ENTRY_BYTES);
        return nullptr;
    }

    void MoveTo(vmk::Array<uint16_t>& find, vmk::Array<uint16_t>& replace)
    {
        find = std::move(m_find);
        replace = std::move(m_replace);
    }

    vmk::Array<uint16_t> m_find;
    vmk::Array<uint16_t> m_replace;
};

} // namespace zun::game
