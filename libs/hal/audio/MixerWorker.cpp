#include "libs/hal/audio/MixerWorker.h"

#include "libs/hal/audio/AudioLocks.h"
#include "libs/hal/audio/AudioMixer.h"
#include "libs/hal/audio/AudioRenderer.h"

namespace zun {

MixerWorker::MixerWorker() : TaskRunner(PRIORITY_REALTIME)
{
    SetUpdateInterval(UPDATE_INTERVAL_MS);
}

MixerWorker::~MixerWorker() = default;

void MixerWorker::OnUpdate(uint64_t, float dt)
{
    const vmk::shared_ptr<AudioRenderer>* pHolder = m_pHolder.load();
    if (pHolder == nullptr) {
        return;
    }
    Step(*pHolder, dt);
}

void MixerWorker::Step(const vmk::shared_ptr<AudioRenderer>& holder, float dt)
{
    std::lock_guard<std::mutex> lock(GetGlobalAudioMutex());
    AudioRenderer* pRenderer = holder.get();
    if (pRenderer == nullptr) {
        return;
    }
    AudioMixer* pMixer = pRenderer->GetMixer();
    if (pMixer == nullptr || pRenderer->GetState() != AudioRenderer::RUNNING) {
        return;
    }
    pMixer->Update(dt);
    pMixer->RefreshBussVolumes();
    pRenderer->Update(dt);
}

} // namespace zun
