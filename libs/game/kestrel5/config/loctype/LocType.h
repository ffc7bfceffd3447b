#pragma once
// The engine's location type record (walls, decorations, roofs, scenery and
// ground decorations placed on map tiles), configuration type 6. This holds
// the fields that the footprint, variant and pick operations read; the
// scene's records add their models, sounds and the rest, and their opcode
// stream (until then every opcode is unknown and reads nothing).
//
// Variants: a record may stand for one of several location types, picked
// by a fixed index, by a variable or bit-field variable read through a
// VarValueSource, or at random by weight. Variable ids come from content:
// while the provider or the variable's list is not ready the pick answers
// NOTLOADED; a variable the loaded list lacks answers MISSING, as does a
// variant id the owning list lacks, so a caller's wait always ends. A
// variable that holds anything but an integer counts as no value.
//
// Operations only read the record, except GetRandomVariant, which draws
// from the process's shared rand().

#include "libs/game/kestrel5/config/ConfigType.h"
#include "libs/game/kestrel5/config/ConfigTypeDescriptor.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::game {

class ConfigProvider;
class MapTileFlags;
class VarValueSource;

class LocType : public ConfigType<LocType> {
public:
    static constexpr int32_t CONFIG_TYPE_NUMBER = configtype::LOC;
    // r = floor(rand() x this) lies in 0 to 65535 for rand() in 0 to
    // 2^31 - 1; the factor is exactly 65535 / 2^31.
    static constexpr float RANDOM_ROLL_FACTOR = 0.000030517112f;

    // A location's sounds, shared by the locations of one type; from a pool
    // of 512 (the heap beyond).
    struct LocationSoundData {
        static constexpr int POOL_CAPACITY = 512;

        static vmk::shared_ptr<LocationSoundData> Create();

        // -1: no loop sound.
        int32_t m_loopSoundId = -1;
        // 0 to 255.
        int32_t m_volume = 255;
        // In tiles.
        int32_t m_extraRange = 0;
        int32_t m_range = 0;
        int32_t m_minRate = 0;
        int32_t m_maxRate = 0;
        // Milliseconds between two ambient sounds.
        int32_t m_minDelay = 0;
        int32_t m_maxDelay = 0;
        // The one-shot sounds played at random.
        vmk::vector<int32_t> m_ambientSoundIds;
        int32_t m_ambientAttenuation = 0;
        uint8_t m_flags = 0;
        float m_value1 = 0.0f;
        float m_value2 = 0.0f;
    };

    struct RandomVariant {
        int32_t id = -1;
        int32_t weight = 0;
    };

    LocType(ConfigTypeList* pList, int32_t id) : ConfigType(pList, id) {}
    ~LocType() override = default;

    static vmk::shared_ptr<LocType> Create(ConfigTypeList* pList, int32_t id);

    const DataStatus* DecodeOpcode(CheckedPacket& packet, uint8_t opcode) override;
    void PostDecode() override {}

    // Size in tiles along x / z at the rotation (rotations 1 and 3 swap
    // width and length).
    int32_t GetRotatedWidth(int32_t rotation) const { return (rotation & 1) == 0 ? m_width : m_length; }
    int32_t GetRotatedLength(int32_t rotation) const { return (rotation & 1) == 0 ? m_length : m_width; }

    // The first level below `level`, from level - 1 down to 0, on which a
    // tile of the footprint grown by one tile on every side carries flag 4;
    // one higher when that tile is a bridge tile. -1 when none does. The
    // ring is cut at tile 0 (there are no tiles below).
    int32_t GetFlaggedLevelBelow(const MapTileFlags& grid, int32_t level, int32_t x, int32_t z,
                                 int32_t rotation) const;

    // The variable that picks the variant and its value: the bit-field
    // variable when there is one (with the variable holding its bits), else
    // the variable. ERROR without a source. The value is 0 when no variable
    // picks, or when the variable holds no integer.
    const DataStatus* GetMultiVarInfo(int32_t& value, int32_t& varpId, int32_t& varBitId, int32_t& holdingVarpId,
                                      const VarValueSource* pSource, const ConfigProvider& provider) const;

    // The variant this record stands for (itself when it has no variant
    // list). ERROR when the pick lands on -1; see the header comment for
    // NOTLOADED and MISSING.
    const DataStatus* GetMultiLoc(vmk::shared_ptr<LocType>& out, const VarValueSource* pSource,
                                  const ConfigProvider& provider) const;

    // A variant id drawn by weight; -1 when there is none or the roll lies
    // beyond the weights. `draw` stands for rand() (tests give their own).
    int32_t GetRandomVariant(int (*draw)() = nullptr) const;
    // The walk of GetRandomVariant for a roll r.
    int32_t GetRandomVariantForRoll(int32_t roll) const;
    // r of GetRandomVariant for a value of rand().
    static int32_t RollOf(int32_t drawn);

    bool IsPickable(int32_t shape) const;

    // A ground decoration passes the pick test only with this set.
    bool m_groundDecorPickable = false;
    bool m_pickable = true;
    // How a location of the type is picked: 0 by its model's triangles.
    uint8_t m_pickingShape = 0;
    vmk::vector<RandomVariant> m_randomVariants;
    // Tiles along x and z at rotations 0 and 2.
    int32_t m_width = 1;
    int32_t m_length = 1;
    // Location type ids picked by the variable's value; -1: none. The last
    // entry is the default.
    vmk::vector<int32_t> m_multiVariants;
    // -1: none. The bit-field variable takes precedence.
    int32_t m_multiVarpId = -1;
    int32_t m_multiVarBitId = -1;
    // 0 or more: the variant index, no variable asked.
    int32_t m_multiFixedIndex = -1;
    // How the location's model is laid on the ground (HillChange of the
    // scene's location helpers: 0 none, 3 tilt, others per vertex) and the
    // mode's parameter (for the tilt: bytes 0 and 1 the corner extents in
    // 16ths of a tile, bytes 2 and 3 the tilt limits in quarters).
    int32_t m_hillChange = 0;
    int32_t m_hillChangeParameter = 0;
    // The scene location's settings: sounds (none: silent), animations
    // (-1 entries: none; exactly one entry is the default animation), and
    // the draw and highlight switches.
    vmk::shared_ptr<LocationSoundData> m_soundData;
    vmk::vector<int32_t> m_animations;
    bool m_castsShadows = true;
    bool m_hidden = false;
    bool m_needsAnimation = false;
    bool m_noHighlight = false;
    // The highlight style of the type's locations (9: the location style,
    // 8: none unless forced) and whether the type has models to tint.
    int32_t m_highlightKind = 0;
    bool m_hasModels = true;
    // The combined location's settings: particle effects on the type's
    // models; a centrepiece that raises what stands on it (1) and the raise
    // height of a ground decoration (fine units, 0: none); the interaction
    // setting (1: interactive, picked).
    bool m_hasParticles = false;
    int32_t m_raiseCentrepiece = 0;
    int32_t m_raiseGroundDecor = 0;
    int32_t m_interaction = 1;
    // Shown by the scene's debug text.
    vmk::string m_name;
    float m_resize[3] = {1.0f, 1.0f, 1.0f};
    float m_offset[3] = {0.0f, 0.0f, 0.0f};
    float m_postOffset[3] = {0.0f, 0.0f, 0.0f};

    // The first animation, -1 without one.
    int32_t GetAnimation() const { return m_animations.empty() ? -1 : m_animations[0]; }
    // The ground-decoration raise height a location of `shape` applies:
    // the type's for ground decorations (shape 22), 0 for every other.
    int32_t GetRaiseObjectGroundDecor(int32_t shape) const { return shape == 22 ? m_raiseGroundDecor : 0; }
    // Whether the location is drawn into shadow maps.
    bool CastsShadows(int32_t) const { return m_castsShadows; }
};

extern template class ConfigType<LocType>;

} // namespace zun::game
