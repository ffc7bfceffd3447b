#pragma once
// A hit mark: the splat drawn over a player or NPC when the server reports
// damage or a like event. The record gives the sprites of its box, the font
// and colour of its number, the number's text template, how long it shows,
// how it drifts and fades, how it competes for an entity's four hit mark
// places, and optionally the variant a player variable picks. Configuration
// group 32, one file per id, a cache of 64 records; its sprites in a cache
// of 64, its fonts in one of 20.
//
// Opcodes (others, 15 and 16 among them, read nothing):
//   1  big smart: fontId            9  uint16: showCycles
//   2  uint24: textColour           10 int16: scrollY
//   3  big smart: iconSprite        11 fadeStart = 0
//   4  big smart: leftSprite        12 byte: replaceMode
//   5  big smart: middleSprite      13 int16: textOffsetY
//   6  big smart: rightSprite       14 uint16: fadeStart
//   7  int16: scrollX
//   8  byte, and when it is 0 a string: text (another byte leaves text
//      empty and reads nothing more for it)
//   17 uint16 var-bit, uint16 player variable, byte n, n + 1 uint16 ids:
//      the variants, then -1 as the default
//   18 as 17 with a uint16 default id before n: the variants, then it
// In 17 and 18 every 65535 is -1.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class HitmarkType {
public:
    static constexpr uint32_t SPRITE_CACHE_SIZE = 64;
    static constexpr uint32_t FONT_CACHE_SIZE = 20;

    explicit HitmarkType(int32_t id) { (void)id; }

    // The configuration archive, the sprite archive (content archive 8) and
    // the font-metrics archive (content archive 13).
    static void SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> sprites, vmk::shared_ptr<Xr4> fonts);
    // Never null; a missing id gives the defaults.
    static vmk::shared_ptr<HitmarkType> Get(int32_t id);
    // The same record by reference, valid until the next Get or GetRef of a
    // hit mark: for the reads that keep nothing (an entity's new mark).
    static const HitmarkType& GetRef(int32_t id);
    // The variant the player's variables pick from multiHitmarks (the
    // variant rule of VarpValues.h); null when the chosen id is -1 or the
    // list is empty.
    static vmk::shared_ptr<HitmarkType> GetMulti(const HitmarkType& record);

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);

    // The sprites of the four sprite fields and the font of fontId; null for
    // none (a sprite id below 0, font id -1) or while it is not available.
    vmk::shared_ptr<Sprite32> GetIconSprite() const;
    vmk::shared_ptr<Sprite32> GetMiddleSprite() const;
    vmk::shared_ptr<Sprite32> GetLeftSprite() const;
    vmk::shared_ptr<Sprite32> GetRightSprite() const;
    vmk::shared_ptr<PixFont> GetFont() const;

    // The number text: text with every "%1" replaced by `value` in decimal,
    // the search starting again from the front after each replacement, so
    // that a "%" left before a value beginning with 1 forms a new "%1"
    // ("%%1" with 1 gives "1", with 5 "%5"). Computed in one pass.
    vmk::string FormatValue(int32_t value) const;
    // The mark's alpha with `remaining` cycles left to show: 255, falling
    // over the last showCycles - fadeStart cycles (FadeAlpha of
    // HeadbarType.h); 255 throughout without a fade (-1).
    int32_t GetAlpha(int32_t remaining) const;

    int32_t fontId = -1;
    int32_t textColour = 0xFFFFFF;
    int32_t showCycles = 70;
    int32_t iconSprite = -1;
    int32_t middleSprite = -1;
    int32_t leftSprite = -1;
    int32_t rightSprite = -1;
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    int32_t fadeStart = -1;
    vmk::string text;
    int32_t replaceMode = -1;
    int32_t textOffsetY = 0;
    int32_t multiVarBit = -1;
    int32_t multiVarp = -1;
    vmk::vector<int32_t> multiHitmarks;

private:
    void DecodeVariants(zun::CheckedPacket& packet, bool withDefault);
};

} // namespace zun::tidemark
