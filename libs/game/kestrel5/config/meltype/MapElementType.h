#pragma once
// The engine's world-map element record: the sprites, texts, colours and
// variable references of one element a world map can place, with an
// optional filled polygon that is triangulated while the record decodes,
// and a parameter map. Colours are RGBA with alpha in the low byte; ids
// read as big smarts are -1 or an id; an "id16" is an unsigned 16-bit value
// in which 0xFFFF stands for -1.
//
// Opcodes (big-endian operands):
//   1, 2, 18, 25  big smart: m_spriteId, m_altSpriteId, m_op18Id, m_op25Id
//   3, 17         string: m_text, m_op17Text
//   4, 5          24-bit RGB: m_textColour, m_colour2 (alpha 0xFF)
//   6, 28, 29, 30 byte: m_textSize, m_op28Value, m_horizontalAlignment,
//                 m_verticalAlignment
//   7             flag byte: bit 0 clear clears m_op7Flag0, bit 1 set sets
//                 m_op7Flag1
//   8             byte: m_op8Flag = (byte == 1)
//   9, 20         id16 variable bit, id16 variable, two int32: m_varBitId,
//                 m_varpId, m_varValueA, m_varValueB (20: the second set)
//   10-14         string: text (opcode - 10) of m_opTexts (five, made empty
//                 by the first of these)
//   15            the polygon: count byte n, n signed 16-bit (x, y) (times
//                 512), ARGB fill, count byte m, m ARGB colours, n signed
//                 bytes (m_pointValues); a closing point equal to the first
//                 is dropped from the outline, which is then triangulated
//   16            clears m_op16Flag
//   19            unsigned 16-bit: m_category
//   21, 22        int32 ARGB: m_op21Colour, m_op22Colour
//   23            three bytes: the polygon's m_op23Values
//   24            two signed 16-bit, times 512: m_op24X, m_op24Y
//   26, 27        id16 variable bit, id16 variable, (27 only: id16 default),
//                 count byte n, n + 1 id16s: m_variants, the default (-1
//                 for 26) last
//   249           the parameter block (ConfigParamBlock.h)
//   others        no operands
// A list opcode given again replaces its list. An outline that cannot be
// triangulated (under three points, first point still equal to the last,
// no area, no ear) is kept without triangles, and the record stops there
// with MISSING and one warning.
//
// Records come from a pool of 2048, polygons from a pool of 256 (the heap
// beyond, for both). Configuration type 35.

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/game/kestrel5/config/meltype/Triangulate.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun::game {

class MapElementType final : public ConfigType<MapElementType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::MAP_ELEMENT;
    static constexpr int POOL_CAPACITY = 2048;
    // Outline coordinates are the stream's times this.
    static constexpr int32_t COORD_SCALE = 512;

    struct Polygon {
        static constexpr int POOL_CAPACITY = 256;

        vmk::vector<PolygonPoint> m_points;
        // The box of the outline in stream units, set by PostDecode.
        std::array<int32_t, 2> m_min{INT32_MAX, INT32_MAX};
        std::array<int32_t, 2> m_max{INT32_MIN, INT32_MIN};
        uint32_t m_colour = 0;
        std::array<int32_t, 3> m_op23Values{-1, -1, -1};
        vmk::Array<uint32_t> m_colours;
        // One per outline point as read, a dropped closing point included.
        vmk::Array<int32_t> m_pointValues;
        // Indices into m_points, three per triangle.
        vmk::vector<uint32_t> m_triangles;
    };

    MapElementType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~MapElementType() override = default;

    static vmk::shared_ptr<MapElementType> Create(ConfigTypeList* pList, int32_t id);
    // A polygon from its pool (the heap once the pool is full).
    static vmk::unique_ptr<Polygon> CreatePolygon();

    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    // The polygon's box.
    void PostDecode() override;

    // Before decoding: -1 for ids and variables, 0 for values and colours,
    // the flags of opcodes 7 and 16 set, the others clear.
    int32_t m_spriteId = -1;
    int32_t m_altSpriteId = -1;
    vmk::string m_text;
    uint32_t m_textColour = 0;
    uint32_t m_colour2 = 0;
    int32_t m_textSize = 0;
    uint32_t m_op22Colour = 0;
    uint32_t m_op21Colour = 0;
    bool m_op7Flag0 = true;
    bool m_op7Flag1 = false;
    bool m_op8Flag = false;
    vmk::vector<vmk::string> m_opTexts;
    vmk::string m_op17Text;
    int32_t m_op18Id = -1;
    int32_t m_varValueA = 0;
    int32_t m_varValueB = 0;
    int32_t m_varBitId = -1;
    int32_t m_varpId = -1;
    int32_t m_varValueC = 0;
    int32_t m_varValueD = 0;
    int32_t m_varBitId2 = -1;
    int32_t m_varpId2 = -1;
    vmk::Array<int32_t> m_variants;
    vmk::unique_ptr<Polygon> m_polygon;
    int32_t m_op24X = 0;
    int32_t m_op24Y = 0;
    bool m_op16Flag = true;
    int32_t m_category = 0;
    int32_t m_op25Id = -1;
    int32_t m_op28Value = 0;
    int32_t m_horizontalAlignment = 0;
    int32_t m_verticalAlignment = 0;

private:
    const DataStatus* DecodePolygon(CheckedPacket& packet);
    const DataStatus* DecodeVariants(CheckedPacket& packet, bool withDefault);
    Polygon& EnsurePolygon();
};

extern template class ConfigType<MapElementType>;

} // namespace zun::game
