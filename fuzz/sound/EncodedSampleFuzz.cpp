// Encoded sample files from the input, decoded with the setup of the test
// fixtures (tests/fixtures/sound) under a small budget a call, checking that
// the result has the stored length.

#include "libs/tidemark/quorl3/sound/EncodedSample.h"
#include "libs/tidemark/quorl3/sound/SampleSetup.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

zun::tidemark::sound::SampleSetup* MakeSetup()
{
    std::ifstream in(ZUN_FUZZ_SETUP_FILE, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto* pSetup = new zun::tidemark::sound::SampleSetup();
    if (!pSetup->Decode(bytes.data(), bytes.size())) {
        std::fprintf(stderr, "no setup at %s\n", ZUN_FUZZ_SETUP_FILE);
        std::abort();
    }
    return pSetup;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zun::tidemark::sound;
    static SampleSetup* s_pSetup = MakeSetup();
    zun::CheckedPacket packet(data, size);
    EncodedSample sample(packet, *s_pSetup);
    if (!sample.IsValid() || sample.m_sampleCount > (1 << 20)) {
        return 0;
    }
    vmk::Array<int32_t> budget(1);
    vmk::shared_ptr<SoundSample> out;
    while (out == nullptr) {
        budget[0] = 4096;
        out = sample.ToSoundSample(budget);
    }
    if (out->GetLength() != sample.m_sampleCount) {
        std::abort();
    }
    return 0;
}
