#include "libs/tidemark/sv2lib/configdecoder/MapElementType.h"

#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordList.h"
#include "libs/vmk/LRUHashCache.h"

namespace zun::tidemark {

namespace {

struct MapElements {
    ConfigRecordList<MapElementType> list{ConfigGroups::MAP_ELEMENT, ConfigRecordList<MapElementType>::Loop::PLAIN};
    vmk::shared_ptr<Xr4> pSprites;
    vmk::LRUHashCache<Sprite32> sprites{MapElementType::SPRITE_CACHE_SIZE};
};

MapElements& Elements()
{
    static MapElements s_elements;
    return s_elements;
}

} // namespace

bool MapElementType::LoadAll(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> sprites)
{
    MapElements& elements = Elements();
    elements.pSprites = std::move(sprites);
    elements.sprites.Clear();
    if (config) {
        // Asks for every group; the loading stage calls this once they are
        // all in, so the answer is not needed here.
        (void)config->RequestAllGroups();
    }
    elements.list.LoadAll(std::move(config));
    return true;
}

void MapElementType::DropProviders()
{
    MapElements& elements = Elements();
    elements.list.DropProvider();
    elements.pSprites = nullptr;
}

const MapElementType* MapElementType::Get(int32_t id)
{
    return Elements().list.Get(id);
}

int32_t MapElementType::GetCount()
{
    return Elements().list.GetGroupCount();
}

vmk::shared_ptr<Sprite32> MapElementType::GetSprite(const MapElementType& record, bool alternative)
{
    const int32_t spriteId = alternative ? record.altSprite : record.sprite;
    if (spriteId < 0) {
        return nullptr;
    }
    MapElements& elements = Elements();
    const uint64_t key = uint64_t(spriteId);
    if (const vmk::shared_ptr<Sprite32>* pHit = elements.sprites.Find(key)) {
        return *pHit;
    }
    if (!elements.pSprites) {
        return nullptr;
    }
    vmk::shared_ptr<Sprite32> pSprite = Sprite32::Load(*elements.pSprites, spriteId, 0);
    if (pSprite) {
        elements.sprites.Put(key, pSprite, 1);
    }
    return pSprite;
}

void MapElementType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
        sprite = packet.GetBigSmart();
        break;
    case 2:
        altSprite = packet.GetBigSmart();
        break;
    case 3:
        packet.GetString(text);
        break;
    case 4:
        textColour = packet.GetUInt24();
        break;
    case 5:
        secondColour = packet.GetUInt24();
        break;
    case 6:
        textSize = packet.GetUInt8();
        break;
    case 7: {
        const uint8_t flags = packet.GetUInt8();
        if ((flags & 1) == 0) {
            onWorldMap = false;
        }
        if ((flags & 2) != 0) {
            onMinimap = true;
        }
        break;
    }
    case 8:
        opcode8Flag = packet.GetUInt8() == 1;
        break;
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
        packet.GetString(options[opcode - 10]);
        break;
    case 15:
        DecodePolygon(packet);
        break;
    case 16:
        opcode16Flag = false;
        break;
    case 17:
        packet.GetString(name);
        break;
    case 18:
        opcode18Sprite = packet.GetBigSmart();
        break;
    case 19:
        category = packet.GetUInt16();
        break;
    case 21:
        opcode21Value = packet.GetInt32();
        break;
    case 22:
        opcode22Value = packet.GetInt32();
        break;
    case 23:
        for (int32_t& value : opcode23Bytes) {
            value = packet.GetUInt8();
        }
        break;
    case 24:
        for (int32_t& value : opcode24Values) {
            value = packet.GetInt16();
        }
        break;
    case 25:
        opcode25Sprite = packet.GetBigSmart();
        break;
    case 28:
        opcode28Byte = packet.GetUInt8();
        break;
    case 29:
        alignX = packet.GetUInt8();
        break;
    case 30:
        alignY = packet.GetUInt8();
        break;
    default:
        break;
    }
}

// Counts are single bytes, so the lists stay small whatever the file says.
void MapElementType::DecodePolygon(zun::CheckedPacket& packet)
{
    const uint32_t n = packet.GetUInt8();
    polygonPoints.resize(size_t(n) * 2);
    for (int32_t& value : polygonPoints) {
        value = packet.GetInt16();
    }
    polygonValue = packet.GetInt32();
    const uint32_t m = packet.GetUInt8();
    polygonInts.resize(m);
    for (int32_t& value : polygonInts) {
        value = packet.GetInt32();
    }
    polygonBytes.resize(n);
    for (uint8_t& value : polygonBytes) {
        value = packet.GetUInt8();
    }
}

} // namespace zun::tidemark
