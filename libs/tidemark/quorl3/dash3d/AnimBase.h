#pragma once
// The transforms a legacy frame animation may apply to a model (each with
// its kind and the vertex labels it moves), and the skeleton for skeletal
// animation when the base file carries one. Decoded from one file of the
// bases archive; frames name their base by id. Logic thread only.

#include "libs/tidemark/quorl3/dash3d/Skeleton.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class ByteCursor;

class AnimBase {
public:
    // Transform kinds; other values are carried and do nothing.
    static constexpr int32_t ORIGIN = 0;
    static constexpr int32_t TRANSLATE = 1;
    static constexpr int32_t ROTATE = 2;
    static constexpr int32_t SCALE = 3;
    static constexpr int32_t ALPHA = 5;
    static constexpr int32_t LABEL_TABLE_STRIDE = 256;

    // Decodes a base file from the cursor's position to its end. A file
    // that is cut short, or ends in one stray byte after its labels, is
    // refused (IsValid false). A skeleton whose parents do not form a tree
    // is dropped with a warning; the transforms stay usable.
    AnimBase(int32_t id, ByteCursor& cursor);

    bool IsValid() const { return m_refusal == nullptr; }
    const char* GetRefusal() const { return m_refusal; }

    int32_t m_id = 0;
    int32_t m_count = 0;
    vmk::vector<int32_t> m_types;
    vmk::vector<vmk::vector<int32_t>> m_labels;
    vmk::shared_ptr<Skeleton> m_skeleton;
    // The labels of every transform as a table of m_count rows of
    // LABEL_TABLE_STRIDE: row t holds transform t's labels, the rest 0.
    // Only the labels present are stored, one row after another, so its
    // memory and making follow the file's bytes.
    class LabelTable {
    public:
        int32_t operator[](uint64_t index) const
        {
            const uint64_t row = index / LABEL_TABLE_STRIDE;
            const uint64_t column = index % LABEL_TABLE_STRIDE;
            if (row + 1 >= m_rowStarts.size() || column >= m_rowStarts[row + 1] - m_rowStarts[row]) {
                return 0;
            }
            return m_labels[m_rowStarts[row] + column];
        }
        uint64_t size() const { return m_rowStarts.empty() ? 0 : (m_rowStarts.size() - 1) * LABEL_TABLE_STRIDE; }

        // Row t's labels are m_labels[m_rowStarts[t]] up to m_rowStarts[t + 1].
        vmk::vector<uint32_t> m_rowStarts;
        vmk::vector<uint8_t> m_labels;
    };
    LabelTable m_labelTable;
    vmk::vector<int32_t> m_labelCounts;

private:
    const char* m_refusal = nullptr;
};

} // namespace zun::tidemark
