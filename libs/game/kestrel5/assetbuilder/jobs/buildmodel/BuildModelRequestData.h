#pragma once
// The request of a model build job: the model packets of the parts, what
// to do to each part and to every part (scale, rotate, translate, recolour
// and retexture by pairs, palettes and slots, mirror, blend, lightness),
// the material steps' settings, and the target model the parts are merged
// into. The worker holds the mutex for the whole of its run; the job's
// Cancel only tries it.
//
// Per-part vectors are indexed by the packet's position; a shorter vector
// leaves the later parts without that step. The request comes from content
// records, so the worker checks its shape first (Refusal): pair lists of
// odd length, slot arrays of fewer than SLOT_COUNT entries, a slot colour
// without its list of alternatives, or a destination palette it cannot
// apply refuse the whole request.

#include "libs/bytepacking/Packet.h"
#include "libs/game/kestrel5/assetbuilder/AssetBuilderData.h"
#include "libs/math/Vector.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::graphics {
class Model;
class TextureAtlasManager;
struct MaterialSettingsTable;
} // namespace zun::graphics

namespace zun::game {

class BuildModelRequestData final : public AssetBuilderLockedRequestData {
public:
    static constexpr int POOL_CAPACITY = 2048;
    // Recolour and retexture slots per model.
    static constexpr uint64_t SLOT_COUNT = 10;

    BuildModelRequestData() = default;
    // Releases the model, then the arrays and vectors.
    ~BuildModelRequestData() override;

    static vmk::shared_ptr<BuildModelRequestData> Create();

    // Why the worker would refuse this request, or nullptr when it can be
    // built. Reads only the request.
    const char* Refusal() const;

    // The renderer core's (not owned), set by the job when it publishes
    // the request; needed from constructAmount 2.
    graphics::TextureAtlasManager* textureManager = nullptr;
    const graphics::MaterialSettingsTable* materialList = nullptr;
    // The core's: whether the atlas test of batch merging counts
    // compressed textures.
    bool compressedTextures = false;

    vmk::vector<CheckedPacket> packets;
    vmk::vector<float> partScales;
    // About y, x and z, in radians.
    vmk::vector<Vector3> partRotations;
    // Applied before recolouring.
    vmk::vector<Vector3> partTranslations;
    // (from, to) pairs, flattened; -1 on either side skips the pair.
    vmk::vector<vmk::vector<int32_t>> partRecolours;
    vmk::vector<vmk::vector<int32_t>> partRetextures;
    // The whole model's, after every part is merged.
    Vector3 translation;
    // Applied after mirroring.
    vmk::vector<Vector3> partOffsets;
    uint8_t mirror = 0;
    Vector3 scale{1.0f, 1.0f, 1.0f};
    uint8_t ignoreDestPalette = 0;
    vmk::Array<uint16_t> recolourFrom;
    vmk::Array<uint16_t> recolourTo;
    // Only its emptiness is read.
    vmk::Array<uint16_t> recolourDestPalette;
    // 0xFFFF stands for -1.
    vmk::Array<uint16_t> retextureFrom;
    vmk::Array<uint16_t> retextureTo;
    vmk::Array<uint8_t> recolourSlotChoice;
    vmk::Array<vmk::Array<uint16_t>> recolourSlotColours;
    vmk::Array<vmk::Array<vmk::Array<uint16_t>>> recolourSlotAlternatives;
    vmk::Array<uint8_t> retextureSlotChoice;
    vmk::Array<vmk::Array<uint16_t>> retextureSlotTextures;
    vmk::Array<vmk::Array<vmk::Array<uint16_t>>> retextureSlotAlternatives;
    // In 128ths; 0: none.
    uint16_t lightnessFactor = 0;
    // -1 keeps that component.
    int8_t blendHue = -1;
    int8_t blendSaturation = -1;
    int8_t blendLightness = -1;
    // In 128ths; 0: no blend.
    uint8_t blendAmount = 0;
    uint8_t mergeBatches = 0;
    uint8_t normalSharing = 0;
    uint8_t atlasVariant = 0;
    uint8_t atlasMaterialOption = 0;
    int32_t partId = -1;
    // The constructed state the job reaches (1 to 4); the job writes it.
    uint8_t constructAmount = 1;
    // The target; emptied by a successful Cancel.
    vmk::shared_ptr<graphics::Model> model;
};

} // namespace zun::game
