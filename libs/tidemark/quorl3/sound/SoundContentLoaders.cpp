#include "libs/tidemark/quorl3/sound/SoundContentLoaders.h"

#include "libs/tidemark/quorl3/sound/EncodedSample.h"
#include "libs/tidemark/quorl3/sound/SampleBank.h"
#include "libs/tidemark/quorl3/sound/ZunFx.h"

namespace zun::tidemark::sound {

void InstallSoundContentLoaders()
{
    SampleBank::Loaders loaders;
    loaders.m_renderSynthesised = [](Xr4& archive, int32_t group, int32_t file, SampleBank::RenderedEffect& effect) {
        std::unique_ptr<ZunFx> fx = ZunFx::Load(archive, group, file);
        if (fx == nullptr) {
            return false;
        }
        fx->Mix(effect.m_samples);
        effect.m_loopStartMs = fx->m_loopStart;
        effect.m_loopEndMs = fx->m_loopEnd;
        return true;
    };
    loaders.m_loadEncoded = [](Xr4& archive, int32_t group, int32_t file) -> vmk::shared_ptr<SampleDecoder> {
        return EncodedSample::Load(archive, group, file);
    };
    SampleBank::SetLoaders(std::move(loaders));
}

} // namespace zun::tidemark::sound
