#pragma once
// A fine coordinate: a map level and three float coordinates. Its packet form
// is 13 bytes: the level as one unsigned byte, then x, y and z each as a
// big-endian signed 32-bit integer.

#include "libs/bytepacking/Packet.h"
#include "libs/math/FloatToInt.h"
#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::game {

struct CoordFine {
    static constexpr uint64_t PACKED_SIZE = 13;

    int32_t level = -1;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr CoordFine() = default;
    constexpr CoordFine(int32_t level_, float x_, float y_, float z_) : level(level_), x(x_), y(y_), z(z_) {}
    constexpr CoordFine(int32_t level_, float x_, float z_) : level(level_), x(x_), y(0.0f), z(z_) {}
    constexpr CoordFine(int32_t level_, const float (&xyz)[3]) : level(level_), x(xyz[0]), y(xyz[1]), z(xyz[2]) {}

    // Reads the packet form at the position. The level comes back unsigned
    // (a level of -1 written out reads back as 255). A checked packet that
    // runs out gives zeros and reports through HasFailed().
    template <PacketReads READS>
    static CoordFine Read(PacketT<READS>& packet)
    {
        CoordFine value;
        value.level = packet.GetUInt8();
        value.x = static_cast<float>(packet.GetInt32());
        value.y = static_cast<float>(packet.GetInt32());
        value.z = static_cast<float>(packet.GetInt32());
        return value;
    }

    // Writes the level's low 8 bits, then x, y and z truncated toward zero
    // (saturating; NaN gives 0).
    template <PacketReads READS>
    void Write(PacketT<READS>& packet) const
    {
        packet.PutUInt8(static_cast<uint8_t>(level));
        packet.PutInt32(TruncateToInt32(x));
        packet.PutInt32(TruncateToInt32(y));
        packet.PutInt32(TruncateToInt32(z));
    }

    // "CoordFine(level, x, y, z)" for logs and test output.
    vmk::string ToString() const;
};

} // namespace zun::game
