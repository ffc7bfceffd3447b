#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigGraphicsCache.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"
#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"

#include <charconv>
#include <span>
#include <string_view>

namespace zun::tidemark {

namespace {

ConfigRecordCache<HitmarkType>& HitmarkTypes()
{
    static ConfigRecordCache<HitmarkType> s_cache(ConfigGroups::HITMARK, ConfigGroups::RECORD_CACHE_SIZE);
    return s_cache;
}

ConfigSpriteCache& HitmarkSprites()
{
    static ConfigSpriteCache s_cache(HitmarkType::SPRITE_CACHE_SIZE);
    return s_cache;
}

ConfigFontCache& HitmarkFonts()
{
    static ConfigFontCache s_cache(HitmarkType::FONT_CACHE_SIZE);
    return s_cache;
}

// A uint16 of the variant opcodes, 65535 meaning none.
int32_t HitmarkVariantId(zun::CheckedPacket& packet)
{
    const int32_t id = packet.GetUInt16();
    return id == 0xFFFF ? -1 : id;
}

} // namespace

void HitmarkType::SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> sprites, vmk::shared_ptr<Xr4> fonts)
{
    HitmarkTypes().SetProvider(std::move(config));
    HitmarkSprites().SetArchive(sprites);
    HitmarkFonts().SetArchives(std::move(sprites), std::move(fonts));
}

vmk::shared_ptr<HitmarkType> HitmarkType::Get(int32_t id)
{
    return HitmarkTypes().Get(id);
}

const HitmarkType& HitmarkType::GetRef(int32_t id)
{
    return HitmarkTypes().GetRef(id);
}

vmk::shared_ptr<HitmarkType> HitmarkType::GetMulti(const HitmarkType& record)
{
    const int32_t id = SelectMultiVariant(record.multiVarBit, record.multiVarp,
                                          std::span<const int32_t>(record.multiHitmarks.data(), record.multiHitmarks.size()));
    return id == -1 ? nullptr : Get(id);
}

void HitmarkType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
        fontId = packet.GetBigSmart();
        break;
    case 2:
        textColour = packet.GetUInt24();
        break;
    case 3:
        iconSprite = packet.GetBigSmart();
        break;
    case 4:
        leftSprite = packet.GetBigSmart();
        break;
    case 5:
        middleSprite = packet.GetBigSmart();
        break;
    case 6:
        rightSprite = packet.GetBigSmart();
        break;
    case 7:
        scrollX = packet.GetInt16();
        break;
    case 8:
        if (packet.GetUInt8() == 0) {
            packet.GetString(text);
        } else {
            text.clear();
        }
        break;
    case 9:
        showCycles = packet.GetUInt16();
        break;
    case 10:
        scrollY = packet.GetInt16();
        break;
    case 11:
        fadeStart = 0;
        break;
    case 12:
        replaceMode = packet.GetUInt8();
        break;
    case 13:
        textOffsetY = packet.GetInt16();
        break;
    case 14:
        fadeStart = packet.GetUInt16();
        break;
    case 17:
        DecodeVariants(packet, false);
        break;
    case 18:
        DecodeVariants(packet, true);
        break;
    default:
        break;
    }
}

void HitmarkType::DecodeVariants(zun::CheckedPacket& packet, bool withDefault)
{
    multiVarBit = HitmarkVariantId(packet);
    multiVarp = HitmarkVariantId(packet);
    const int32_t defaultId = withDefault ? HitmarkVariantId(packet) : -1;
    const uint32_t n = packet.GetUInt8();
    multiHitmarks.clear();
    // At most 257 entries (a byte count): no need to bound by the bytes.
    multiHitmarks.reserve(n + 2);
    for (uint32_t i = 0; i <= n; ++i) {
        multiHitmarks.push_back(HitmarkVariantId(packet));
    }
    multiHitmarks.push_back(defaultId);
    if (packet.HasFailed()) {
        // Cut short: the record is dropped whole by the store.
        multiHitmarks.clear();
    }
}

vmk::shared_ptr<Sprite32> HitmarkType::GetIconSprite() const
{
    return HitmarkSprites().Get(iconSprite);
}

vmk::shared_ptr<Sprite32> HitmarkType::GetMiddleSprite() const
{
    return HitmarkSprites().Get(middleSprite);
}

vmk::shared_ptr<Sprite32> HitmarkType::GetLeftSprite() const
{
    return HitmarkSprites().Get(leftSprite);
}

vmk::shared_ptr<Sprite32> HitmarkType::GetRightSprite() const
{
    return HitmarkSprites().Get(rightSprite);
}

vmk::shared_ptr<PixFont> HitmarkType::GetFont() const
{
    return HitmarkFonts().Get(fontId);
}

// Replacing the first "%1" and searching again from the front only ever
// finds the next "%1" in one of two places: right before the digits just
// written, when the text there ends in "%" and the digits begin with "1"
// (the "%" and that "1" pair up), or further on in the template. So one
// pass suffices: each "%1" of the template writes the digits and then, while
// the output before them ends in "%" and the digits begin with "1", that
// "%" and the "1" are replaced again, which leaves the digits followed by
// the rest of the earlier digits. The output never holds a "%1".
vmk::string HitmarkType::FormatValue(int32_t value) const
{
    char buffer[12];
    const std::string_view digits(buffer, size_t(std::to_chars(buffer, buffer + sizeof(buffer), value).ptr - buffer));
    const std::string_view rest = digits.substr(1);
    const bool pairs = digits.front() == '1';

    vmk::string out;
    out.reserve(text.size());
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        if (text[i] != '%' || i + 1 >= size || text[i + 1] != '1') {
            out.push_back(text[i]);
            continue;
        }
        ++i;
        size_t cascades = 0;
        while (pairs && !out.empty() && out.back() == '%') {
            out.pop_back();
            ++cascades;
        }
        out.append(digits);
        for (size_t k = 0; k < cascades; ++k) {
            out.append(rest);
        }
    }
    return out;
}

int32_t HitmarkType::GetAlpha(int32_t remaining) const
{
    return FadeAlpha(remaining, showCycles, fadeStart);
}

} // namespace zun::tidemark
