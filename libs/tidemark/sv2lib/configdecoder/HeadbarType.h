#pragma once
// A head bar: the gauge drawn over a player or NPC when the server reports a
// changed value (health and the like). The record gives its two sprites (or
// a plain width), the inset of its fill, how long it stays after its last
// change and when it fades, and where it sits among an entity's bars; the
// entity updates name it by id. Configuration group 33, one file per id, a
// cache of 64 records; its sprites in a cache of 64.
//
// Opcodes (others, 9, 10, 12 and 13 among them, read nothing):
//   1  uint16: op1Value          7  big smart: frontSprite
//   2  byte: sortOrder           8  big smart: backSprite
//   3  byte: replacePriority     11 uint16: fadeStart
//   4  fadeStart = 0             14 byte: width
//   5  uint16: showCycles        15 byte: fillInset
//   6  byte: op6Value

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class HeadbarType {
public:
    static constexpr uint32_t SPRITE_CACHE_SIZE = 64;

    explicit HeadbarType(int32_t id) : id(id) {}

    // The configuration archive and the sprite archive (content archive 8).
    static void SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> sprites);
    // Never null; a missing id gives the defaults (with that id).
    static vmk::shared_ptr<HeadbarType> Get(int32_t id);

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);

    // The sprites of frontSprite and backSprite; null for none or while the
    // sprite is not available.
    vmk::shared_ptr<Sprite32> GetFrontSprite() const;
    vmk::shared_ptr<Sprite32> GetBackSprite() const;

    // The filled pixels of a bar `barWidth` wide for `value`: value x
    // barWidth / width, at least 1 for a value of 1 or more, within 0 to
    // barWidth. A record of width 0 (a byte of the content) fills the whole
    // bar for any value of 1 or more.
    int32_t GetFillWidth(int32_t value, int32_t barWidth) const;
    // The bar's alpha `cycles` after its transition ended: 255 until
    // fadeStart, then falling to 0 at showCycles (FadeAlpha with the cycles
    // left); 255 throughout without a fade (-1).
    int32_t GetAlpha(int32_t cycles) const;

    int32_t id;
    int32_t op1Value = -1;
    int32_t sortOrder = 255;
    int32_t replacePriority = 255;
    int32_t fadeStart = -1;
    // No opcode sets it.
    int32_t transitionStep = 1;
    int32_t showCycles = 70;
    int32_t op6Value = -1;
    int32_t frontSprite = -1;
    int32_t backSprite = -1;
    int32_t width = 30;
    int32_t fillInset = 0;
};

// The alpha of a mark or bar with `remaining` cycles left to show, fading
// over the last span = showCycles - fadeStart of them: remaining x 256 /
// span within the span, 255 before it; fadeStart -1 never fades. Always
// within 0 to 255: a span of 0 or less (a fade that starts at or after the
// end) shows 255 until the end and 0 past it, with no division.
int32_t FadeAlpha(int64_t remaining, int32_t showCycles, int32_t fadeStart);

} // namespace zun::tidemark
