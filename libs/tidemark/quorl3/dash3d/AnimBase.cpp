#include "libs/tidemark/quorl3/dash3d/AnimBase.h"

#include "libs/tidemark/quorl3/dash3d/ModelLog.h"
#include "libs/tidemark/quorl3/dash3d/MultiCursorPacket.h"

namespace zun::tidemark {

AnimBase::AnimBase(int32_t id, ByteCursor& cursor) : m_id(id)
{
    const uint8_t count = cursor.GetU8();
    // A type and a label count for each transform must be here before the
    // tables are made.
    if (cursor.Failed() || cursor.Remaining() < uint64_t(count) * 2) {
        m_refusal = "cut short";
        return;
    }
    m_count = count;
    m_types.resize(count);
    m_labels.resize(count);
    m_labelCounts.resize(count);
    for (int32_t& type : m_types) {
        type = cursor.GetU8();
    }
    m_labelTable.m_rowStarts.resize(uint32_t(count) + 1);
    uint32_t labelTotal = 0;
    for (uint32_t t = 0; t < count; ++t) {
        m_labelCounts[t] = cursor.GetU8();
        m_labelTable.m_rowStarts[t] = labelTotal;
        labelTotal += uint32_t(m_labelCounts[t]);
    }
    m_labelTable.m_rowStarts[count] = labelTotal;
    // The labels follow the counts: a file cut short refuses before its
    // tables grow past the bytes it holds.
    if (cursor.Remaining() < labelTotal) {
        m_refusal = "cut short";
        return;
    }
    m_labelTable.m_labels.resize(labelTotal);
    for (uint32_t t = 0; t < count; ++t) {
        vmk::vector<int32_t>& labels = m_labels[t];
        labels.resize(uint32_t(m_labelCounts[t]));
        for (uint32_t i = 0; i < labels.size(); ++i) {
            labels[i] = cursor.GetU8();
            m_labelTable.m_labels[m_labelTable.m_rowStarts[t] + i] = uint8_t(labels[i]);
        }
    }
    if (cursor.Failed()) {
        m_refusal = "cut short";
        return;
    }
    if (cursor.Remaining() == 0) {
        return;
    }
    const uint16_t boneCount = cursor.GetU16();
    if (cursor.Failed()) {
        m_refusal = "one stray byte after the labels";
        return;
    }
    if (boneCount == 0) {
        return;
    }
    m_skeleton = Skeleton::Decode(cursor, boneCount);
    if (cursor.Failed()) {
        m_refusal = "its bones run past the data";
    } else if (!m_skeleton) {
        g_modelWarnings.Warn("animation base %d: the bones do not form a tree; no skeleton", id);
    }
}

} // namespace zun::tidemark
