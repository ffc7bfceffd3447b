#pragma once
// Where a draw's vertices come from: up to eight vertex buffers, the vertex
// declaration that says which attribute is read from which stream at which
// offset, and an optional index buffer.
//
// A static state records its attribute set-up once in a vertex-array object
// from the VAOManager and binds it for later draws; a dynamic state (and
// every state on a device without vertex-array objects) points the
// attributes at its buffers at every bind. The GL names of the buffers are
// cached, so re-created buffers are noticed without asking GL; any change of
// declaration, buffer or name drops the vertex-array object.
//
// The state is built on the thread that owns the draw data and bound on the
// render thread. Buffer sizes come from content: a buffer that is not a whole
// number of vertices makes the state invalid (Prepare answers false) instead
// of stopping the program.

#include "libs/hal/render/VertexArrayObject.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <array>
#include <cstdint>

namespace zun {

class ImmediateRenderContext;
class IndexBuffer;
class VertexBuffer;
class VertexDeclaration;

class InputAssemblerState {
public:
    static constexpr uint32_t MAX_STREAMS = 8;

    struct Flags {
        // Never uses a vertex-array object.
        static constexpr uint8_t DYNAMIC = 1;
    };

    InputAssemblerState() = default;
    InputAssemblerState(const InputAssemblerState& other) = default;
    // Drops the held vertex-array object first.
    InputAssemblerState& operator=(const InputAssemblerState& other);
    ~InputAssemblerState();

    // Empties the declaration, buffers and flags and drops the vertex-array
    // object; the cached names stay.
    void Clear();
    void SetFlags(uint8_t flags) { m_flags = flags; }
    uint8_t GetFlags() const { return m_flags; }

    void SetVertexBuffer(const VertexDeclaration* pVertexDecl, VertexBuffer* pVertexBuffer);
    // Buffers 0 to count - 1; the streams above keep theirs.
    void SetVertexBuffers(const VertexDeclaration* pVertexDecl, uint32_t numBuffers, VertexBuffer* const* ppVertexBuffers);
    void SetIndexBuffer(IndexBuffer* pIndexBuffer);

    // Refreshes the names and, for a static state, takes the cached
    // vertex-array object; false when the buffers do not fit the
    // declaration (the draw is then skipped).
    bool Prepare();
    // Every stream with a buffer has a GL buffer of whole vertices, every
    // stream without one has no stride, the index buffer has a GL buffer.
    bool IsValid() const;
    bool ShouldUseVAO() const;
    bool IsValidCachedState() const;
    // Render thread: binds the state's vertex-array object, building it
    // when the cache has none.
    void BindVAO(ImmediateRenderContext& immediateContext);

    const VertexDeclaration* GetVertexDeclaration() const { return m_pVertexDecl; }
    VertexBuffer* GetVertexBuffer(uint32_t stream) const { return m_pVertexBuffers[stream]; }
    IndexBuffer* GetIndexBuffer() const { return m_pIndexBuffer; }
    uint32_t GetCachedIndexBufferName() const { return m_indexBufferName; }
    uint32_t GetCachedVertexBufferName(uint32_t stream) const { return m_vertexBufferNames[stream]; }
    const std::array<uint32_t, MAX_STREAMS>& GetCachedVertexBufferNames() const { return m_vertexBufferNames; }
    const vmk::shared_ptr<render::VertexArrayObject>& GetVAO() const { return m_VAO; }
    // The GL name of the held object, 0 without one (inline: every draw
    // compares it with the bound one).
    uint32_t GetVAOName() const { return m_VAO ? m_VAO->GetNativeVAO() : 0; }

private:
    void DropVAO();
    void RefreshVertexBufferNames();
    void RefreshIndexBufferName();
    // Recounts m_streamEnd from the buffers and the cached names.
    void UpdateStreamEnd();
    // Whether `size` bytes are whole vertices of `stride` (none for no
    // stride); warns when they are not.
    static bool IsWholeVertices(uint32_t size, uint32_t stride);
    void BuildVAO(ImmediateRenderContext& immediateContext);

    const VertexDeclaration* m_pVertexDecl = nullptr;
    std::array<VertexBuffer*, MAX_STREAMS> m_pVertexBuffers{};
    IndexBuffer* m_pIndexBuffer = nullptr;
    uint8_t m_flags = 0;
    vmk::shared_ptr<render::VertexArrayObject> m_VAO;
    uint32_t m_indexBufferName = 0;
    std::array<uint32_t, MAX_STREAMS> m_vertexBufferNames{};
    // One past the highest stream with a buffer or a cached name: Prepare
    // walks only the streams below it and below the declaration's stream
    // end, as every stream beyond both has nothing to refresh or check.
    uint32_t m_streamEnd = 0;
};

} // namespace zun
