#include "libs/tidemark/quorl3/sound/SampleBank.h"

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/xr4/DataStatus.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <utility>

namespace zun::tidemark::sound {

namespace {

std::mutex g_loadersMutex;
SampleBank::Loaders g_loaders;

SampleBank::Loaders CurrentLoaders()
{
    std::lock_guard<std::mutex> lock(g_loadersMutex);
    return g_loaders;
}

int32_t MillisecondsToSamples(int32_t milliseconds)
{
    const int64_t samples = int64_t(milliseconds) * SampleBank::SYNTHESISED_RATE / 1000;
    return int32_t(std::clamp<int64_t>(samples, INT_MIN, INT_MAX));
}

} // namespace

void SampleBank::SetLoaders(Loaders loaders)
{
    std::lock_guard<std::mutex> lock(g_loadersMutex);
    g_loaders = std::move(loaders);
}

int64_t SampleBank::SampleKey(int32_t group, int32_t file)
{
    // Unsigned: the group shifted left 16 overflows an int from 32768 on.
    const auto g = uint32_t(group);
    const uint32_t folded = ((g & 0xfff) << 4) | uint32_t(group >> 12);
    const uint32_t key = (folded ^ uint32_t(file)) | (g << 16);
    return int64_t(int32_t(key));
}

SampleBank::SampleBank(Xr4* pSynthesisedArchive, Xr4* pSampledArchive)
    : m_pSynthesisedArchive(pSynthesisedArchive)
    , m_pSampledArchive(pSampledArchive)
{
}

bool SampleBank::IsBudgetSpent(const vmk::Array<int32_t>& budget)
{
    return !budget.empty() && budget[0] <= 0;
}

bool SampleBank::ResolveId(Xr4* pArchive, int32_t id, int32_t& group, int32_t& file, ErrorInfo& error)
{
    if (pArchive != nullptr && pArchive->GetIndexStatus() == DataStatus::NOTLOADED) {
        // Not here yet is not an error: the caller asks again later.
        return false;
    }
    const uint64_t groupCount = pArchive != nullptr ? pArchive->GetGroupTableSize() : 0;
    if (groupCount == 1) {
        group = 0;
        file = id;
        return true;
    }
    if (id >= 0 && uint64_t(id) < groupCount) {
        const Xr4GroupEntry* pGroup = pArchive->FindGroup(id);
        if (pGroup != nullptr && pGroup->m_files.size() == 1) {
            group = id;
            file = 0;
            return true;
        }
    }
    error.SetError("Unable to determine if id is groupid or fileid");
    return false;
}

vmk::shared_ptr<SoundSample> SampleBank::GetSynthesisedSample(int32_t id, vmk::Array<int32_t>& budget,
                                                              ErrorInfo& error)
{
    int32_t group = 0;
    int32_t file = 0;
    if (!ResolveId(m_pSynthesisedArchive, id, group, file, error)) {
        return nullptr;
    }
    return GetSynthesisedSampleAt(group, file, budget);
}

vmk::shared_ptr<SoundSample> SampleBank::GetDecodedSample(int32_t id, vmk::Array<int32_t>& budget, ErrorInfo& error)
{
    int32_t group = 0;
    int32_t file = 0;
    if (!ResolveId(m_pSampledArchive, id, group, file, error)) {
        return nullptr;
    }
    return GetDecodedSampleAt(group, file, budget);
}

vmk::shared_ptr<SoundSample> SampleBank::GetSynthesisedSampleAt(int32_t group, int32_t file,
                                                                vmk::Array<int32_t>& budget)
{
    const int64_t key = SampleKey(group, file);
    if (const auto found = m_sampleCache.find(key); found != m_sampleCache.end()) {
        return found->second;
    }
    if (IsBudgetSpent(budget)) {
        return nullptr;
    }
    const Loaders loaders = CurrentLoaders();
    RenderedEffect effect;
    if (m_pSynthesisedArchive == nullptr || !loaders.m_renderSynthesised ||
        !loaders.m_renderSynthesised(*m_pSynthesisedArchive, group, file, effect)) {
        return nullptr;
    }
    const int32_t loopStart = MillisecondsToSamples(effect.m_loopStartMs);
    const int32_t loopEnd = MillisecondsToSamples(effect.m_loopEndMs);
    auto sample =
        vmk::make_shared<SoundSample>(SYNTHESISED_RATE, std::move(effect.m_samples), loopStart, loopEnd, false);
    m_sampleCache.emplace(key, sample);
    if (!budget.empty()) {
        budget[0] = int32_t(std::max<int64_t>(int64_t(budget[0]) - sample->GetLength(), INT_MIN));
    }
    return sample;
}

vmk::shared_ptr<SoundSample> SampleBank::GetDecodedSampleAt(int32_t group, int32_t file, vmk::Array<int32_t>& budget)
{
    const int64_t key = SampleKey(group, file) ^ ENCODED_KEY_BIT;
    if (const auto found = m_sampleCache.find(key); found != m_sampleCache.end()) {
        return found->second;
    }
    if (IsBudgetSpent(budget)) {
        return nullptr;
    }
    vmk::shared_ptr<SampleDecoder> decoder;
    if (const auto pending = m_pendingDecoders.find(key); pending != m_pendingDecoders.end()) {
        decoder = pending->second;
    } else {
        const Loaders loaders = CurrentLoaders();
        if (m_pSampledArchive == nullptr || !loaders.m_loadEncoded) {
            return nullptr;
        }
        decoder = loaders.m_loadEncoded(*m_pSampledArchive, group, file);
        if (decoder == nullptr) {
            return nullptr;
        }
        m_pendingDecoders.emplace(key, decoder);
    }
    vmk::shared_ptr<SoundSample> sample = decoder->ToSoundSample(budget);
    if (sample == nullptr) {
        return nullptr;
    }
    m_pendingDecoders.erase(key);
    m_sampleCache.emplace(key, sample);
    return sample;
}

} // namespace zun::tidemark::sound
