#pragma once
// One GL vertex-array object. Render thread only.

#include "libs/hal/render/ContextResetId.h"

#include <cstdint>

namespace zun {
class ImmediateRenderContext;
}

namespace zun::render {

class VertexArrayObject {
public:
    VertexArrayObject() = default;
    ~VertexArrayObject() { Destroy(); }

    VertexArrayObject(const VertexArrayObject&) = delete;
    VertexArrayObject& operator=(const VertexArrayObject&) = delete;

    // Generates the GL object and binds it on the context.
    void Create(ImmediateRenderContext& immediateContext);
    // Makes it the context's bound vertex-array object.
    void Bind(ImmediateRenderContext& immediateContext);
    // Deletes the GL object; the context's default object is bound first
    // when this one is bound.
    void Destroy();

    bool IsValid() const { return m_name != 0; }
    uint32_t GetNativeVAO() const { return m_name; }
    float GetLastUsedTime() const { return m_lastUsedTime; }
    const ContextResetId& GetContextResetId() const { return m_contextResetId; }

private:
    ContextResetId m_contextResetId;
    uint32_t m_name = 0;
    float m_lastUsedTime = 0.0f;
};

} // namespace zun::render
