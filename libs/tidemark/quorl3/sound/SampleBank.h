#pragma once
// Looks sound samples up by id in the synthesised-effect archive and the
// encoded-sample archive, caches what it has rendered or decoded, and
// spreads the decoding of large samples over several calls under a budget.
// The music synthesiser's patch loading uses one bank per song load; the
// bank is used by one thread at a time (the main sound thread).
//
// The effect renderer and the encoded-sample reader belong to the sound
// content code, which installs them once with SetLoaders. Without them, no
// uncached sample is found.
//
// A budget is an array whose first entry is the number of samples the
// caller still allows to be produced in this sequence of calls; an empty
// array is no budget.

#include "libs/tidemark/quorl3/sound/SampleDecoder.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <functional>

namespace zun {
class ErrorInfo;
}

namespace zun::tidemark {
class Xr4;
}

namespace zun::tidemark::sound {

class SampleBank {
public:
    // A synthesised effect rendered to signed 8-bit samples at 22050 Hz,
    // with its loop in milliseconds.
    struct RenderedEffect {
        vmk::Array<int8_t> m_samples;
        int32_t m_loopStartMs = 0;
        int32_t m_loopEndMs = 0;
    };

    struct Loaders {
        // Loads the effect at (group, file) of the archive and renders it;
        // false when there is none (or it is not here yet).
        std::function<bool(Xr4& archive, int32_t group, int32_t file, RenderedEffect& effect)> m_renderSynthesised;
        // Reads the encoded sample at (group, file) and readies its decoder;
        // null when there is none (or it is not here yet).
        std::function<vmk::shared_ptr<SampleDecoder>(Xr4& archive, int32_t group, int32_t file)> m_loadEncoded;
    };

    static constexpr int32_t SYNTHESISED_RATE = 22050;
    // The encoded samples' keys differ from the effects' in this bit.
    static constexpr int64_t ENCODED_KEY_BIT = int64_t(1) << 32;

    // Installs the loaders for every bank (replacing earlier ones).
    static void SetLoaders(Loaders loaders);

    // The key of (group, file) in the caches, as the banks have always
    // computed it in 32 bits, sign-extended.
    static int64_t SampleKey(int32_t group, int32_t file);

    // Either archive may be null (nothing is found there).
    SampleBank(Xr4* pSynthesisedArchive, Xr4* pSampledArchive);
    SampleBank(const SampleBank&) = delete;
    SampleBank& operator=(const SampleBank&) = delete;

    // The id names file `id` of the archive's only group, or the only file of
    // group `id`; otherwise the error record says so and the result is null.
    // Null without an error while the archive's index is not here yet.
    vmk::shared_ptr<SoundSample> GetSynthesisedSample(int32_t id, vmk::Array<int32_t>& budget, ErrorInfo& error);
    vmk::shared_ptr<SoundSample> GetDecodedSample(int32_t id, vmk::Array<int32_t>& budget, ErrorInfo& error);
    // A cached sample at once; otherwise null when the budget is spent,
    // else the sample rendered (its length taken from the budget) or
    // decoded as far as the budget goes (null until it is complete).
    vmk::shared_ptr<SoundSample> GetSynthesisedSampleAt(int32_t group, int32_t file, vmk::Array<int32_t>& budget);
    vmk::shared_ptr<SoundSample> GetDecodedSampleAt(int32_t group, int32_t file, vmk::Array<int32_t>& budget);

    uint64_t GetCachedCount() const { return m_sampleCache.size(); }
    uint64_t GetPendingCount() const { return m_pendingDecoders.size(); }

private:
    // False (with the error set, or not when the index has yet to come) when
    // the id names neither.
    static bool ResolveId(Xr4* pArchive, int32_t id, int32_t& group, int32_t& file, ErrorInfo& error);
    static bool IsBudgetSpent(const vmk::Array<int32_t>& budget);

    Xr4* m_pSynthesisedArchive;
    Xr4* m_pSampledArchive;
    vmk::unordered_map<int64_t, vmk::shared_ptr<SampleDecoder>> m_pendingDecoders;
    vmk::unordered_map<int64_t, vmk::shared_ptr<SoundSample>> m_sampleCache;
};

} // namespace zun::tidemark::sound
