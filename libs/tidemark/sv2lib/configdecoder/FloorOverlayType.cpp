#include "libs/tidemark/sv2lib/configdecoder/FloorOverlayType.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordList.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorColour.h"

namespace zun::tidemark {

namespace {

ConfigRecordList<FloorOverlayType>& FloorOverlays()
{
    static ConfigRecordList<FloorOverlayType> s_list(ConfigGroups::FLOOR_OVERLAY);
    return s_list;
}

} // namespace

void FloorOverlayType::LoadAll(vmk::shared_ptr<Xr4> config)
{
    FloorOverlays().LoadAll(std::move(config));
}

void FloorOverlayType::DropProvider()
{
    FloorOverlays().DropProvider();
}

const FloorOverlayType* FloorOverlayType::Get(int32_t id)
{
    return FloorOverlays().Get(id);
}

int32_t FloorOverlayType::GetCount()
{
    return FloorOverlays().GetCount();
}

void FloorOverlayType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
        colour = packet.GetUInt24();
        break;
    case 2:
        texture = packet.GetUInt8();
        break;
    case 5:
        occlude = false;
        break;
    case 7:
        secondaryColour = packet.GetUInt24();
        break;
    default:
        break;
    }
}

void FloorOverlayType::PostDecode()
{
    if (secondaryColour != -1) {
        const FloorColour second = FloorColour::FromRgb(secondaryColour);
        secondaryHue = second.OverlayHue();
        secondarySaturation = second.saturation;
        secondaryLightness = second.lightness;
    }
    const FloorColour components = FloorColour::FromRgb(colour);
    hue = components.OverlayHue();
    saturation = components.saturation;
    lightness = components.lightness;
}

} // namespace zun::tidemark
