#include "libs/tidemark/sv2lib/configdecoder/FloorUnderlayType.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordList.h"
#include "libs/tidemark/sv2lib/configdecoder/FloorColour.h"

namespace zun::tidemark {

namespace {

ConfigRecordList<FloorUnderlayType>& FloorUnderlays()
{
    static ConfigRecordList<FloorUnderlayType> s_list(ConfigGroups::FLOOR_UNDERLAY);
    return s_list;
}

} // namespace

void FloorUnderlayType::LoadAll(vmk::shared_ptr<Xr4> config)
{
    FloorUnderlays().LoadAll(std::move(config));
}

void FloorUnderlayType::DropProvider()
{
    FloorUnderlays().DropProvider();
}

const FloorUnderlayType* FloorUnderlayType::Get(int32_t id)
{
    return FloorUnderlays().Get(id);
}

int32_t FloorUnderlayType::GetCount()
{
    return FloorUnderlays().GetCount();
}

void FloorUnderlayType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    if (opcode == 1) {
        colour = packet.GetUInt24();
    }
}

void FloorUnderlayType::PostDecode()
{
    const FloorColour components = FloorColour::FromRgb(colour);
    saturation = components.saturation;
    lightness = components.lightness;
    hueWeight = components.HueWeight();
    weightedHue = components.WeightedHue();
}

} // namespace zun::tidemark
