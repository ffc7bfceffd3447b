#pragma once
// The cache of vertex-array objects: one GL vertex-array object per distinct
// set of vertex buffers, index buffer and vertex layout, recorded once and
// bound again by later draws.
//
// Keys hold the buffers' addresses and GL names and the declaration's hash
// and layout words: two declarations whose hashes collide but whose layouts
// differ get different objects. A buffer's destruction invalidates the
// objects that use it (they stay listed, without a GL object, for the
// states that hold them). At every frame end the objects that only the
// cache holds and that were not bound for 30 seconds go. All GL work runs
// on the render thread.

#include "libs/hal/render/DeviceCallback.h"
#include "libs/hal/render/DeviceOnEndFrame.h"
#include "libs/hal/render/VertexArrayObject.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/Singleton.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>
#include <mutex>

namespace zun {

class ImmediateRenderContext;
class IndexBuffer;
class InputAssemblerState;
class VertexBuffer;

struct VAOKey {
    static constexpr uint32_t MAX_STREAMS = 8;

    // The key of a state's buffers, names and declaration.
    static VAOKey FromState(const InputAssemblerState& state);
    bool operator<(const VAOKey& other) const;
    bool operator==(const VAOKey& other) const;

    const IndexBuffer* m_pIndexBuffer = nullptr;
    std::array<const VertexBuffer*, MAX_STREAMS> m_pVertexBuffers{};
    uint32_t m_indexBufferName = 0;
    std::array<uint32_t, MAX_STREAMS> m_vertexBufferNames{};
    uint32_t m_declHash = 0;
    // Compared only when the hashes match.
    vmk::small_vector<uint32_t, 24> m_layoutWords;
};

class VAOManager : public vmk::Singleton<VAOManager>, public DeviceCallback, public DeviceOnEndFrame {
public:
    // Seconds an object only the cache holds survives its last bind.
    static constexpr float IDLE_SECONDS = 30.0f;

    explicit VAOManager(uint32_t reserve);
    // Every listed object must be invalid by now (DestroyAllVAOs).
    ~VAOManager() override;

    // Render thread, for a state the cache has no object for: a new
    // object, created and bound.
    vmk::shared_ptr<render::VertexArrayObject> CreateVAO(const InputAssemblerState& state,
                                                         ImmediateRenderContext& immediateContext);
    // The cached object for the state's key, or null.
    vmk::shared_ptr<render::VertexArrayObject> Get(const InputAssemblerState& state);

    // Invalidate the objects whose key holds the buffer (by address or GL
    // name). The buffer must still be created.
    void OnIndexBufferDestroyed(const IndexBuffer& indexBuffer);
    void OnVertexBufferDestroyed(const VertexBuffer& vertexBuffer);
    // Deletes every GL object and forgets the entries no state holds.
    void DestroyAllVAOs();

    // Forgets idle objects only the cache holds.
    void OnEndFrame() override;
    void OnDeviceLost() override;
    void OnDeviceReset(bool afterReset) override;

    uint32_t GetCount() const;

private:
    using Entry = std::pair<VAOKey, vmk::shared_ptr<render::VertexArrayObject>>;

    template <class Match>
    void InvalidateMatching(const Match& match);
    void Purge();

    mutable std::mutex m_mutex;
    // Sorted by key.
    vmk::vector<Entry> m_list;
};

} // namespace zun
