#pragma once
// A floor underlay: the ground colour of a tile, which the scene blends
// between neighbouring tiles. Configuration group 1, one file per type id,
// read whole at the loading stage into a list (no cache): a tile's
// underlay id minus one is the type id.
//
// Opcodes: 1 uint24: colour; others read nothing. A file may end where an
// opcode is due. After decoding (also for an absent file) the colour's
// components are derived: saturation, lightness, hueWeight (at least 1) and
// weightedHue (hue x hueWeight).

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class FloorUnderlayType {
public:
    explicit FloorUnderlayType(int32_t id) { (void)id; }

    // Reads every file of group 1; a null archive or an absent group leaves
    // the list empty. Records live until the next load.
    static void LoadAll(vmk::shared_ptr<Xr4> config);
    // Lets the archive go; the records stay.
    static void DropProvider();
    // Null for a negative id or one not below the list's length.
    static const FloorUnderlayType* Get(int32_t id);
    static int32_t GetCount();

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);
    void PostDecode();

    int32_t colour = 0;
    int32_t weightedHue = 0;
    int32_t saturation = 0;
    int32_t lightness = 0;
    int32_t hueWeight = 1;
};

} // namespace zun::tidemark
