#pragma once
// A short effect animation the server placed on a tile of the build area
// (where something lands, for instance): where it stands, when it starts
// and how far its sequence has run. The zone and world messages create it
// and append it to the client's list; once per drawn frame the client
// advances the started ones on the current level, adds the unfinished ones
// to the scene and drops the rest (Client::UpdateSpotAnims). Logic thread
// only.
//
// Its model is the effect animation's at the current frame (unanimated once
// finished), in the second animation scratch model.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun {

namespace tidemark {
class SeqType;
}

class SpotAnimEntity final : public tidemark::ModelSource {
public:
    // `seqId` is the effect animation's sequence, -1 for none: an effect
    // without one, or whose sequence has no frames, is finished at once.
    SpotAnimEntity(int32_t effectId, int32_t seqId, int32_t level, int32_t x, int32_t z, int32_t height, int32_t delay,
                   int32_t cycle);

    // Runs the sequence on by `cycles`; past its last frame (or its
    // skeletal length) the effect is finished.
    void Advance(int32_t cycles);

    vmk::shared_ptr<tidemark::ModelLit> GetModel() override;
    bool IsLit() const override { return false; }
    bool IsUnlit() const override { return false; }
    bool IsLocEntity() const override { return false; }

    bool m_finished = false;
    int32_t m_startCycle = 0;
    int32_t m_level = 0;
    // Fine coordinates (tile * 128 + 64) and the height there (m_height is
    // the model source's).
    int32_t m_x = 0;
    int32_t m_z = 0;
    int32_t m_fineHeight = 0;
    int32_t m_effectId = -1;
    vmk::shared_ptr<tidemark::SeqType> m_pSeq;
    // The frame, or the elapsed cycles of a skeletal sequence, and the
    // cycles spent in it.
    int32_t m_frame = 0;
    int32_t m_frameCycle = 0;
};

} // namespace zun
