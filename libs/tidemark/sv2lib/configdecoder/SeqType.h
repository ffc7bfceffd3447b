#pragma once
// An animation sequence: a list of frames, each shown for a number of
// 20 ms ticks, or a skeletal animation played over a range of key frames,
// with how it starts, loops and shares the body with another sequence.
// Configuration group 12, one file per sequence id, a cache of 64 records.
// The animation of lit models by a sequence lives here too: the frame
// groups (frames archive 0) and skeletal animations (with the bases
// archive 1) are kept in two LRU caches of 100, and the Animate* operations
// pose a scratch copy of a model (ModelLit::CopyForAnimation, or ...2 for
// spot animations): valid until the next copy into the same scratch model.
// Data not loaded yet, a frame index outside frameIds, or a frame the group
// does not hold gives the unanimated copy; data that failed for good is
// remembered and not asked for again.
//
// Opcodes:
//   1  uint16 n; n delays; n low halves; n high halves (uint16 each):
//      frameDelays, frameIds = high << 16 | low
//   2  uint16: loopOffset          8  byte: maxLoops
//   3  byte n; n bytes: maskLabels, then the terminator 9999999
//   4  extendsFootprint = true     9, 10, 11  byte: movingMode,
//   5  byte: priority                 standingMode, replayMode
//   6, 7  uint16: overrideSlot5, overrideSlot3 (65535 is kept)
//   12 byte n; n low, n high halves (uint16): overlayFrameIds
//   13 byte n; n uint24: frameSounds
//   14 int32: skeletalAnimId
//   15 uint16 n; n (uint16 key frame, uint24 sound): skeletalSounds,
//      replaced; a repeated key frame keeps the later sound
//   16 uint16 start, uint16 end: the skeletal range
//   17 byte n; n bone groups: skeletalMask (256 entries, 1 per group)
//   others read nothing
// The movement modes not given by 9 or 10 are derived: 2 for a sequence
// that animates part of the body (a mask), else 0; also for a missing or
// cut file, which has no frames.
//
// The per-frame lists come from content and need not be as long as
// frameIds; the players read them through the bounded accessors below.

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class AnimFrameGroup;
class ModelLit;
class SkeletalAnim;

class SeqType {
public:
    static constexpr int32_t MASK_LABELS_END = 9999999;
    static constexpr int32_t SKELETAL_MASK_SIZE = 256;
    // What an overlay frame's low half holds when the frame has none.
    static constexpr int32_t NO_OVERLAY_INDEX = 0xFFFF;
    static constexpr uint32_t ANIMATION_CACHE_SIZE = 100;
    // Ids remembered per cache as failed for good.
    static constexpr uint32_t MAX_FAILED_IDS = 4096;

    explicit SeqType(int32_t id) { (void)id; }

    // The configuration archive (records), the frames archive (0) and the
    // bases archive (1); a new configuration archive drops the cached
    // records.
    static void SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> frames, vmk::shared_ptr<Xr4> bases);
    static const vmk::shared_ptr<Xr4>& GetFramesArchive();
    static const vmk::shared_ptr<Xr4>& GetBasesArchive();
    // Never null; a missing id gives a sequence without frames.
    static vmk::shared_ptr<SeqType> Get(int32_t id);

    void DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode);
    void PostDecode();

    // The cached animation data, or null while it is not loaded (or failed
    // for good, which is not asked for again).
    static vmk::shared_ptr<AnimFrameGroup> GetFrameGroup(int32_t groupId);
    static vmk::shared_ptr<SkeletalAnim> GetSkeletalAnimById(int32_t id);
    // Empties both caches and the failure memory (a new frames archive).
    static void ClearAnimationCaches();

    // The model at `frame` (an index into frameIds, or the key-frame
    // position of a skeletal sequence), in the first scratch model.
    vmk::shared_ptr<ModelLit> AnimateModel(const ModelLit& model, int32_t frame) const;
    // The same through the second scratch model (spot animations).
    vmk::shared_ptr<ModelLit> AnimateSpotModel(const ModelLit& model, int32_t frame) const;
    // A location's model: the frame is applied in the location's own frame
    // of reference (turned back by the low two bits of `rotation`, then
    // forward again).
    vmk::shared_ptr<ModelLit> AnimateLocModel(const ModelLit& model, int32_t frame, int32_t rotation) const;
    // Interface models: the overlay frame of `frame`, when it has one, is
    // applied over the main frame.
    vmk::shared_ptr<ModelLit> AnimateInterfaceModel(const ModelLit& model, int32_t frame) const;
    // This sequence and `other` (an entity's movement) on one model, the
    // body split by this sequence's mask labels or skeletal mask.
    vmk::shared_ptr<ModelLit> AnimateCombined(const ModelLit& model, int32_t frame, const SeqType& other,
                                              int32_t otherFrame) const;

    bool UsesSkeleton() const { return skeletalAnimId >= 0; }
    // Negative when the range ends before it starts.
    int32_t GetSkeletalLength() const { return skeletalRangeEnd - skeletalRangeStart; }

    int32_t GetFrameCount() const { return int32_t(frameIds.size()); }
    // The ticks of a frame; 0 for a frame the delays do not list, so a
    // player advances at once and then finds itself past the frames.
    int32_t GetFrameDelay(int32_t frame) const { return At(frameDelays, frame, 0); }
    // The frame's sound descriptor; 0 (none) beyond the list.
    int32_t GetFrameSound(int32_t frame) const { return At(frameSounds, frame, 0); }
    // The frame laid over frame `frame`; -1 beyond the list.
    int32_t GetOverlayFrameId(int32_t frame) const { return At(overlayFrameIds, frame, -1); }

    int32_t skeletalAnimId = -1;
    vmk::flat_map<int32_t, int32_t> skeletalSounds;
    int32_t skeletalRangeStart = 0;
    int32_t skeletalRangeEnd = 0;
    vmk::vector<int32_t> frameIds;
    vmk::vector<int32_t> overlayFrameIds;
    vmk::vector<int32_t> frameDelays;
    vmk::vector<int32_t> frameSounds;
    int32_t loopOffset = -1;
    vmk::vector<int32_t> maskLabels;
    vmk::vector<uint8_t> skeletalMask;
    bool extendsFootprint = false;
    int32_t priority = 5;
    int32_t overrideSlot5 = -1;
    int32_t overrideSlot3 = -1;
    int32_t maxLoops = 99;
    // The derived value of a sequence without masks until decoded.
    int32_t movingMode = 0;
    int32_t standingMode = 0;
    int32_t replayMode = 2;

private:
    // slot 0 or 1: the scratch model; quarterTurns 0 to 3 for locations.
    vmk::shared_ptr<ModelLit> Animate(const ModelLit& model, int32_t frame, int32_t slot, int32_t quarterTurns) const;
    // The frame id of `frame`, or -1 for an index outside frameIds.
    int32_t FrameIdAt(int32_t frame) const { return At(frameIds, frame, -1); }

    static int32_t At(const vmk::vector<int32_t>& list, int32_t index, int32_t none)
    {
        return index >= 0 && size_t(index) < list.size() ? list[size_t(index)] : none;
    }
    void DecodeFrames(zun::CheckedPacket& packet);
    void DecodeOverlayFrames(zun::CheckedPacket& packet);
    void DecodeSkeletalSounds(zun::CheckedPacket& packet);

    bool m_movingModeGiven = false;
    bool m_standingModeGiven = false;
};

} // namespace zun::tidemark
