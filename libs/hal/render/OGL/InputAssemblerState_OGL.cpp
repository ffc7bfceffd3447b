#include "libs/hal/render/InputAssemblerState.h"

#include "libs/hal/render/IndexBuffer.h"
#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/OGL/VAOManager_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderLog.h"
#include "libs/hal/render/VertexBuffer.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/vmk/Assert.h"

namespace zun {

InputAssemblerState& InputAssemblerState::operator=(const InputAssemblerState& other)
{
    if (this != &other) {
        DropVAO();
        m_pVertexDecl = other.m_pVertexDecl;
        m_pVertexBuffers = other.m_pVertexBuffers;
        m_pIndexBuffer = other.m_pIndexBuffer;
        m_flags = other.m_flags;
        m_VAO = other.m_VAO;
        m_indexBufferName = other.m_indexBufferName;
        m_vertexBufferNames = other.m_vertexBufferNames;
        m_streamEnd = other.m_streamEnd;
    }
    return *this;
}

InputAssemblerState::~InputAssemblerState()
{
    Clear();
}

void InputAssemblerState::DropVAO()
{
    if (m_VAO) {
        // The cache holds every object a state holds.
        ZUN_ASSERT(!m_VAO.unique());
        m_VAO.reset();
    }
}

void InputAssemblerState::Clear()
{
    m_pVertexDecl = nullptr;
    m_pVertexBuffers.fill(nullptr);
    m_pIndexBuffer = nullptr;
    m_flags = 0;
    DropVAO();
    UpdateStreamEnd();
}

void InputAssemblerState::UpdateStreamEnd()
{
    m_streamEnd = 0;
    for (uint32_t stream = 0; stream < MAX_STREAMS; ++stream) {
        if (m_pVertexBuffers[stream] != nullptr || m_vertexBufferNames[stream] != 0) {
            m_streamEnd = stream + 1;
        }
    }
}

bool InputAssemblerState::ShouldUseVAO() const
{
    return RenderDevice::Instance().GetDeviceCaps().m_GLUseVertexArrayObjects && (m_flags & Flags::DYNAMIC) == 0;
}

bool InputAssemblerState::IsValidCachedState() const
{
    return m_vertexBufferNames[0] != 0 && (!ShouldUseVAO() || GetVAOName() != 0);
}

void InputAssemblerState::SetVertexBuffer(const VertexDeclaration* pVertexDecl, VertexBuffer* pVertexBuffer)
{
    SetVertexBuffers(pVertexDecl, 1, &pVertexBuffer);
}

void InputAssemblerState::SetVertexBuffers(const VertexDeclaration* pVertexDecl, uint32_t numBuffers,
                                           VertexBuffer* const* ppVertexBuffers)
{
    ZUN_ASSERT(numBuffers <= MAX_STREAMS);
    const bool declChanged = (m_pVertexDecl == nullptr) != (pVertexDecl == nullptr) ||
                             (m_pVertexDecl != nullptr && !(*m_pVertexDecl == *pVertexDecl));
    if (declChanged) {
        DropVAO();
    }
    m_pVertexDecl = pVertexDecl;
    for (uint32_t iVB = 0; iVB < numBuffers; ++iVB) {
        if (ppVertexBuffers[iVB] != nullptr) {
            ZUN_ASSERT((m_flags & Flags::DYNAMIC) || ppVertexBuffers[iVB]->IsMarkAsDeadEnabled());
        }
        m_pVertexBuffers[iVB] = ppVertexBuffers[iVB];
    }
    RefreshVertexBufferNames();
    UpdateStreamEnd();
}

void InputAssemblerState::SetIndexBuffer(IndexBuffer* pIndexBuffer)
{
    if (pIndexBuffer != nullptr) {
        ZUN_ASSERT(pIndexBuffer->GetNativeBuffer());
        ZUN_ASSERT((m_flags & Flags::DYNAMIC) || pIndexBuffer->IsMarkAsDeadEnabled());
    }
    m_pIndexBuffer = pIndexBuffer;
    RefreshIndexBufferName();
}

void InputAssemblerState::RefreshVertexBufferNames()
{
    bool changed = false;
    for (uint32_t stream = 0; stream < MAX_STREAMS; ++stream) {
        const uint32_t name = m_pVertexBuffers[stream] != nullptr ? m_pVertexBuffers[stream]->GetNativeBuffer() : 0;
        changed |= name != m_vertexBufferNames[stream];
        m_vertexBufferNames[stream] = name;
    }
    if (changed) {
        DropVAO();
    }
    if ((m_flags & Flags::DYNAMIC) != 0) {
        DropVAO();
    }
}

void InputAssemblerState::RefreshIndexBufferName()
{
    const uint32_t name = m_pIndexBuffer != nullptr ? m_pIndexBuffer->GetNativeBuffer() : 0;
    if (name != m_indexBufferName) {
        m_indexBufferName = name;
        DropVAO();
    }
    if ((m_flags & Flags::DYNAMIC) != 0) {
        DropVAO();
    }
}

bool InputAssemblerState::IsWholeVertices(uint32_t size, uint32_t stride)
{
    const bool whole = stride != 0 ? size % stride == 0 : size == 0;
    if (!whole) {
        g_renderWarnings.Warn(
            "The vertex buffer and the vertex declaration don't match! Vertex buffer size: %d, Vertex Stride: %d",
            static_cast<int>(size), static_cast<int>(stride));
    }
    return whole;
}

bool InputAssemblerState::IsValid() const
{
    if (m_pVertexDecl == nullptr) {
        return false;
    }
    const std::array<uint32_t, VertexDeclaration::MAX_STREAMS>& strides = m_pVertexDecl->GetVertexStrides();
    for (uint32_t stream = 0; stream < MAX_STREAMS; ++stream) {
        const VertexBuffer* pBuffer = m_pVertexBuffers[stream];
        const uint32_t stride = strides[stream];
        if (pBuffer == nullptr) {
            if (stride != 0) {
                return false;
            }
            continue;
        }
        if (pBuffer->GetNativeBuffer() == 0) {
            return false;
        }
        if (!IsWholeVertices(pBuffer->GetSizeInBytes(), stride)) {
            return false;
        }
    }
    return m_pIndexBuffer == nullptr || m_pIndexBuffer->GetNativeBuffer() != 0;
}

[[gnu::hot]] bool InputAssemblerState::Prepare()
{
    // RefreshVertexBufferNames and IsValid in one pass over the streams in
    // use, as every draw runs it (230 -> 200 instructions a draw for all
    // eight streams). A stream at or beyond both ends has no buffer, no
    // cached name and no stride: nothing changes there and it is valid.
    bool valid = m_pVertexDecl != nullptr;
    const uint32_t* pStrides = valid ? m_pVertexDecl->GetVertexStrides().data() : nullptr;
    uint32_t end = m_streamEnd;
    if (valid && m_pVertexDecl->GetStreamEnd() > end) {
        end = m_pVertexDecl->GetStreamEnd();
    }
    bool changed = false;
    uint32_t streamEnd = 0;
    for (uint32_t stream = 0; stream < end; ++stream) {
        const VertexBuffer* pBuffer = m_pVertexBuffers[stream];
        const uint32_t name = pBuffer != nullptr ? pBuffer->GetNativeBuffer() : 0;
        changed |= name != m_vertexBufferNames[stream];
        m_vertexBufferNames[stream] = name;
        if (pBuffer != nullptr) {
            streamEnd = stream + 1;
        }
        // IsValid's rules, stopping at the first stream that breaks one.
        if (!valid) {
            continue;
        }
        const uint32_t stride = pStrides[stream];
        if (pBuffer == nullptr) {
            valid = stride == 0;
        } else if (name == 0) {
            valid = false;
        } else {
            valid = IsWholeVertices(pBuffer->GetSizeInBytes(), stride);
        }
    }
    m_streamEnd = streamEnd;
    if (changed || (m_flags & Flags::DYNAMIC) != 0) {
        DropVAO();
    }
    RefreshIndexBufferName();
    if (ShouldUseVAO() && GetVAOName() == 0) {
        if (VAOManager* pManager = VAOManager::InstancePtr()) {
            m_VAO = pManager->Get(*this);
        }
    }
    return valid && (m_pIndexBuffer == nullptr || m_pIndexBuffer->GetNativeBuffer() != 0);
}

void InputAssemblerState::BindVAO(ImmediateRenderContext& immediateContext)
{
    ZUN_ASSERT(RenderDevice::Instance().IsRenderThread());
    ZUN_ASSERT(ShouldUseVAO());
    if (GetVAOName() == 0) {
        Prepare();
        if (GetVAOName() == 0) {
            BuildVAO(immediateContext);
            return;
        }
    }
    m_VAO->Bind(immediateContext);
}

void InputAssemblerState::BuildVAO(ImmediateRenderContext& immediateContext)
{
    VAOManager& manager = VAOManager::Instance();
    if (m_VAO) {
        ZUN_ASSERT(!m_VAO->IsValid());
        ZUN_ASSERT(m_VAO == VAOManager::Instance().Get(*this));
        m_VAO->Create(immediateContext);
    } else {
        m_VAO = manager.CreateVAO(*this, immediateContext);
    }
    m_VAO->Bind(immediateContext);
    ZUN_GL(glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBufferName));
    CheckGLCall("glBindBuffer GL_ELEMENT_ARRAY_BUFFER");
    if (m_pVertexDecl == nullptr || m_pVertexDecl->GetVertexStride(0) == 0) {
        ZUN_GL(glBindBuffer(GL_ARRAY_BUFFER, 0));
        CheckGLCall("glBindBuffer GL_ARRAY_BUFFER");
        return;
    }
    immediateContext.SetupVertexAttributes(*m_pVertexDecl, m_vertexBufferNames, true);
}

} // namespace zun
