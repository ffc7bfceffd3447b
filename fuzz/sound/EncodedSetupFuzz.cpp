// Encoded-sample setups from the input: the first two bytes give the setup's
// length, the setup follows, and the rest is split into packets (each led by
// a length byte) that a sample of that setup then decodes.

#include "libs/tidemark/quorl3/sound/EncodedSample.h"
#include "libs/tidemark/quorl3/sound/SampleSetup.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"

#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zun::tidemark::sound;
    if (size < 2) {
        return 0;
    }
    const size_t setupSize = std::min<size_t>(size - 2, (size_t(data[0]) << 8) | data[1]);
    SampleSetup setup;
    if (!setup.Decode(data + 2, setupSize)) {
        return 0;
    }
    // A sample file: 22050 Hz, 4096 samples, no loop, the packets.
    std::vector<uint8_t> file = {0, 0, 0x56, 0x22, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    uint32_t packets = 0;
    size_t pos = 2 + setupSize;
    while (pos < size) {
        const size_t length = std::min<size_t>(data[pos], size - pos - 1);
        file.push_back(uint8_t(length));
        file.insert(file.end(), data + pos + 1, data + pos + 1 + length);
        pos += 1 + length;
        ++packets;
    }
    file[19] = uint8_t(packets);
    file[18] = uint8_t(packets >> 8);
    zun::CheckedPacket packet(file.data(), file.size());
    EncodedSample sample(packet, setup);
    if (sample.IsValid()) {
        vmk::Array<int32_t> budget;
        sample.ToSoundSample(budget);
    }
    return 0;
}
