#pragma once
// One kestrel5 frameset: every frame of one group of the frames archive
// (file id = frame id), decoded into frames together with the bases they
// name, as a table indexed by frame id. Frames of one load that name one
// base share one decoded base.
//
// Loaded step by step through the resource provider: Load asks for what is
// still missing (the group's file list, every frame file, every base) and
// answers NOTLOADED until all of it has arrived, READY once every frame is
// decoded, and MISSING for good when the index, a frame file or a base
// does not exist or does not add up (one warning). It never waits; a
// NOTLOADED answer keeps what is done, so the next call goes on from there.
// Logic thread only; once loaded the frames are read from any thread.

#include "libs/bytepacking/Packet.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {
class DataStatus;
class Xr4ResourceProvider;
struct Xr4Archive;
} // namespace zun

namespace zun::graphics {

class AnimationFrameKS5;

class AnimFrameset {
public:
    static constexpr int POOL_CAPACITY = 256;
    // Frame ids are 16-bit wherever a sequence names them; the table is
    // sized by the largest id, so larger ids in an index are refused.
    static constexpr uint32_t MAX_FRAME_ID = 0xFFFF;

    // The provider and archives outlive the frameset.
    AnimFrameset(uint32_t id, Xr4ResourceProvider* pProvider, const Xr4Archive* pBaseArchive,
                 const Xr4Archive* pFrameArchive);
    AnimFrameset(const AnimFrameset&) = delete;
    AnimFrameset& operator=(const AnimFrameset&) = delete;
    ~AnimFrameset();

    static vmk::shared_ptr<AnimFrameset> Create(uint32_t id, Xr4ResourceProvider* pProvider,
                                                const Xr4Archive* pBaseArchive, const Xr4Archive* pFrameArchive);

    // One loading step: READY, NOTLOADED (ask again later) or MISSING (for
    // good). A loaded frameset answers READY at once.
    const DataStatus* Load();
    bool IsLoaded() const { return m_loaded; }

    // The frame of an id; null for an id the group lacks or past the table.
    const vmk::shared_ptr<AnimationFrameKS5>& GetFrame(uint32_t frameId) const;
    // maxFrame + 1 entries once loaded.
    const vmk::vector<vmk::shared_ptr<AnimationFrameKS5>>& GetFrames() const { return m_frames; }
    uint32_t GetMaxFrame() const { return m_maxFrame; }
    uint32_t GetId() const { return m_id; }
    // The frame clock's milliseconds at the start of the latest Load.
    uint64_t GetLastLoadAttempt() const { return m_lastLoadAttempt; }

private:
    const DataStatus* Fail(const char* reason, uint32_t frameId);
    // The base id at bytes 1 and 2 of a frame file.
    static uint16_t BaseIdOf(const CheckedPacket& frameData);

    uint64_t m_lastLoadAttempt = 0;
    bool m_loaded = false;
    vmk::vector<vmk::shared_ptr<AnimationFrameKS5>> m_frames;
    uint32_t m_id;
    Xr4ResourceProvider* m_pProvider;
    const Xr4Archive* m_pBaseArchive;
    const Xr4Archive* m_pFrameArchive;
    uint32_t m_maxFrame = 0;
    vmk::vector<uint32_t> m_frameIds;
    // True once the file list is known (a group may list no file).
    bool m_listed = false;
    // Per frame id of m_frameIds, a private copy of the file's bytes.
    vmk::vector<CheckedPacket> m_frameData;
    bool m_dataFetched = false;
    // Non-null: refused for good.
    const char* m_pRefusal = nullptr;
};

} // namespace zun::graphics
