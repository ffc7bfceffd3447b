#pragma once
// A location type: one kind of fixed object placed on the world's tiles (a
// wall, a wall decoration, a free-standing object, a roof piece, a ground
// decoration). It holds the loc's models by shape, its size, how it blocks
// movement and projectiles, its name and five menu options, its animation,
// ambient sounds, variants, map icons and parameters. Configuration group
// 6, one file per id, a cache of 4096 records (a map region's locs).
//
// Opcodes (u8/u16 unsigned, s8/s16 signed, big-endian; text in the code
// page, held as UTF-8):
//   1   u8 n, n (u16 model, u8 shape)   5   u8 n, n u16 model
//       n = 0 changes nothing. In normal memory the first list of a record
//       wins and later ones are stepped over unread; in low memory every
//       list replaces the one before (5 empties `shapes`).
//   2   text name          14  u8 sizeX        15  u8 sizeZ
//   17  blockWalk 0, blockRange false          18  blockRange false
//   19  u8 interactive     21  groundFit 0     22  shareLight
//   23  wallBoxes          24  u16 animId (65535: -1)
//   27  blockWalk 1        28  u8 decorOffset  29  s8 ambient
//   30..34 text option (one equal to "Hidden", any case, is no option)
//   39  s8 contrast x 5
//   40  u8 n, n (u16 from, u16 to): recolour   41  the same: retexture
//   61  u16 category       62  mirror          64  wallShade false
//   65..67 u16 scaleX/Y/Z  68  u16 minimapSprite
//   69  u8, unused         70..72 s16 offsetX/Y/Z
//   73  keepInLowMemory    74  clearBlocking   75  u8 infoFlag
//   77  u16 var-bit, u16 varp, u8 n, n + 1 u16 ids: multiLocs (then the
//       default -1); 65535 is -1 in each
//   78  u16 soundId (65535 kept), u8 soundRange
//   79  u16 soundMinDelay, u16 soundMaxDelay, u8 soundRange, u8 n, n u16
//       randomSounds
//   81  u8 groundFit x 256  82  u16 mapElement (65535 kept)
//   89  randomStartFrame false
//   92  as 77 with a u16 default id before n, the list's last entry
//   249 parameter table (adds to the earlier ones)
//   others read nothing.
// After decoding (also for a missing file): an `interactive` of -1 becomes
// 1 for a loc with models whose shapes are absent or start with the centre
// piece (10), or with any option, else 0; an `infoFlag` of -1 becomes 1
// when the loc blocks walking; then clearBlocking clears the blocking.
//
// Models (LocTypeModels.cpp): a loc, a shape and a rotation give the model
// the scene draws. Base models are loaded through a raw cache of 500 (the
// mirrored form under id + 65536), emptied by every map build; lit models
// and scene models (unlit with normals for a shareLight loc) each have a
// cache of 128 under id x 1024 + (shape x 8 with a shapes list) + rotation.
// Cached models are never changed: every rotation, colour, fit or frame
// works on a copy. A model file the archive will never deliver counts as
// ready and is left out (warned once per id).

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordDecoder.h"
#include "libs/tidemark/sv2lib/configdecoder/ParamTypeHelper.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun::tidemark {

class ModelLit;
class ModelSource;
class ModelUnlit;
class SeqType;

class LocType {
public:
    static constexpr int32_t CONFIG_GROUP = ConfigGroups::LOC;
    static constexpr int32_t OPTION_COUNT = 5;
    // The shape whose model list makes a loc interactive when it comes first.
    static constexpr int32_t SHAPE_CENTREPIECE_STRAIGHT = 10;
    static constexpr int32_t SHAPE_WALLDECOR_STRAIGHT_NOOFFSET = 4;
    static constexpr uint32_t RAW_MODEL_CACHE_SIZE = 500;
    static constexpr uint32_t MODEL_CACHE_SIZE = 128;
    // The raw cache's key of a mirrored model: the id plus this.
    static constexpr int32_t MIRRORED_KEY = 65536;

    explicit LocType(int32_t recordId) : id(recordId) {}

    // The configuration archive, the model archive the model builders read
    // and the client's memory mode, which decides how repeated model lists
    // decode. Drops the cached records.
    static void SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> models, bool lowMemory);
    // Never null; a missing id gives the defaults (after the derivation).
    static vmk::shared_ptr<LocType> Get(int32_t id);
    static bool IsLowMemory();
    static const vmk::shared_ptr<Xr4>& GetModelArchive();

    // The opcode loop over one record file, in the current memory mode.
    static ConfigRecordDecodeResult Decode(zun::CheckedPacket& packet, LocType& record);
    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);
    // The derived fields, then clearBlocking (after infoFlag, which derives
    // from the decoded blockWalk).
    void PostDecode();

    // Whether every model file of a shape (of the whole loc) is here or
    // will never be; the requests keep the groups unpacked for the build.
    bool IsShapeModelReady(int32_t shape) const;
    bool AreModelsReady() const;
    // The loc's unlit model for a shape and rotation (0 to 7; 4 to 7 the
    // mirrored form, for shape 4 also the diagonal one), a copy of its own
    // arrays where it differs from the cached base; null when the loc has
    // no model for the shape or a file has not arrived yet.
    vmk::shared_ptr<ModelUnlit> BuildModel(int32_t shape, int32_t rotation) const;
    // The scene builder's model: lit, or for a shareLight loc a fresh copy
    // of the unlit model with its ambient, contrast and normals, which the
    // scene lights with its neighbours. Fitted to the ground at (level, x,
    // height, z) when groundFit is 0 or more.
    vmk::shared_ptr<ModelSource> GetSceneModel(int32_t shape, int32_t rotation, int32_t level, int32_t x,
                                               int32_t height, int32_t z) const;
    // The lit model, fitted as above (the cached model itself otherwise).
    vmk::shared_ptr<ModelLit> GetModel(int32_t shape, int32_t rotation, int32_t level, int32_t x, int32_t height,
                                       int32_t z) const;
    // The lit model at `frame` of `sequence` (or unanimated without one), in
    // the first animation scratch model unless it is the cached model
    // itself (no sequence, no ground fit).
    vmk::shared_ptr<ModelLit> GetAnimatedModel(int32_t shape, int32_t rotation, int32_t level, int32_t x,
                                               int32_t height, int32_t z, const SeqType* pSequence,
                                               int32_t frame) const;
    // The map build empties the raw cache, so a new area loads its base
    // models afresh.
    static void ClearRawModelCache();
    // Empties all three model caches (a new model archive; tests).
    static void ClearModelCaches();

    // The variant the player's variables select (SelectMultiVariant over
    // multiVarBit, multiVarp, multiLocs): null when it is -1 or the loc
    // has no variants. The variant is not resolved again.
    vmk::shared_ptr<LocType> GetMultiLoc() const;
    // Whether the loc plays ambient sounds: its own for a loc without
    // variants; otherwise whether any variant (not -1) has some, the loc's
    // own fields not consulted.
    bool HasSound() const;

    int32_t id;
    vmk::vector<int32_t> models;
    vmk::vector<int32_t> shapes;
    vmk::string name;
    vmk::vector<int16_t> recolourFrom;
    vmk::vector<int16_t> recolourTo;
    vmk::vector<int16_t> retextureFrom;
    vmk::vector<int16_t> retextureTo;
    int32_t sizeX = 1;
    int32_t sizeZ = 1;
    int32_t blockWalk = 2;
    bool blockRange = true;
    int32_t interactive = -1;
    int32_t groundFit = -1;
    bool shareLight = false;
    bool wallBoxes = false;
    int32_t animId = -1;
    int32_t decorOffset = 16;
    int32_t ambient = 0;
    int32_t contrast = 0;
    std::array<vmk::string, OPTION_COUNT> options;
    int32_t mapElement = -1;
    int32_t minimapSprite = -1;
    int32_t category = -1;
    bool mirror = false;
    bool wallShade = true;
    int32_t scaleX = 128;
    int32_t scaleY = 128;
    int32_t scaleZ = 128;
    int32_t offsetX = 0;
    int32_t offsetY = 0;
    int32_t offsetZ = 0;
    bool keepInLowMemory = false;
    bool clearBlocking = false;
    int32_t infoFlag = -1;
    vmk::vector<int32_t> multiLocs;
    int32_t multiVarBit = -1;
    int32_t multiVarp = -1;
    int32_t soundId = -1;
    int32_t soundRange = 0;
    int32_t soundMinDelay = 0;
    int32_t soundMaxDelay = 0;
    vmk::vector<int32_t> randomSounds;
    bool randomStartFrame = true;
    ParamTable params;

private:
    uint64_t ModelKey(int32_t shape, int32_t rotation) const;
    vmk::shared_ptr<ModelLit> GetLitModel(int32_t shape, int32_t rotation) const;

    void DecodeModels(zun::CheckedPacket& packet, bool withShapes);
    void DecodeVariants(zun::CheckedPacket& packet, bool withDefault);
};

} // namespace zun::tidemark
