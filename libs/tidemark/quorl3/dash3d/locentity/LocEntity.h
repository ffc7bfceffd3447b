#pragma once
// A placed loc whose model changes while it stands: one whose type plays an
// animation, or one whose look follows a player variable (variants). The
// World holds it as the loc's model source and asks it for the model each
// time it draws; it moves its sequence on by the client ticks that passed
// since it was last asked (at most 100 for a looping sequence) and builds
// the model through the loc type's caches, at the current frame and with
// the variant selected now. It stores no model of its own.
//
// A sequence is static (none), animating, or ended (released: the
// unanimated model from then on). A sequence without frames ends at once,
// and a walk over frames that last no ticks moves at most once over the
// frames per call, so bad content never stalls the draw.
//
// Held by shared pointer (Create makes it in one allocation with its
// count); logic thread only, like the tick counter and the random
// generator it reads.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark {

class SeqType;

class LocEntity final : public ModelSource {
public:
    // Looping sequences not drawn for a while catch up by at most this.
    static constexpr int32_t MAX_CATCH_UP_TICKS = 100;

    // The client's tick counter, which goes up by one every logic tick; the
    // client points this at its counter while it lives (null: tick 0).
    static void SetTickSource(const int32_t* pTicks);
    static int32_t GetTickCount();

    // animId -1: no sequence. randomStart (the loc type's random start
    // flag) starts a looping sequence at a random point.
    LocEntity(int32_t locId, int32_t shape, int32_t rotation, int32_t level, int32_t x, int32_t z, int32_t animId,
              bool randomStart);
    static vmk::shared_ptr<LocEntity> Create(int32_t locId, int32_t shape, int32_t rotation, int32_t level, int32_t x,
                                             int32_t z, int32_t animId, bool randomStart);

    // The model for now: the sequence advanced, the variant chosen, fitted
    // over the ground heights of the footprint's centre. Empty when the
    // variant selects no loc or the loc has no model for the shape. An
    // animated result lives in the first animation scratch model.
    vmk::shared_ptr<ModelLit> GetModel() override;
    bool IsLit() const override { return false; }
    bool IsUnlit() const override { return false; }
    bool IsLocEntity() const override { return true; }

    // Moves the sequence on to the current tick (GetModel's first step).
    void Advance();

    int32_t m_locId = -1;
    int32_t m_shape = 0;
    int32_t m_rotation = 0;
    int32_t m_level = 0;
    int32_t m_x = 0;
    int32_t m_z = 0;
    vmk::shared_ptr<SeqType> m_seq;
    // A frame index, or the elapsed ticks of a skeletal sequence.
    int32_t m_frame = 0;
    // The tick up to which m_frame accounts for the time.
    int32_t m_lastTick = 0;
};

} // namespace zun::tidemark
