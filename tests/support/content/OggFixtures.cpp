#include "tests/support/content/OggFixtures.h"

#include <stb/stb_vorbis.h>

#include <fstream>
#include <iterator>

namespace zun::testcontent {

Bytes ReadOggFixture(const std::string& name)
{
    std::ifstream in(std::string(ZUN_FIXTURES_DIR) + "/sound/" + name + ".ogg", std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool DecodeWholeOgg(const Bytes& ogg, std::vector<float>& samples)
{
    samples.clear();
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_memory(ogg.data(), int(ogg.size()), &error, nullptr);
    if (v == nullptr) {
        return false;
    }
    float buffer[4096];
    int got = 0;
    while ((got = stb_vorbis_get_samples_float_interleaved(v, 1, buffer, 4096)) > 0) {
        samples.insert(samples.end(), buffer, buffer + got);
    }
    stb_vorbis_close(v);
    return true;
}

} // namespace zun::testcontent
