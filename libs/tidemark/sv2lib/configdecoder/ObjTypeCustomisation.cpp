#include "libs/tidemark/sv2lib/configdecoder/ObjTypeCustomisation.h"

#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"

namespace zun::tidemark {

namespace {

constexpr uint32_t NO_CUSTOMISATION_SLOT = 15;
// The lists a block can change: exactly two entries.
constexpr size_t CUSTOMISABLE_LENGTH = 2;

void ReadCustomisationSlots(zun::CheckedPacket& packet, vmk::vector<uint16_t>& values)
{
    const uint32_t slots = packet.GetUInt8();
    for (const uint32_t slot : {slots & 0xFu, slots >> 4}) {
        if (slot == NO_CUSTOMISATION_SLOT) {
            continue;
        }
        const uint16_t value = packet.GetUInt16();
        // The slot is four bits (up to 14 here): a list of two takes only
        // slots 0 and 1, so any other value is read and dropped.
        if (values.size() == CUSTOMISABLE_LENGTH && slot < CUSTOMISABLE_LENGTH && !packet.HasFailed()) {
            values[slot] = value;
        }
    }
}

} // namespace

vmk::shared_ptr<ObjTypeCustomisation> ObjTypeCustomisation::Read(int32_t objectId, zun::CheckedPacket& packet)
{
    const uint32_t flags = packet.GetUInt8();
    if (packet.HasFailed()) {
        return nullptr;
    }
    const vmk::shared_ptr<ObjType> object = ObjType::Get(objectId);
    auto customisation = vmk::make_shared<ObjTypeCustomisation>();
    customisation->colours.assign(object->recolourTo.begin(), object->recolourTo.end());
    customisation->textures.assign(object->retextureTo.begin(), object->retextureTo.end());
    if ((flags & 1) != 0) {
        ReadCustomisationSlots(packet, customisation->colours);
    }
    if ((flags & 2) != 0) {
        ReadCustomisationSlots(packet, customisation->textures);
    }
    if (packet.HasFailed()) {
        return nullptr;
    }
    return customisation;
}

} // namespace zun::tidemark
