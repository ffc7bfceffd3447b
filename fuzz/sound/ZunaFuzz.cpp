// "ZUNA" sound files from the input, loaded as a streamed sound (every chunk
// file the table names answers with the input again) and as a decoded one
// (on a renderer without decoding threads, so the header is checked and the
// decode refused), until the resource is ready or failed.

#include "libs/game/kestrel5/audio/resources/VorbisXr4Resource.h"

#include "libs/hal/audio/AudioLog.h"
#include "libs/hal/audio/AudioRenderer.h"
#include "libs/xr4/DataStatus.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4ResourceProvider.h"

#include <cstdint>
#include <cstdlib>

namespace {

class InputProvider final : public zun::Xr4ResourceProvider {
public:
    InputProvider() : Xr4ResourceProvider(Config{}) {}
    const zun::DataStatus* GetFile(vmk::shared_ptr<zun::CheckedPacket>& bytes, const zun::Xr4Archive&, int32_t,
                                   int32_t, const zun::Priority*, bool, bool, bool) override
    {
        bytes = vmk::make_shared<zun::CheckedPacket>(m_pData, m_size);
        return zun::DataStatus::READY;
    }
    const uint8_t* m_pData = nullptr;
    size_t m_size = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    static InputProvider* s_pProvider = [] {
        zun::g_audioWarnings.SetSink([](const char*) {});
        return new InputProvider();
    }();
    static vmk::shared_ptr<zun::AudioRenderer> s_holder = vmk::make_shared<zun::AudioRenderer>();
    static zun::Xr4Archive s_archive;
    s_pProvider->m_pData = pData;
    s_pProvider->m_size = size;
    for (bool streamed : {true, false}) {
        zun::VorbisXr4Resource resource(streamed, &s_holder, &s_archive);
        resource.Init(s_pProvider, 1);
        // One chunk an update: the table holds at most size / 8 of them.
        for (size_t update = 0; update < size / 8 + 2 && !resource.IsFailed(); ++update) {
            resource.Update();
            if (resource.GetState() == zun::VorbisXr4Resource::READY) {
                break;
            }
        }
        if (!resource.IsFailed() && resource.GetState() != zun::VorbisXr4Resource::READY &&
            (streamed || resource.GetState() != zun::VorbisXr4Resource::LOADING)) {
            std::abort();
        }
        if (s_holder->GetNumberDecodersInUse() != 0) {
            std::abort();
        }
    }
    return 0;
}
