// The request and result data of the model build job.

#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelRequestData.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildmodel/BuildModelResultData.h"
#include "libs/graphics/kestrel7/model/Model.h"
#include "libs/vmk/pool/MakeSharedPool.h"

namespace zun::game {

namespace {

bool HasOddPairList(const vmk::vector<vmk::vector<int32_t>>& lists)
{
    for (const vmk::vector<int32_t>& list : lists) {
        if (list.size() % 2 != 0) {
            return true;
        }
    }
    return false;
}

// Slots in use need SLOT_COUNT choices and colour lists, and a list of
// alternatives for every colour of every slot.
const char* SlotRefusal(const vmk::Array<uint8_t>& choice, const vmk::Array<vmk::Array<uint16_t>>& values,
                        const vmk::Array<vmk::Array<vmk::Array<uint16_t>>>& alternatives, const char* shortArrays,
                        const char* missingAlternatives)
{
    if (choice.empty()) {
        return nullptr;
    }
    constexpr uint64_t slots = BuildModelRequestData::SLOT_COUNT;
    if (choice.size() < slots || values.size() < slots || alternatives.size() < slots) {
        return shortArrays;
    }
    for (uint64_t slot = 0; slot < slots; ++slot) {
        if (alternatives[slot].size() < values[slot].size()) {
            return missingAlternatives;
        }
    }
    return nullptr;
}

} // namespace

BuildModelRequestData::~BuildModelRequestData()
{
    model = nullptr;
    retextureSlotAlternatives = {};
    retextureSlotTextures = {};
    retextureSlotChoice = {};
    recolourSlotAlternatives = {};
    recolourSlotColours = {};
    recolourSlotChoice = {};
    retextureTo = {};
    retextureFrom = {};
    recolourDestPalette = {};
    recolourTo = {};
    recolourFrom = {};
    partOffsets = {};
    partRetextures = {};
    partRecolours = {};
    partTranslations = {};
    partRotations = {};
    partScales = {};
    packets = {};
}

vmk::shared_ptr<BuildModelRequestData> BuildModelRequestData::Create()
{
    return MakeSharedPool<BuildModelRequestData, POOL_CAPACITY>::Create();
}

const char* BuildModelRequestData::Refusal() const
{
    if (HasOddPairList(partRecolours)) {
        return "a colour pair list of odd length";
    }
    if (HasOddPairList(partRetextures)) {
        return "a material pair list of odd length";
    }
    if (!recolourFrom.empty() && ignoreDestPalette == 0 && !recolourDestPalette.empty()) {
        return "a destination palette, which is not supported";
    }
    if (const char* refusal = SlotRefusal(recolourSlotChoice, recolourSlotColours, recolourSlotAlternatives,
                                          "recolour slot arrays shorter than 10",
                                          "a recolour slot colour without alternatives")) {
        return refusal;
    }
    if (const char* refusal = SlotRefusal(retextureSlotChoice, retextureSlotTextures, retextureSlotAlternatives,
                                          "retexture slot arrays shorter than 10",
                                          "a retexture slot material without alternatives")) {
        return refusal;
    }
    if (constructAmount >= 2 && (materialList == nullptr || textureManager == nullptr)) {
        return "material steps without the renderer core's materials";
    }
    return nullptr;
}

BuildModelResultData::~BuildModelResultData()
{
    model = nullptr;
}

vmk::shared_ptr<BuildModelResultData> BuildModelResultData::Create()
{
    return MakeSharedPool<BuildModelResultData, POOL_CAPACITY>::Create();
}

} // namespace zun::game
