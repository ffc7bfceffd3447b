#include "libs/tidemark/sv2lib/configdecoder/LocType.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordFields.h"
#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"

namespace zun::tidemark {

namespace {

ConfigRecordCache<LocType>& LocTypes()
{
    static ConfigRecordCache<LocType> s_cache(ConfigGroups::LOC, ConfigGroups::LOC_RECORD_CACHE_SIZE);
    return s_cache;
}

vmk::shared_ptr<Xr4>& LocModelArchive()
{
    static vmk::shared_ptr<Xr4> s_models;
    return s_models;
}

bool g_locLowMemory = false;

} // namespace

void LocType::SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> models, bool lowMemory)
{
    g_locLowMemory = lowMemory;
    // Models built from the earlier records or archive are stale.
    ClearModelCaches();
    LocModelArchive() = std::move(models);
    LocTypes().SetProvider(std::move(config));
}

vmk::shared_ptr<LocType> LocType::Get(int32_t id)
{
    return LocTypes().Get(id);
}

bool LocType::IsLowMemory()
{
    return g_locLowMemory;
}

const vmk::shared_ptr<Xr4>& LocType::GetModelArchive()
{
    return LocModelArchive();
}

ConfigRecordDecodeResult LocType::Decode(zun::CheckedPacket& packet, LocType& record)
{
    return DecodeConfigRecord(record, packet);
}

void LocType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
        DecodeModels(packet, true);
        break;
    case 2:
        packet.GetString(name);
        break;
    case 5:
        DecodeModels(packet, false);
        break;
    case 14:
        sizeX = packet.GetUInt8();
        break;
    case 15:
        sizeZ = packet.GetUInt8();
        break;
    case 17:
        blockWalk = 0;
        blockRange = false;
        break;
    case 18:
        blockRange = false;
        break;
    case 19:
        interactive = packet.GetUInt8();
        break;
    case 21:
        groundFit = 0;
        break;
    case 22:
        shareLight = true;
        break;
    case 23:
        wallBoxes = true;
        break;
    case 24:
        animId = DecodeId16(packet);
        break;
    case 27:
        blockWalk = 1;
        break;
    case 28:
        decorOffset = packet.GetUInt8();
        break;
    case 29:
        ambient = packet.GetInt8();
        break;
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
        DecodeOptionText(packet, options[size_t(opcode - 30)]);
        break;
    case 39:
        contrast = packet.GetInt8() * 5;
        break;
    case 40:
        DecodeReplacementPairs(packet, recolourFrom, recolourTo);
        break;
    case 41:
        DecodeReplacementPairs(packet, retextureFrom, retextureTo);
        break;
    case 61:
        category = packet.GetUInt16();
        break;
    case 62:
        mirror = true;
        break;
    case 64:
        wallShade = false;
        break;
    case 65:
        scaleX = packet.GetUInt16();
        break;
    case 66:
        scaleY = packet.GetUInt16();
        break;
    case 67:
        scaleZ = packet.GetUInt16();
        break;
    case 68:
        minimapSprite = packet.GetUInt16();
        break;
    case 69:
        (void)packet.GetUInt8();
        break;
    case 70:
        offsetX = packet.GetInt16();
        break;
    case 71:
        offsetY = packet.GetInt16();
        break;
    case 72:
        offsetZ = packet.GetInt16();
        break;
    case 73:
        keepInLowMemory = true;
        break;
    case 74:
        clearBlocking = true;
        break;
    case 75:
        infoFlag = packet.GetUInt8();
        break;
    case 77:
        DecodeVariantList(packet, false, multiVarBit, multiVarp, multiLocs);
        break;
    case 78:
        soundId = packet.GetUInt16();
        soundRange = packet.GetUInt8();
        break;
    case 79: {
        soundMinDelay = packet.GetUInt16();
        soundMaxDelay = packet.GetUInt16();
        soundRange = packet.GetUInt8();
        const uint32_t n = packet.GetUInt8();
        randomSounds.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            randomSounds[i] = packet.GetUInt16();
        }
        break;
    }
    case 81:
        groundFit = packet.GetUInt8() * 256;
        break;
    case 82:
        mapElement = packet.GetUInt16();
        break;
    case 89:
        randomStartFrame = false;
        break;
    case 92:
        DecodeVariantList(packet, true, multiVarBit, multiVarp, multiLocs);
        break;
    case 249:
        DecodeParamTable(packet, params);
        break;
    default:
        break;
    }
}

// In normal memory the first model list wins: later ones are stepped over
// in one move, which fails the packet (and so the record) when it would
// pass the end of the file. In low memory each list replaces the last.
void LocType::DecodeModels(zun::CheckedPacket& packet, bool withShapes)
{
    const uint32_t n = packet.GetUInt8();
    if (n == 0) {
        return;
    }
    const uint32_t entryBytes = withShapes ? 3 : 2;
    if (!models.empty() && !g_locLowMemory) {
        packet.Skip(uint64_t(n) * entryBytes);
        return;
    }
    models.resize(n);
    shapes.resize(withShapes ? n : 0);
    for (uint32_t i = 0; i < n; ++i) {
        models[i] = packet.GetUInt16();
        if (withShapes) {
            shapes[i] = packet.GetUInt8();
        }
    }
}

void LocType::PostDecode()
{
    if (interactive == -1) {
        interactive = 0;
        if (!models.empty() && (shapes.empty() || shapes[0] == SHAPE_CENTREPIECE_STRAIGHT)) {
            interactive = 1;
        }
        for (const vmk::string& option : options) {
            if (!option.empty()) {
                interactive = 1;
            }
        }
    }
    if (infoFlag == -1) {
        infoFlag = blockWalk != 0 ? 1 : 0;
    }
    if (clearBlocking) {
        blockWalk = 0;
        blockRange = false;
    }
}

vmk::shared_ptr<LocType> LocType::GetMultiLoc() const
{
    const int32_t variant = SelectMultiVariant(multiVarBit, multiVarp, multiLocs);
    return variant == -1 ? nullptr : Get(variant);
}

bool LocType::HasSound() const
{
    if (multiLocs.empty()) {
        return soundId != -1 || !randomSounds.empty();
    }
    for (const int32_t variant : multiLocs) {
        if (variant == -1) {
            continue;
        }
        // One level: a variant's own variants are not followed.
        // A variant the content does not hold has no sound.
        const vmk::shared_ptr<LocType> pVariant = Get(variant);
        if (pVariant != nullptr && (pVariant->soundId != -1 || !pVariant->randomSounds.empty())) {
            return true;
        }
    }
    return false;
}

} // namespace zun::tidemark
