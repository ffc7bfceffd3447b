#pragma once
// A map element: an icon with an optional label that the world map and the
// minimap show at a place, its menu options and its category.
// Configuration group 35, one file per element id, loaded whole at the
// loading stage into a list kept for the run; only the icons go through a
// cache (256 sprites, each costing 1).
//
// Opcodes (big smart: 2 bytes, 0x7FFF for -1, or 4 with bit 31 cleared):
//   1, 2  big smart: sprite, altSprite      10-14  string: options[op - 10]
//   3  string: text                         15  polygon (see DecodePolygon)
//   4  uint24: textColour                   16  opcode16Flag = false
//   5  uint24: secondColour                 17  string: name
//   6  byte: textSize                       18  big smart: opcode18Sprite
//   7  byte: bit 0 clear hides it from      19  uint16: category
//      the world map, bit 1 shows it on     21, 22  int32
//      the minimap                          23  3 bytes; 24  2 int16
//   8  byte: opcode8Flag = (byte == 1)      25  big smart: opcode25Sprite
//   28, 29, 30  byte: opcode28Byte, alignX, alignY; others read nothing
// Options are kept as read ("Hidden" stays an option text). The fields that
// the format leaves unset without their opcode (textColour, the values of
// 21, 22, 24 and the polygon's value) are 0.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun::tidemark {

class Sprite32;

class MapElementType {
public:
    static constexpr uint32_t SPRITE_CACHE_SIZE = 256;
    static constexpr int32_t OPTION_COUNT = 5;

    explicit MapElementType(int32_t elementId) : id(elementId) {}

    // Keeps both archives and reads every element of group 35; a null
    // archive or an absent group leaves the list empty (count -1). Cached
    // sprites of an earlier archive are dropped. Always true.
    static bool LoadAll(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> sprites);
    // Lets both archives go; the records stay.
    static void DropProviders();
    // The element, or null for an id outside the list: ids come from
    // content (a location's element of 65535), so callers skip null.
    static const MapElementType* Get(int32_t id);
    // The group's file slots: -1 when the group is absent.
    static int32_t GetCount();
    // The icon (altSprite when `alternative`), or null for a negative id or
    // a sprite not loaded yet; only loaded sprites are cached, so a later
    // call tries again.
    static vmk::shared_ptr<Sprite32> GetSprite(const MapElementType& record, bool alternative = false);
    static int32_t GetId(const MapElementType& record) { return record.id; }

    // Where the icon starts relative to the element's position for an icon
    // of this width or height: 0, -size/2 or -size for anchors 0, 1, 2;
    // other anchors act as 2.
    int32_t GetIconOffsetX(int32_t width) const { return AnchorOffset(alignX, width); }
    int32_t GetIconOffsetY(int32_t height) const { return AnchorOffset(alignY, height); }

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);

    int32_t id;
    int32_t sprite = -1;
    int32_t altSprite = -1;
    vmk::string text;
    int32_t textColour = 0;
    int32_t secondColour = -1;
    int32_t textSize = 0;
    int32_t opcode22Value = 0;
    int32_t opcode21Value = 0;
    bool onWorldMap = true;
    bool onMinimap = false;
    bool opcode8Flag = true;
    std::array<vmk::string, OPTION_COUNT> options;
    vmk::string name;
    int32_t opcode18Sprite = -1;
    vmk::vector<int32_t> polygonPoints;
    int32_t polygonValue = 0;
    std::array<int32_t, 3> opcode23Bytes{-1, -1, -1};
    std::array<int32_t, 2> opcode24Values{0, 0};
    int32_t alignX = 1;
    int32_t alignY = 1;
    vmk::vector<int32_t> polygonInts;
    vmk::vector<uint8_t> polygonBytes;
    int32_t opcode28Byte = -1;
    bool opcode16Flag = true;
    int32_t category = -1;
    int32_t opcode25Sprite = -1;

private:
    // byte n; 2n int16 (x, y of each point); int32; byte m; m int32; n bytes.
    void DecodePolygon(zun::CheckedPacket& packet);
    static int32_t AnchorOffset(int32_t align, int32_t size)
    {
        return align == 0 ? 0 : align == 1 ? -size / 2 : -size;
    }
};

} // namespace zun::tidemark
