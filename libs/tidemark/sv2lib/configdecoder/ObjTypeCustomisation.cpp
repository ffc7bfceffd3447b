#include "libs/tidemark/sv2lib/configdecoder/ObjTypeCustomisation.h"

#include "libs/tidemark/sv2lib/configdecoder/ObjType.h"

#include <algorithm>
#include <array>

namespace zun::tidemark {

namespace {

constexpr uint32_t NO_CUSTOMISATION_SLOT = 15;
// The lists a block can change: exactly two entries.
constexpr size_t CUSTOMISABLE_LENGTH = 2;

void ReadReplacements(zun::CheckedPacket& packet, ObjTypeCustomisation::Block::Replacements& replacements)
{
    const uint32_t slots = packet.GetUInt8();
    for (const uint32_t slot : {slots & 0xFu, slots >> 4}) {
        if (slot == NO_CUSTOMISATION_SLOT) {
            continue;
        }
        replacements.slots[replacements.count] = static_cast<uint8_t>(slot);
        replacements.values[replacements.count] = packet.GetUInt16();
        ++replacements.count;
    }
}

// The slot is four bits (up to 14 here): a list of two takes only slots 0
// and 1, so any other value is dropped; a later pair of the same slot wins.
template <class List>
void Replace(List& values, const ObjTypeCustomisation::Block::Replacements& replacements)
{
    if (values.size() != CUSTOMISABLE_LENGTH) {
        return;
    }
    for (uint8_t i = 0; i < replacements.count; ++i) {
        if (replacements.slots[i] < CUSTOMISABLE_LENGTH) {
            values[replacements.slots[i]] = replacements.values[i];
        }
    }
}

bool ListMatches(const vmk::vector<uint16_t>& held, const ObjType::ValueList& object,
                 const ObjTypeCustomisation::Block::Replacements& replacements)
{
    if (held.size() != object.size()) {
        return false;
    }
    if (object.size() != CUSTOMISABLE_LENGTH) {
        return std::equal(held.begin(), held.end(), object.begin());
    }
    std::array<uint16_t, CUSTOMISABLE_LENGTH> expected = {object[0], object[1]};
    Replace(expected, replacements);
    return held[0] == expected[0] && held[1] == expected[1];
}

} // namespace

bool ObjTypeCustomisation::ReadBlock(zun::CheckedPacket& packet, Block& block)
{
    block.colours.count = 0;
    block.textures.count = 0;
    const uint32_t flags = packet.GetUInt8();
    if (packet.HasFailed()) {
        return false;
    }
    if ((flags & 1) != 0) {
        ReadReplacements(packet, block.colours);
    }
    if ((flags & 2) != 0) {
        ReadReplacements(packet, block.textures);
    }
    return !packet.HasFailed();
}

vmk::shared_ptr<ObjTypeCustomisation> ObjTypeCustomisation::Make(const ObjType& object, const Block& block)
{
    auto customisation = vmk::make_shared<ObjTypeCustomisation>();
    customisation->colours.assign(object.recolourTo.begin(), object.recolourTo.end());
    customisation->textures.assign(object.retextureTo.begin(), object.retextureTo.end());
    Replace(customisation->colours, block.colours);
    Replace(customisation->textures, block.textures);
    return customisation;
}

bool ObjTypeCustomisation::Matches(const ObjType& object, const Block& block) const
{
    return ListMatches(colours, object.recolourTo, block.colours) &&
           ListMatches(textures, object.retextureTo, block.textures);
}

vmk::shared_ptr<ObjTypeCustomisation> ObjTypeCustomisation::Read(int32_t objectId, zun::CheckedPacket& packet)
{
    Block block;
    if (!ReadBlock(packet, block)) {
        return nullptr;
    }
    return Make(*ObjType::Get(objectId), block);
}

} // namespace zun::tidemark
