#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigGraphicsCache.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"

#include <algorithm>

namespace zun::tidemark {

namespace {

ConfigRecordCache<HeadbarType>& HeadbarTypes()
{
    static ConfigRecordCache<HeadbarType> s_cache(ConfigGroups::HEADBAR, ConfigGroups::RECORD_CACHE_SIZE);
    return s_cache;
}

ConfigSpriteCache& HeadbarSprites()
{
    static ConfigSpriteCache s_cache(HeadbarType::SPRITE_CACHE_SIZE);
    return s_cache;
}

} // namespace

void HeadbarType::SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> sprites)
{
    HeadbarTypes().SetProvider(std::move(config));
    HeadbarSprites().SetArchive(std::move(sprites));
}

vmk::shared_ptr<HeadbarType> HeadbarType::Get(int32_t id)
{
    return HeadbarTypes().Get(id);
}

void HeadbarType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
        op1Value = packet.GetUInt16();
        break;
    case 2:
        sortOrder = packet.GetUInt8();
        break;
    case 3:
        replacePriority = packet.GetUInt8();
        break;
    case 4:
        fadeStart = 0;
        break;
    case 5:
        showCycles = packet.GetUInt16();
        break;
    case 6:
        op6Value = packet.GetUInt8();
        break;
    case 7:
        frontSprite = packet.GetBigSmart();
        break;
    case 8:
        backSprite = packet.GetBigSmart();
        break;
    case 11:
        fadeStart = packet.GetUInt16();
        break;
    case 14:
        width = packet.GetUInt8();
        break;
    case 15:
        fillInset = packet.GetUInt8();
        break;
    default:
        break;
    }
}

vmk::shared_ptr<Sprite32> HeadbarType::GetFrontSprite() const
{
    return HeadbarSprites().Get(frontSprite);
}

vmk::shared_ptr<Sprite32> HeadbarType::GetBackSprite() const
{
    return HeadbarSprites().Get(backSprite);
}

int32_t HeadbarType::GetFillWidth(int32_t value, int32_t barWidth) const
{
    if (barWidth <= 0 || value <= 0) {
        return 0;
    }
    // The width is a byte of the content and may be 0: no scale, so any
    // value fills the bar rather than dividing by zero.
    const int64_t fill = width > 0 ? std::max<int64_t>(1, int64_t(value) * barWidth / width) : barWidth;
    return int32_t(std::min<int64_t>(fill, barWidth));
}

int32_t HeadbarType::GetAlpha(int32_t cycles) const
{
    return FadeAlpha(int64_t(showCycles) - cycles, showCycles, fadeStart);
}

int32_t FadeAlpha(int64_t remaining, int32_t showCycles, int32_t fadeStart)
{
    if (fadeStart < 0) {
        return 255;
    }
    const int64_t span = int64_t(showCycles) - fadeStart;
    // A fade that starts at or after the end has no span to divide by: the
    // mark shows whole until it ends.
    if (span <= 0) {
        return remaining >= 0 ? 255 : 0;
    }
    if (remaining >= span) {
        return 255;
    }
    return int32_t(std::clamp<int64_t>(remaining * 256 / span, 0, 255));
}

} // namespace zun::tidemark
