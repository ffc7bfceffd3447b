#include "libs/tidemark/quorl3/sound/SoundStream.h"

#include "libs/tidemark/quorl3/sound/SoundSample.h"

namespace zun::tidemark::sound {

SoundStream::~SoundStream() = default;

vmk::shared_ptr<SoundStream> SoundStream::FirstSubStream()
{
    return nullptr;
}

vmk::shared_ptr<SoundStream> SoundStream::NextSubStream()
{
    return nullptr;
}

} // namespace zun::tidemark::sound
