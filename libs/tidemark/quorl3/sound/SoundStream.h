#pragma once
// The stream interface of the legacy sound library. Every producer of
// samples (a playing sample, the music synthesiser, its voices) and every
// mixing node is a SoundStream; the PCM player pulls blocks of frames from
// the root of their tree on the sound worker.
//
// Blocks are arrays of 32-bit ints: two per frame (left, right) when the
// library's output is stereo, one otherwise. Streams add into a block and
// never overwrite it; the player clears it first. A full-scale sample at the
// largest volume gives about +-2^23; the backend clamps the sum, streams do
// not. Frame offsets and counts are in frames.
//
// Everything here runs on the sound worker (or while no worker step runs).

#include "libs/tidemark/quorl3/sound/SoundStreamNode.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>

namespace zun::tidemark::sound {

class SoundSample;

class SoundStream : public SoundStreamNode {
public:
    SoundStream() = default;
    ~SoundStream() override;

    // The first child, starting the stream's own child cursor; null for
    // leaf streams.
    virtual vmk::shared_ptr<SoundStream> FirstSubStream();
    // The child after the previous call's; null at the end.
    virtual vmk::shared_ptr<SoundStream> NextSubStream();
    // The stream's cost for the culling: 1 for a sample stream while it makes
    // sound, 0 for mixers.
    virtual int32_t IsActive() = 0;
    // Adds `count` frames into `block` from frame `offset`.
    virtual void Fill(vmk::Array<int32_t>& block, int32_t offset, int32_t count) = 0;
    // Advances `count` frames as if filled, writing nothing.
    virtual void Skip(int32_t count) = 0;

    // The next stream of the same culling bucket; null outside a pass.
    vmk::shared_ptr<SoundStream> m_after;
    // Culling level (0 to 255) given when the stream was put in a bucket.
    int32_t m_level = 0;
    // Set: the parent fills the stream; clear: it only skips it.
    bool m_active = true;
    // The sample a sample stream plays; null for mixers and synthesisers.
    vmk::shared_ptr<SoundSample> m_sound;
};

} // namespace zun::tidemark::sound
