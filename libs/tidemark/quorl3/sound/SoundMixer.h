#pragma once
// A node of the stream tree that sums any number of child streams.
//
// Children change in two ways: from any thread through AddStream and
// RemoveStream, which push a request on a lock-free stack that the mixer
// applies, in the order pushed, at the start of its next Fill or Skip on the
// worker; and on the worker itself through AddStreamNow and RemoveStreamNow.
// New children come first: fills and the player's culling visit the newest
// child first. A child that ends unlinks itself; the walk over the children
// survives that (each child's successor is read before its call), but a
// child must not unlink its siblings during its own call.

#include "libs/tidemark/quorl3/sound/SharedPtrList.h"
#include "libs/tidemark/quorl3/sound/SoundMixerControl.h"
#include "libs/tidemark/quorl3/sound/SoundStream.h"

#include <atomic>
#include <cstdint>

namespace zun::tidemark::sound {

class SoundMixer : public SoundStream, public SoundMixerControl {
public:
    SoundMixer();
    // Releases the children; requests still pending are dropped.
    ~SoundMixer() override;

    // Any thread. A null stream is ignored with a warning: a sound effect
    // that renders to nothing yields no stream, and callers pass that on.
    void RemoveStream(const vmk::shared_ptr<SoundStream>& stream) override;
    void AddStream(const vmk::shared_ptr<SoundStream>& stream) override;

    // Worker thread. Links the stream first (moving it from any other list).
    void AddStreamNow(const vmk::shared_ptr<SoundStream>& stream);
    // Worker thread. Unlinks the stream if it is linked.
    void RemoveStreamNow(const vmk::shared_ptr<SoundStream>& stream);
    // Worker thread: applies the pending requests.
    void ProcessRequests();

    vmk::shared_ptr<SoundStream> FirstSubStream() override;
    vmk::shared_ptr<SoundStream> NextSubStream() override;
    int32_t IsActive() override { return 0; }
    void Fill(vmk::Array<int32_t>& block, int32_t offset, int32_t count) override;
    void Skip(int32_t count) override;

    bool HasChildren() const { return !m_children.IsEmpty(); }

private:
    enum RequestKind : int32_t {
        REMOVE = 0,
        ADD = 1,
    };
    struct MixerRequest {
        MixerRequest* m_pNext = nullptr;
        int32_t m_kind = REMOVE;
        vmk::shared_ptr<SoundStream> m_stream;
    };

    void Push(int32_t kind, const vmk::shared_ptr<SoundStream>& stream);
    static void FreeRequests(MixerRequest* pRequest);

    SharedPtrList m_children;
    SoundStreamNode* m_pCursor = nullptr;
    std::atomic<MixerRequest*> m_requests{nullptr};
};

} // namespace zun::tidemark::sound
