#pragma once
// A floor overlay: a patch of colour or texture drawn over a tile's
// underlay, with a second colour for maps. Configuration group 4, one file
// per type id, read whole at the loading stage into a list (no cache): a
// tile's overlay id minus one is the type id.
//
// Opcodes:
//   1  uint24: colour          5  occlude = false
//   2  byte: texture           7  uint24: secondaryColour
//   8  nothing changes; others read nothing
// A file may end where an opcode is due. After decoding (also for an
// absent file) the components of secondaryColour (when not -1) and of
// colour are derived. The world map treats colour 0xFF00FF without a
// texture as no colour.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class FloorOverlayType {
public:
    explicit FloorOverlayType(int32_t id) { (void)id; }

    // Reads every file of group 4; a null archive or an absent group leaves
    // the list empty. Records live until the next load.
    static void LoadAll(vmk::shared_ptr<Xr4> config);
    // Lets the archive go; the records stay.
    static void DropProvider();
    // Null for a negative id or one not below the list's length.
    static const FloorOverlayType* Get(int32_t id);
    static int32_t GetCount();

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);
    void PostDecode();

    int32_t colour = 0;
    int32_t texture = -1;
    bool occlude = true;
    int32_t secondaryColour = -1;
    int32_t hue = 0;
    int32_t saturation = 0;
    int32_t lightness = 0;
    int32_t secondaryHue = 0;
    int32_t secondarySaturation = 0;
    int32_t secondaryLightness = 0;
};

} // namespace zun::tidemark
