#pragma once
// The 64-bit world-entity typecode: x in bits 0-6, z in bits 7-13, level in
// bits 14-15, kind in bits 16-18 (0 player, 1 NPC, 2 loc, 3 object, 4 a
// square's own code), bit 19 set for a non-interactive entity, the id in
// bits 20-51 and the loc layer in bits 52-53. The id is cut to its 32 bits
// on the way in and read from exactly those bits, so a loc's layer never
// shows in its id.

#include <cstdint>

namespace zun::tidemark {

class TypeCode {
public:
    static constexpr int32_t KIND_PLAYER = 0;
    static constexpr int32_t KIND_NPC = 1;
    static constexpr int32_t KIND_LOC = 2;
    static constexpr int32_t KIND_OBJECT = 3;

    static constexpr uint64_t Make(int32_t x, int32_t z, int32_t level, int32_t kind, bool nonInteractive,
                                   int32_t id)
    {
        return (uint64_t(uint32_t(x) & 0x7f)) | (uint64_t(uint32_t(z) & 0x7f) << 7) |
               (uint64_t(uint32_t(level) & 3) << 14) | (uint64_t(uint32_t(kind) & 7) << 16) |
               (nonInteractive ? uint64_t(1) << 19 : 0) | (uint64_t(uint32_t(id)) << 20);
    }
    static constexpr uint64_t MakeLoc(int32_t x, int32_t z, int32_t level, bool nonInteractive, int32_t id,
                                      int32_t layer)
    {
        return Make(x, z, level, KIND_LOC, nonInteractive, id) | (uint64_t(uint32_t(layer) & 3) << 52);
    }

    static constexpr int32_t GetX(uint64_t typecode) { return int32_t(typecode & 0x7f); }
    static constexpr int32_t GetZ(uint64_t typecode) { return int32_t((typecode >> 7) & 0x7f); }
    static constexpr int32_t GetLevel(uint64_t typecode) { return int32_t((typecode >> 14) & 3); }
    static constexpr int32_t GetKind(uint64_t typecode) { return int32_t((typecode >> 16) & 7); }
    static constexpr bool IsInteractive(uint64_t typecode) { return (typecode & (uint64_t(1) << 19)) == 0; }
    static constexpr int32_t GetId(uint64_t typecode) { return int32_t(uint32_t(typecode >> 20)); }
    static constexpr int32_t GetLayer(uint64_t typecode) { return int32_t((typecode >> 52) & 3); }
};

} // namespace zun::tidemark
