#pragma once
// The top level of the model packet: an 8-byte header (type, version, a
// reserved byte, the geometry batch count as uint16 and the billboard,
// emitter and effector counts as uint8), then without gaps every geometry
// batch section, every billboard batch section, every emitter record and
// every effector record. All values little-endian; floats as their IEEE-754
// single pattern.
//
// Geometry batch section: uint32 flags (bit 4: hidden), uint8 part tag,
// uint16 material number (index + 1, 0 = none), then the geometry body.
// Billboard batch section: uint8 part tag, uint16 first and uint16 second
// material number, then the billboard body.
// Emitter record: uint16 source id and three points; effector record:
// uint16 source id and one point. A point is float x, y, z and a uint16
// label (0xFFFF = none).

#include <cstdint>

namespace zun::graphics {

enum class ModelFormatType : uint8_t {
    KS7 = 2,
};

inline constexpr uint32_t MODELRAWKS7_CURRENT_PACKED_VERSION = 3;

namespace modelpacket {

inline constexpr uint32_t HEADER_SIZE = 8;
inline constexpr uint32_t GEOMETRY_SECTION_HEAD_SIZE = 7;  // flags, part tag, material
inline constexpr uint32_t BILLBOARD_SECTION_HEAD_SIZE = 5; // part tag, two materials
inline constexpr uint32_t POINT_SIZE = 14;                 // x, y, z, label
inline constexpr uint32_t EMITTER_RECORD_SIZE = 2 + 3 * POINT_SIZE;
inline constexpr uint32_t EFFECTOR_RECORD_SIZE = 2 + POINT_SIZE;
inline constexpr uint32_t HIDDEN_BATCH_FLAG = 0x10;
inline constexpr uint16_t NO_LABEL = 0xFFFF;

static_assert(EMITTER_RECORD_SIZE == 44);
static_assert(EFFECTOR_RECORD_SIZE == 16);

} // namespace modelpacket

} // namespace zun::graphics
