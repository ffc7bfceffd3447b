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
            return "substitution list longer than the bytes left";
        }
        m_find.Resize(count, 0);
        m_replace.Resize(count, 0);
        for (uint32_t i = 0; i < count; ++i) {
            m_find[i] = packet.GetUInt16();
            m_replace[i] = packet.GetUInt16();
        }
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
