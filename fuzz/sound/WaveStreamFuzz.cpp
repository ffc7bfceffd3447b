// Sample streams over samples, loops and controls from the input: loop
// points inside and outside the sample, any step, volumes and pans far past
// their bounds, ramps, stops, positions, pending volumes and skips. Every
// block and the stream's state are compared with the slow per-frame model
// until the first Skip (whose ramp ending differs from Fill's by design);
// after it the run goes on for the sanitizers alone.

#include "libs/tidemark/quorl3/sound/SoundGlobals.h"
#include "libs/tidemark/quorl3/sound/SoundMixer.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/WaveStream.h"
#include "libs/tidemark/quorl3/sound/tests/WaveStreamModel.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

using zun::tidemark::sound::SoundMixer;
using zun::tidemark::sound::SoundSample;
using zun::tidemark::sound::WaveStream;
using zun::tidemark::sound::test::WaveStreamModel;

void Check(bool condition, const char* what)
{
    if (!condition) {
        fprintf(stderr, "stream and model differ: %s\n", what);
        __builtin_trap();
    }
}

int32_t Volume(FuzzedDataProvider& input)
{
    return input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(-20000, 20000) : input.ConsumeIntegral<int32_t>();
}

int32_t ClampVolume(int64_t volume)
{
    return int32_t(std::clamp<int64_t>(volume, -WaveStream::MAX_VOLUME, WaveStream::MAX_VOLUME));
}

int32_t ClampPan(int32_t pan)
{
    return pan < 0 ? -1 : std::min(pan, 16384);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    FuzzedDataProvider input(pData, size);
    const bool stereo = input.ConsumeBool();
    zun::tidemark::sound::g_outputRate.store(22050);
    zun::tidemark::sound::g_outputStereo.store(stereo);

    const auto length = input.ConsumeIntegralInRange<int32_t>(1, 700);
    std::vector<int8_t> samples = input.ConsumeBytes<int8_t>(size_t(length));
    samples.resize(size_t(length), 0);
    const auto loopStart = input.ConsumeIntegralInRange<int32_t>(-100, 800);
    const auto loopEnd = input.ConsumeIntegralInRange<int32_t>(-100, 800);
    const bool bidirectional = input.ConsumeBool();
    const auto loopCount = input.ConsumeIntegralInRange<int32_t>(-1, 5);
    const int32_t pitch = input.ConsumeBool() ? input.ConsumeIntegralInRange<int32_t>(-600, 600)
                                              : input.ConsumeIntegralInRange<int32_t>(-(1 << 19), 1 << 19);
    const int32_t volume = Volume(input);
    const auto pan = input.ConsumeIntegralInRange<int32_t>(-20000, 40000);

    vmk::Array<int8_t> array(samples.size());
    std::copy(samples.begin(), samples.end(), array.begin());
    const auto sample = vmk::make_shared<SoundSample>(22050, std::move(array), loopStart, loopEnd, bidirectional);
    const vmk::shared_ptr<WaveStream> stream = WaveStream::CreateWithPan(sample, pitch, volume, pan);
    Check(stream != nullptr, "no stream");
    stream->SetLoopCount(loopCount);
    WaveStreamModel model(samples, loopStart, loopEnd, bidirectional,
                          std::clamp(pitch, -WaveStream::MAX_PITCH, WaveStream::MAX_PITCH), ClampVolume(volume), pan);
    model.SetLoopCount(loopCount);
    SoundMixer mixer;
    mixer.AddStreamNow(stream);

    const int32_t channels = stereo ? 2 : 1;
    bool compared = true;
    int32_t pendingVolume = -1;
    int32_t currentPan = ClampPan(pan);
    for (int32_t op = 0; op < 64 && input.remaining_bytes() > 0; ++op) {
        switch (input.ConsumeIntegralInRange<int32_t>(0, 7)) {
        case 0:
        case 1: {
            const auto offset = input.ConsumeIntegralInRange<int32_t>(0, 255);
            const auto count = input.ConsumeIntegralInRange<int32_t>(0, 256 - offset);
            vmk::Array<int32_t> block(size_t(256 * channels));
            std::vector<int32_t> expected(size_t(256 * channels), 0);
            mixer.Fill(block, offset, count);
            if (!compared) {
                break;
            }
            if (pendingVolume != -1) {
                model.Ramp(0, ClampVolume(int64_t(pendingVolume) << 6), currentPan);
                pendingVolume = -1;
            }
            model.Fill(expected, offset, count, stereo);
            for (int32_t k = 0; k < 256 * channels; ++k) {
                Check(block[k] == expected[size_t(k)], "block");
            }
            Check(stream->IsLinked() == model.IsLinked(), "link");
            if (model.IsLinked()) {
                Check(stream->GetPosition() == model.GetPosition(), "position");
                Check(stream->GetRawPitch() == model.GetPitch(), "pitch");
                Check(stream->GetLoopCount() == model.GetLoopCount(), "loop count");
                Check(stream->GetCurrentVolume() == model.GetCurrentVolume(), "volume");
                Check(stream->GetLeftGain() == model.GetLeft() && stream->GetRightGain() == model.GetRight(), "gains");
                Check(stream->GetRampFrames() == model.GetRamp(), "ramp");
            }
            break;
        }
        case 2: {
            const auto frames = input.ConsumeIntegralInRange<int32_t>(-10, 3000);
            const int32_t target = Volume(input);
            const auto targetPan = input.ConsumeIntegralInRange<int32_t>(-20000, 40000);
            stream->SetVolumeAndPanRamp(frames, target, targetPan);
            model.Ramp(frames, ClampVolume(target), ClampPan(targetPan));
            currentPan = ClampPan(stream->GetPan());
            break;
        }
        case 3: {
            const auto frames = input.ConsumeIntegralInRange<int32_t>(-10, 3000);
            stream->Stop(frames);
            model.Stop(frames);
            break;
        }
        case 4: {
            const auto position = input.ConsumeIntegralInRange<int32_t>(-1000, length * 256 + 1000);
            stream->SetPosition(position);
            model.SetPosition(position);
            break;
        }
        case 5:
            if (input.ConsumeBool()) {
                stream->SetPitch(input.ConsumeIntegral<int32_t>());
            } else {
                stream->SetReverse(input.ConsumeBool());
            }
            model.SetRawPitch(stream->GetRawPitch());
            break;
        case 6:
            pendingVolume = input.ConsumeIntegralInRange<int32_t>(0, 1000);
            stream->SetPendingVolume(pendingVolume);
            break;
        case 7:
            stream->Skip(input.ConsumeIntegralInRange<int32_t>(0, 1 << 24));
            compared = false;
            break;
        }
        const int32_t end = std::min(sample->GetLength(), WaveStream::MAX_SAMPLE_LENGTH) * 256;
        Check(stream->GetPosition() >= -1 && stream->GetPosition() <= end, "position range");
    }
    return 0;
}
