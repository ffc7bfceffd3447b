#pragma once
// Binds one sequence to one model: fetches the SeqType record from the
// configuration provider, gets the sequence's Animation built for the
// model through the sequence runtime (SeqType::GetAnimation), owns the
// AnimationParameters that play it, steps them once per logic cycle with
// the sequence's interrupt mode, reports the sounds of the frames it passes
// through a callback, and writes the animation into a slot of the model's
// AnimationState.
//
// Nothing blocks: while the provider, the record or the animation is not
// there the wrapper is not ready, and Prepare is asked again on a later
// cycle. Made by the animated model (a pool of 4096, the heap beyond) and
// shared; main thread only.
//
// Sounds: the first word of a frame's list packs the sound id (bits 8-31),
// a 3-bit value (5-7) and a 5-bit value (0-4); with more words, one of them
// (drawn from the shared generator) may replace the sound id whole. The
// lists come from content: a list longer than 65535 draws from the first
// 65535, and frames beyond the sound tables report nothing.

#include "libs/game/kestrel5/config/seqtype/AnimationBuildSlot.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <functional>

namespace zun::graphics {
class AnimationModel;
class AnimationParameters;
class AnimationState;
} // namespace zun::graphics

namespace zun::game {

class AssetBuilder;
class ConfigProvider;
class SeqType;

class AnimationWrapper {
public:
    static constexpr int POOL_CAPACITY = 4096;
    static constexpr int32_t INTERRUPT_HOLD = 1;
    static constexpr int32_t INTERRUPT_STOP = 3;
    // The largest range the shared generator draws from.
    static constexpr uint32_t MAX_SOUND_CHOICES = 65535;

    // soundId, the 3-bit value, the frame's byte, the sound data's value,
    // the 5-bit value, the frame's sound value.
    using SoundCallback = std::function<void(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)>;

    AnimationWrapper(AssetBuilder* pBuilder, const ConfigProvider& configProvider, int32_t seqID, int32_t delay,
                     int32_t loopMode, bool randomStart, bool wrapToFirst);
    AnimationWrapper(const AnimationWrapper&) = delete;
    AnimationWrapper& operator=(const AnimationWrapper&) = delete;
    // Releases the callback, the build slot's job and animation, the
    // parameters (back to their pool), then the sequence.
    ~AnimationWrapper();

    // The pool's allocation (the heap beyond).
    static vmk::shared_ptr<AnimationWrapper> Create(AssetBuilder* pBuilder, const ConfigProvider& configProvider,
                                                    int32_t seqID, int32_t delay, int32_t loopMode, bool randomStart,
                                                    bool wrapToFirst);

    // The record, once the provider is ready (empty before, or for an id
    // the list lacks).
    const vmk::shared_ptr<SeqType>& FetchSeqType(const ConfigProvider& configProvider);
    bool IsReady() const { return m_seq != nullptr && m_parameters != nullptr; }
    // Tries to become ready; true when it is.
    bool Prepare(const ConfigProvider& configProvider, uint32_t modelKey,
                 const vmk::shared_ptr<graphics::AnimationModel>& model, int32_t cycle);
    // One logic cycle; interrupt > 0 holds or stops by the sequence's mode.
    void Update(int32_t cycle, int32_t interrupt);
    // Layered: installs the sequence's transform mask for the slot and
    // leaves the other slot; otherwise clears the other slot. Must be ready.
    void ApplyToState(uint32_t slot, graphics::AnimationState& state, bool layered);

    const vmk::shared_ptr<SeqType>& GetSource() const { return m_seq; }
    int32_t GetSourceID() const { return m_seqID; }
    graphics::AnimationParameters* GetParameters() const { return m_parameters.get(); }
    const AnimationBuildSlot& GetBuildSlot() const { return m_buildSlot; }
    bool IsStopped() const { return m_stopped; }
    void SetSoundCallback(SoundCallback callback) { m_soundCallback = std::move(callback); }

private:
    void BuildParameters(uint32_t modelKey, const vmk::shared_ptr<graphics::AnimationModel>& model, int32_t cycle);
    void ReportSounds();
    void ReportFrameSounds(uint32_t frame);

    AssetBuilder* m_builder;
    int32_t m_seqID;
    vmk::shared_ptr<SeqType> m_seq;
    int32_t m_loopMode;
    int32_t m_delay;
    bool m_randomStart;
    bool m_wrapToFirst;
    vmk::unique_ptr<graphics::AnimationParameters> m_parameters;
    bool m_stopped = false;
    int32_t m_lastSoundFrame = -1;
    uint32_t m_lastModelKey = 0;
    AnimationBuildSlot m_buildSlot;
    SoundCallback m_soundCallback;
};

} // namespace zun::game
