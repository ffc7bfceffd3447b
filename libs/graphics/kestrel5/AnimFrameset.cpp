#include "libs/graphics/kestrel5/AnimFrameset.h"

#include "libs/constants/Priority.h"
#include "libs/framework/frametiming/FrameClock.h"
#include "libs/graphics/kestrel5/AnimBase.h"
#include "libs/graphics/kestrel5/AnimationFrameKS5.h"
#include "libs/graphics/kestrel7/animation/AnimationWarnings.h"
#include "libs/vmk/pool/MakeSharedPool.h"
#include "libs/xr4/DataStatus.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4ResourceProvider.h"
#include "libs/xr4/index/Xr4Index.h"

#include <algorithm>
#include <utility>

namespace zun::graphics {

namespace {
// No frame: the frame table's answer for ids it lacks.
const vmk::shared_ptr<AnimationFrameKS5> NO_FRAMESET_FRAME;
// Version byte and base id.
constexpr uint64_t FRAMESET_BASE_ID_END = 3;
} // namespace

AnimFrameset::AnimFrameset(uint32_t id, Xr4ResourceProvider* pProvider, const Xr4Archive* pBaseArchive,
                           const Xr4Archive* pFrameArchive)
    : m_id(id), m_pProvider(pProvider), m_pBaseArchive(pBaseArchive), m_pFrameArchive(pFrameArchive)
{
}

AnimFrameset::~AnimFrameset() = default;

vmk::shared_ptr<AnimFrameset> AnimFrameset::Create(uint32_t id, Xr4ResourceProvider* pProvider,
                                                   const Xr4Archive* pBaseArchive, const Xr4Archive* pFrameArchive)
{
    return MakeSharedPool<AnimFrameset, POOL_CAPACITY>::Create(id, pProvider, pBaseArchive, pFrameArchive);
}

const vmk::shared_ptr<AnimationFrameKS5>& AnimFrameset::GetFrame(uint32_t frameId) const
{
    return frameId < m_frames.size() ? m_frames[frameId] : NO_FRAMESET_FRAME;
}

uint16_t AnimFrameset::BaseIdOf(const CheckedPacket& frameData)
{
    const uint8_t* pBytes = frameData.GetData();
    return uint16_t(uint32_t(pBytes[1]) << 8 | pBytes[2]);
}

const DataStatus* AnimFrameset::Fail(const char* reason, uint32_t frameId)
{
    m_pRefusal = reason;
    g_animationWarnings.Warn("frameset %u, frame %u: %s", m_id, frameId, reason);
    m_frames.clear();
    m_frameIds = {};
    m_frameData = {};
    return DataStatus::MISSING;
}

const DataStatus* AnimFrameset::Load()
{
    m_lastLoadAttempt = uint64_t(FrameClock::Get().GetFrameTimeMs());
    if (m_loaded) {
        return DataStatus::READY;
    }
    if (m_pRefusal != nullptr) {
        return DataStatus::MISSING;
    }
    if (!m_dataFetched) {
        if (!m_listed) {
            const Xr4Index* pIndex = nullptr;
            const DataStatus* status = m_pProvider->GetIndex(pIndex, *m_pFrameArchive);
            if (status == DataStatus::NOTLOADED) {
                return DataStatus::NOTLOADED;
            }
            if (status != DataStatus::READY || pIndex == nullptr) {
                return Fail("the frames archive has no index", 0);
            }
            if (pIndex->IsFileListContiguous(m_id)) {
                const uint32_t count = pIndex->GetGroupFileCount(m_id);
                if (count > MAX_FRAME_ID + 1) {
                    return Fail("a frame id is above 65535", count - 1);
                }
                m_frameIds.resize(count);
                for (uint32_t i = 0; i < count; ++i) {
                    m_frameIds[i] = i;
                }
            } else {
                pIndex->GetFileIds(m_id, m_frameIds);
                for (const uint32_t frameId : m_frameIds) {
                    if (frameId > MAX_FRAME_ID) {
                        return Fail("a frame id is above 65535", frameId);
                    }
                }
            }
            m_frameData.resize(m_frameIds.size());
            m_listed = true;
        }
        // Every file is asked for before the answer counts, so that they
        // arrive side by side.
        bool waiting = false;
        for (const uint32_t frameId : m_frameIds) {
            const DataStatus* status =
                m_pProvider->RequestFile(*m_pFrameArchive, int32_t(m_id), int32_t(frameId), Priority::HIGH, true);
            if (status == DataStatus::MISSING) {
                return Fail("the frame file does not exist", frameId);
            }
            waiting = waiting || status != DataStatus::READY;
        }
        if (waiting) {
            return DataStatus::NOTLOADED;
        }
        for (uint32_t i = 0; i < m_frameIds.size(); ++i) {
            const uint32_t frameId = m_frameIds[i];
            vmk::shared_ptr<CheckedPacket> data;
            const DataStatus* status = m_pProvider->GetFile(data, *m_pFrameArchive, int32_t(m_id), int32_t(frameId),
                                                            Priority::HIGH, true, false, false);
            if (status == DataStatus::NOTLOADED) {
                return DataStatus::NOTLOADED;
            }
            if (status != DataStatus::READY || data == nullptr) {
                return Fail("the frame file cannot be read", frameId);
            }
            if (data->GetSize() == 0) {
                return Fail("the frame file is empty", frameId);
            }
            if (data->GetSize() < FRAMESET_BASE_ID_END) {
                return Fail("the frame file is cut short", frameId);
            }
            m_frameData[i] = CheckedPacket(data->GetData(), data->GetSize());
            m_maxFrame = std::max(m_maxFrame, frameId);
        }
        m_dataFetched = true;
    }

    bool waiting = false;
    for (uint32_t i = 0; i < m_frameData.size(); ++i) {
        const DataStatus* status =
            m_pProvider->RequestFile(*m_pBaseArchive, BaseIdOf(m_frameData[i]), 0, Priority::HIGH, true);
        if (status == DataStatus::MISSING) {
            return Fail("its base does not exist", m_frameIds[i]);
        }
        waiting = waiting || status != DataStatus::READY;
    }
    if (waiting) {
        return DataStatus::NOTLOADED;
    }

    vmk::vector<vmk::shared_ptr<AnimationFrameKS5>> frames(m_maxFrame + 1);
    // Frames of one load that name one base share it: one fetch and one
    // decode per base id.
    vmk::map<uint16_t, vmk::shared_ptr<AnimBase>> bases;
    for (uint32_t i = 0; i < m_frameData.size(); ++i) {
        const uint32_t frameId = m_frameIds[i];
        const uint16_t baseId = BaseIdOf(m_frameData[i]);
        vmk::shared_ptr<AnimBase>& base = bases[baseId];
        if (base == nullptr) {
            vmk::shared_ptr<CheckedPacket> data;
            const DataStatus* status =
                m_pProvider->GetFile(data, *m_pBaseArchive, baseId, 0, Priority::HIGH, true, false, false);
            if (status == DataStatus::NOTLOADED) {
                return DataStatus::NOTLOADED;
            }
            if (status != DataStatus::READY || data == nullptr) {
                return Fail("its base cannot be read", frameId);
            }
            data->SetPos(0);
            base = AnimBase::Create(baseId, *data);
            if (!base->IsLoaded()) {
                g_animationWarnings.Warn("frameset %u: base %u: %s", m_id, uint32_t(baseId), base->GetRefusal());
                return Fail("its base is refused", frameId);
            }
        }
        vmk::shared_ptr<AnimationFrameKS5> frame = AnimationFrameKS5::Create(base, m_frameData[i]);
        if (!frame->IsLoaded()) {
            return Fail(frame->GetRefusal(), frameId);
        }
        frames[frameId] = std::move(frame);
    }
    m_frames = std::move(frames);
    m_frameIds = {};
    m_frameData = {};
    m_loaded = true;
    return DataStatus::READY;
}

} // namespace zun::graphics
