#pragma once
// The Ogg Vorbis fixtures under tests/fixtures/sound/ and stb_vorbis's own
// whole-file decode of a stream, the reference that the stream decoders'
// tests compare with.

#include "tests/support/content/ContentBytes.h"

#include <string>
#include <vector>

namespace zun::testcontent {

// The bytes of tests/fixtures/sound/<name>.ogg; empty when it cannot be read.
Bytes ReadOggFixture(const std::string& name);

// stb_vorbis's decode of the whole stream through its memory (pulling)
// interface, one channel of float samples; false when the stream does not
// open.
bool DecodeWholeOgg(const Bytes& ogg, std::vector<float>& samples);

} // namespace zun::testcontent
