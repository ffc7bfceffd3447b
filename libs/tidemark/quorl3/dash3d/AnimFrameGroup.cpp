#include "libs/tidemark/quorl3/dash3d/AnimFrameGroup.h"

#include "libs/bytepacking/Packet.h"
#include "libs/tidemark/quorl3/dash3d/ModelLog.h"
#include "libs/tidemark/quorl3/dash3d/MultiCursorPacket.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/xr4/DataStatus.h"

#include <algorithm>

namespace zun::tidemark {

namespace {

RejectedContent g_rejectedFrameGroups;

// The group as a whole is remembered under this file id.
constexpr int32_t WHOLE_GROUP = -1;

struct FileBytes {
    const uint8_t* pBytes = nullptr;
    uint64_t length = 0;
};

FileBytes BytesOf(const vmk::shared_ptr<CheckedPacket>& packet)
{
    const uint64_t start = std::min(packet->GetPos(), packet->GetSize());
    return {packet->GetData() + start, packet->GetSize() - start};
}

struct PendingFrame {
    int32_t fileId = 0;
    int32_t baseId = 0;
    vmk::shared_ptr<CheckedPacket> bytes;
};

} // namespace

vmk::shared_ptr<AnimFrameGroup> AnimFrameGroup::Load(Xr4& frames, Xr4& bases, int32_t groupId, int32_t flags,
                                                     const DataStatus*& status)
{
    if (g_rejectedFrameGroups.Contains(frames, groupId, WHOLE_GROUP)) {
        status = DataStatus::MISSING;
        return {};
    }
    vmk::vector<int32_t> ids;
    const DataStatus* pIdsStatus = frames.GetFileIds(ids, groupId);
    if (pIdsStatus != DataStatus::READY) {
        status = pIdsStatus == DataStatus::NOTLOADED ? DataStatus::NOTLOADED : DataStatus::MISSING;
        return {};
    }
    const auto refuse = [&](const char* reason) {
        g_rejectedFrameGroups.Add(frames, groupId, WHOLE_GROUP, "frame group", reason);
        status = DataStatus::MISSING;
        return vmk::shared_ptr<AnimFrameGroup>();
    };

    // Every file is asked for before anything is decoded, so that all the
    // groups they lie in are requested at once. A base that is not here
    // yet is held as an empty packet, asked for once.
    vmk::vector<PendingFrame> pending;
    pending.reserve(ids.size());
    vmk::map<int32_t, vmk::shared_ptr<CheckedPacket>> baseFiles;
    bool waiting = false;
    for (const int32_t fileId : ids) {
        vmk::shared_ptr<CheckedPacket> frame;
        const DataStatus* pFrameStatus = frames.GetFile(frame, groupId, fileId);
        if (pFrameStatus == DataStatus::NOTLOADED) {
            waiting = true;
            continue;
        }
        if (pFrameStatus != DataStatus::READY || !frame) {
            status = DataStatus::MISSING;
            return {};
        }
        const FileBytes bytes = BytesOf(frame);
        if (bytes.length < 2) {
            return refuse("a frame file too short to name its base");
        }
        const int32_t baseId = (bytes.pBytes[0] << 8) | bytes.pBytes[1];
        const auto [it, added] = baseFiles.try_emplace(baseId);
        if (added) {
            // Bases serve many groups: the archive keeps their bytes.
            const DataStatus* pBaseStatus = (flags & BASE_IS_FILE) != 0
                                                ? bases.GetFile(it->second, 0, baseId, nullptr, true)
                                                : bases.GetFile(it->second, baseId, 0, nullptr, true);
            if (pBaseStatus == DataStatus::NOTLOADED) {
                it->second.reset();
            } else if (pBaseStatus != DataStatus::READY || !it->second) {
                status = DataStatus::MISSING;
                return {};
            }
        }
        waiting |= !it->second;
        pending.push_back({fileId, baseId, std::move(frame)});
    }
    if (waiting) {
        status = DataStatus::NOTLOADED;
        return {};
    }

    const Xr4GroupEntry* pEntry = frames.FindGroup(groupId);
    if (pEntry == nullptr) {
        status = DataStatus::MISSING;
        return {};
    }
    auto group = vmk::make_shared<AnimFrameGroup>();
    group->m_id = groupId;
    group->m_frames.Resize(pEntry->m_files.size(), 0);
    vmk::map<int32_t, vmk::shared_ptr<AnimBase>> decodedBases;
    for (PendingFrame& frame : pending) {
        vmk::shared_ptr<AnimBase>& base = decodedBases[frame.baseId];
        if (!base) {
            const FileBytes bytes = BytesOf(baseFiles[frame.baseId]);
            ByteCursor cursor(bytes.pBytes, bytes.length);
            base = vmk::make_shared<AnimBase>(frame.baseId, cursor);
            if (!base->IsValid()) {
                return refuse(base->GetRefusal());
            }
        }
        if (uint64_t(frame.fileId) >= group->m_frames.size()) {
            return refuse("a frame past the group's file slots");
        }
        const FileBytes bytes = BytesOf(frame.bytes);
        AnimFrame decoded(bytes.pBytes, bytes.length, base);
        if (!decoded.IsValid()) {
            return refuse(decoded.GetRefusal());
        }
        group->m_frames[frame.fileId] = std::move(decoded);
    }
    status = DataStatus::READY;
    return group;
}

bool AnimFrameGroup::HasAlphaTransform(int32_t frame) const
{
    return frame >= 0 && uint64_t(frame) < m_frames.size() && m_frames[frame].m_hasAlpha;
}

} // namespace zun::tidemark
