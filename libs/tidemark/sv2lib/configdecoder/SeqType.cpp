#include "libs/tidemark/sv2lib/configdecoder/SeqType.h"

#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigRecordCache.h"

namespace zun::tidemark {

namespace {

struct Sequences {
    ConfigRecordCache<SeqType> cache{ConfigGroups::SEQ, ConfigGroups::RECORD_CACHE_SIZE};
    vmk::shared_ptr<Xr4> pFrames;
    vmk::shared_ptr<Xr4> pBases;
};

Sequences& SequenceState()
{
    static Sequences s_sequences;
    return s_sequences;
}

// A list whose declared count the remaining bytes cannot hold fails the
// packet before anything is allocated for it.
bool Holds(zun::CheckedPacket& packet, uint64_t count, uint64_t entryBytes)
{
    if (count * entryBytes <= packet.GetRemaining()) {
        return true;
    }
    packet.Skip(packet.GetRemaining() + 1);
    return false;
}

} // namespace

void SeqType::SetProvider(vmk::shared_ptr<Xr4> config, vmk::shared_ptr<Xr4> frames, vmk::shared_ptr<Xr4> bases)
{
    Sequences& state = SequenceState();
    state.cache.SetProvider(std::move(config));
    if (state.pFrames != frames || state.pBases != bases) {
        ClearAnimationCaches();
    }
    state.pFrames = std::move(frames);
    state.pBases = std::move(bases);
}

const vmk::shared_ptr<Xr4>& SeqType::GetFramesArchive()
{
    return SequenceState().pFrames;
}

const vmk::shared_ptr<Xr4>& SeqType::GetBasesArchive()
{
    return SequenceState().pBases;
}

vmk::shared_ptr<SeqType> SeqType::Get(int32_t id)
{
    return SequenceState().cache.Get(id);
}

void SeqType::DecodeOpcode(zun::CheckedPacket& packet, uint8_t opcode)
{
    switch (opcode) {
    case 1:
        DecodeFrames(packet);
        break;
    case 2:
        loopOffset = packet.GetUInt16();
        break;
    case 3: {
        const uint32_t n = packet.GetUInt8();
        maskLabels.resize(n);
        for (int32_t& label : maskLabels) {
            label = packet.GetUInt8();
        }
        maskLabels.push_back(MASK_LABELS_END);
        break;
    }
    case 4:
        extendsFootprint = true;
        break;
    case 5:
        priority = packet.GetUInt8();
        break;
    case 6:
        overrideSlot5 = packet.GetUInt16();
        break;
    case 7:
        overrideSlot3 = packet.GetUInt16();
        break;
    case 8:
        maxLoops = packet.GetUInt8();
        break;
    case 9:
        movingMode = packet.GetUInt8();
        m_movingModeGiven = true;
        break;
    case 10:
        standingMode = packet.GetUInt8();
        m_standingModeGiven = true;
        break;
    case 11:
        replayMode = packet.GetUInt8();
        break;
    case 12:
        DecodeOverlayFrames(packet);
        break;
    case 13: {
        const uint32_t n = packet.GetUInt8();
        frameSounds.resize(n);
        for (int32_t& sound : frameSounds) {
            sound = packet.GetUInt24();
        }
        break;
    }
    case 14:
        skeletalAnimId = packet.GetInt32();
        break;
    case 15:
        DecodeSkeletalSounds(packet);
        break;
    case 16:
        skeletalRangeStart = packet.GetUInt16();
        skeletalRangeEnd = packet.GetUInt16();
        break;
    case 17: {
        const uint32_t n = packet.GetUInt8();
        skeletalMask.assign(SKELETAL_MASK_SIZE, 0);
        for (uint32_t i = 0; i < n; ++i) {
            skeletalMask[packet.GetUInt8()] = 1;
        }
        break;
    }
    default:
        break;
    }
}

void SeqType::DecodeFrames(zun::CheckedPacket& packet)
{
    const uint32_t n = packet.GetUInt16();
    if (!Holds(packet, n, 6)) {
        return;
    }
    frameDelays.resize(n);
    frameIds.resize(n);
    for (int32_t& delay : frameDelays) {
        delay = packet.GetUInt16();
    }
    for (int32_t& frame : frameIds) {
        frame = packet.GetUInt16();
    }
    for (int32_t& frame : frameIds) {
        frame = int32_t(uint32_t(packet.GetUInt16()) << 16 | uint32_t(frame));
    }
}

void SeqType::DecodeOverlayFrames(zun::CheckedPacket& packet)
{
    const uint32_t n = packet.GetUInt8();
    overlayFrameIds.resize(n);
    for (int32_t& frame : overlayFrameIds) {
        frame = packet.GetUInt16();
    }
    for (int32_t& frame : overlayFrameIds) {
        frame = int32_t(uint32_t(packet.GetUInt16()) << 16 | uint32_t(frame));
    }
}

void SeqType::DecodeSkeletalSounds(zun::CheckedPacket& packet)
{
    const uint32_t n = packet.GetUInt16();
    skeletalSounds.clear();
    if (!Holds(packet, n, 5)) {
        return;
    }
    skeletalSounds.reserve(n);
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t frame = packet.GetUInt16();
        skeletalSounds.insert_or_assign(frame, packet.GetUInt24());
    }
}

void SeqType::PostDecode()
{
    const int32_t derived = maskLabels.empty() && skeletalMask.empty() ? 0 : 2;
    if (!m_movingModeGiven) {
        movingMode = derived;
    }
    if (!m_standingModeGiven) {
        standingMode = derived;
    }
}

} // namespace zun::tidemark
