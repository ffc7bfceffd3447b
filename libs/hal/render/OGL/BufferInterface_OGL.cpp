#include "libs/hal/render/BufferInterface.h"

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderLog.h"
#include "libs/vmk/Assert.h"

#include <cstring>
#include <utility>

namespace zun {

namespace {

// The access modes of the buffer-mapping extension.
constexpr uint32_t ACCESS_READ_ONLY = 0x88B8;
constexpr uint32_t ACCESS_WRITE_ONLY = 0x88B9;
constexpr uint32_t ACCESS_READ_WRITE = 0x88BA;

// The GL call labels carry the call's name only: the check reads nothing
// else, and formatting the buffer's details per call would cost every
// update a string build.
//
// Before a buffer is bound to GL_ARRAY_BUFFER or GL_ELEMENT_ARRAY_BUFFER on
// the render thread, the default vertex-array object is bound, so that no
// vertex-array object of a draw records the binding.
void GuardDefaultVAO()
{
    RenderDevice* pDevice = RenderDevice::InstancePtr();
    RenderContext* pContext = pDevice != nullptr ? pDevice->GetRenderThreadRenderContext() : nullptr;
    if (pContext == nullptr || !pContext->IsContextThread() ||
        pDevice->GetReadyState() != RenderContextReadyState::STATE_READY) {
        return;
    }
    pContext->GetImmediateContext().BindDefaultVAO();
}

void AssertReadyAndLocked()
{
    RenderDevice& device = RenderDevice::Instance();
    ZUN_ASSERT(RenderDevice::Instance().GetReadyState() == RenderContextReadyState::STATE_READY);
    ZUN_ASSERT(RenderDevice::Instance().GetCurrentThreadRenderContext()->IsLocked());
    (void)device;
}

// The map bits of glMapBufferRange for an access mode: the system library
// has no OES entry points, and a whole-store range is what the extension's
// map gives.
GLbitfield GetMapBits(uint32_t access)
{
    switch (access) {
    case ACCESS_READ_ONLY:
        return GL_MAP_READ_BIT;
    case ACCESS_WRITE_ONLY:
        return GL_MAP_WRITE_BIT;
    default:
        return GL_MAP_READ_BIT | GL_MAP_WRITE_BIT;
    }
}

} // namespace

// GL_READ_ONLY, GL_WRITE_ONLY or GL_READ_WRITE of a lock type; fatal for
// any other.
uint32_t GetGLAccessMode(uint32_t lockType)
{
    switch (lockType) {
    case LOCK_TYPE_READ:
        return ACCESS_READ_ONLY;
    case LOCK_TYPE_WRITE:
    case LOCK_TYPE_WRITE_DISCARD:
    case LOCK_TYPE_WRITE_NO_OVERWRITE:
        return ACCESS_WRITE_ONLY;
    case LOCK_TYPE_READ_WRITE:
        return ACCESS_READ_WRITE;
    default:
        ZUN_FAIL("Unsupported access type");
    }
}

BufferInterface::BufferInterface() : RenderResource(true) {}

BufferInterface::BufferInterface(BufferInterface&& other) noexcept : RenderResource(true)
{
    TakeFrom(other);
}

BufferInterface& BufferInterface::operator=(BufferInterface&& other) noexcept
{
    if (this != &other) {
        ZUN_ASSERT(m_GLBuffer == 0);
        TakeFrom(other);
    }
    return *this;
}

BufferInterface::~BufferInterface()
{
    // The buffer kinds destroy their GL buffer first; a buffer that never
    // had one, or was moved from, has nothing to mark. Such a buffer may die
    // on any thread: build workers make and merge away batches whose buffers
    // were never created.
    if (IsMarkAsDeadEnabled() && !IsMarkedDead()) {
        if (m_GLBuffer == 0) {
            EnableMarkAsDead(false);
        } else {
            MarkAsDead();
        }
    }
}

void BufferInterface::TakeFrom(BufferInterface& other)
{
    EnableMarkAsDead(other.IsMarkAsDeadEnabled());
    other.MarkAsDead();
    m_sizeInBytes = other.m_sizeInBytes;
    m_physicalSizeInBytes = other.m_physicalSizeInBytes;
    m_flags = other.m_flags;
    m_mapped = other.m_mapped;
    m_GLBuffer = std::exchange(other.m_GLBuffer, 0);
    other.m_sizeInBytes = 0;
    other.m_physicalSizeInBytes = 0;
    if (RenderDevice* pDevice = RenderDevice::InstancePtr()) {
        pDevice->MoveGPUMemoryAllocation(&other, this);
    }
    MarkAsAlive();
}

void BufferInterface::SetSizeInBytes(uint32_t sizeInBytes)
{
    ZUN_ASSERT(sizeInBytes <= m_physicalSizeInBytes);
    m_sizeInBytes = sizeInBytes;
}

bool BufferInterface::Create(const char* typeName, uint32_t target, uint32_t staticUsage, uint32_t dynamicUsage,
                             uint32_t sizeInBytes, uint32_t flags, const void* pInitialData)
{
    ZUN_ASSERT_MSG(sizeInBytes > 0, "Attempting to create a %s of size 0 bytes", typeName);
    ZUN_ASSERT_MSG(m_GLBuffer == 0, "Call Destroy() before calling Create() again");
    AssertReadyAndLocked();
    EnableMarkAsDead((flags & BUFFER_FLAG_NO_MARK_AS_DEAD) == 0);
    GuardDefaultVAO();
    GLuint name = 0;
    ZUN_GL(glGenBuffers(1, &name));
    CheckGLCall("glGenBuffers");
    if (name != 0) {
        ZUN_GL(glBindBuffer(target, name));
        CheckGLCall("glBindBuffer");
        const GLenum usage = (flags & BUFFER_FLAG_DYNAMIC) != 0 ? dynamicUsage : staticUsage;
        ZUN_GL(glBufferData(target, sizeInBytes, pInitialData, usage));
        CheckGLCall("glBufferData");
        ZUN_GL(glBindBuffer(target, 0));
        CheckGLCall("glBindBuffer");
        GetContextResetId().Update();
    }
    m_GLBuffer = name;
    m_sizeInBytes = sizeInBytes;
    m_physicalSizeInBytes = sizeInBytes;
    m_flags = flags;
    RenderDevice::Instance().AddGPUMemoryAllocation(this, typeName, sizeInBytes);
    MarkAsAlive();
    return name != 0;
}

MappedBuffer BufferInterface::Map(const char* typeName, uint32_t target, uint32_t staticUsage, uint32_t dynamicUsage,
                                  uint32_t lockType, uint32_t offset, uint32_t size)
{
    ZUN_ASSERT_MSG(lockType == LOCK_TYPE_READ || IsDynamic(), "Attempting to write to a static buffer");
    ZUN_ASSERT(m_mapped == false);
    ZUN_ASSERT(IsCreated());
    AssertReadyAndLocked();
    const uint32_t access = GetGLAccessMode(lockType);
    MappedBuffer mapping;
    if (offset > m_sizeInBytes) {
        g_renderWarnings.Warn("%s map from %u beyond its %u bytes", typeName, offset, m_sizeInBytes);
        return mapping;
    }
    if (size == 0) {
        size = m_sizeInBytes - offset;
    }
    if (uint64_t(offset) + size > m_physicalSizeInBytes) {
        g_renderWarnings.Warn("%s map of %u bytes from %u beyond its %u-byte store", typeName, size, offset,
                              m_physicalSizeInBytes);
        return mapping;
    }
    if (lockType == LOCK_TYPE_WRITE_DISCARD) {
        ZUN_ASSERT_MSG(offset == 0,
                       "Orphaning a buffer but not mapping it from offset 0 - this will likely result in corruption");
    }
    GuardDefaultVAO();
    m_mapped = true;
    ZUN_GL(glBindBuffer(target, m_GLBuffer));
    CheckGLCall("glBindBuffer");
    const RenderDeviceCaps& deviceCaps = RenderDevice::Instance().GetDeviceCaps();
    ZUN_ASSERT_MSG(deviceCaps.m_MapBuffer, "deviceCaps.m_BufferMapping");
    if (lockType == LOCK_TYPE_WRITE_DISCARD) {
        ZUN_GL(glBufferData(target, m_physicalSizeInBytes, nullptr, IsDynamic() ? dynamicUsage : staticUsage));
        CheckGLCall("glBufferData");
    }
    // The extension's map always covers the whole store.
    void* pData = ZUN_GL(glMapBufferRange(target, 0, m_physicalSizeInBytes, GetMapBits(access)));
    CheckGLCall("glMapBuffer");
    if (pData != nullptr) {
        mapping.m_pData = static_cast<uint8_t*>(pData) + offset;
    }
    ZUN_GL(glBindBuffer(target, 0));
    CheckGLCall("glBindBuffer");
    return mapping;
}

bool BufferInterface::Unmap(const char* typeName, uint32_t target)
{
    (void)typeName;
    ZUN_ASSERT(m_mapped == true);
    ZUN_ASSERT(IsCreated());
    m_mapped = false;
    GuardDefaultVAO();
    ZUN_GL(glBindBuffer(target, m_GLBuffer));
    CheckGLCall("glBindBuffer");
    const GLboolean unmapped = ZUN_GL(glUnmapBuffer(target));
    CheckGLCall("glUnmapBuffer");
    ZUN_GL(glBindBuffer(target, 0));
    CheckGLCall("glBindBuffer");
    return unmapped == GL_TRUE;
}

bool BufferInterface::Update(const char* typeName, uint32_t target, uint32_t respecUsage, uint32_t byteOffset,
                             uint32_t dataSize, const void* pData, uint32_t updateType)
{
    ZUN_ASSERT(GetNativeBufferInternal());
    ZUN_ASSERT(pData);
    if (uint64_t(byteOffset) + dataSize > m_physicalSizeInBytes) {
        g_renderWarnings.Warn("%s update of %u bytes at %u beyond its %u-byte store", typeName, dataSize, byteOffset,
                              m_physicalSizeInBytes);
        return false;
    }
    ZUN_ASSERT(IsDynamic());
    RenderDevice& device = RenderDevice::Instance();
    RenderContext* pRenderContext = device.GetRenderThreadRenderContext();
    const bool renderThread = pRenderContext != nullptr && pRenderContext->IsContextThread();
    const bool ownContext = device.GetCurrentThreadRenderContext() != nullptr;
    // Only the render thread, or a thread with a context of its own asking
    // for a current-thread write, reaches GL here; the others queue.
    if (!renderThread && !(IsUpdateTypeCurrentThread(updateType) && ownContext)) {
        ZUN_ASSERT(pRenderContext != nullptr);
        vmk::vector<uint8_t> copy(static_cast<const uint8_t*>(pData), static_cast<const uint8_t*>(pData) + dataSize);
        pRenderContext->ExecuteOrRecord([this, ref = GetRef(), typeName, target, respecUsage, byteOffset,
                                         copy = std::move(copy), updateType](RenderContext& context) {
            if (context.IsResourceAlive(ref) && IsCreated() && uint64_t(byteOffset) + copy.size() <= m_physicalSizeInBytes) {
                UpdateNow(typeName, target, respecUsage, byteOffset, static_cast<uint32_t>(copy.size()), copy.data(),
                          updateType);
            }
        });
        return true;
    }
    ZUN_ASSERT(RenderDevice::Instance().IsRenderThread() || IsUpdateTypeCurrentThread(updateType));
    UpdateNow(typeName, target, respecUsage, byteOffset, dataSize, pData, updateType);
    return true;
}

void BufferInterface::UpdateNow(const char* typeName, uint32_t target, uint32_t respecUsage, uint32_t byteOffset,
                                uint32_t dataSize, const void* pData, uint32_t updateType)
{
    (void)typeName;
    AssertReadyAndLocked();
    GuardDefaultVAO();
    ZUN_GL(glBindBuffer(target, m_GLBuffer));
    CheckGLCall("glBindBuffer");
    if (updateType == BUFFER_UPDATE_DISCARD) {
        ZUN_ASSERT_MSG(byteOffset == 0,
                       "Orphaning a buffer but not updating it from offset 0 - this will likely result in corruption");
        ZUN_GL(glBufferData(target, m_physicalSizeInBytes, nullptr, respecUsage));
        CheckGLCall("glBufferData");
    }
    ZUN_GL(glBufferSubData(target, byteOffset, dataSize, pData));
    CheckGLCall("glBufferSubData");
    ZUN_GL(glBindBuffer(target, 0));
    CheckGLCall("glBindBuffer");
}

void BufferInterface::Destroy(const char* typeName, uint32_t target)
{
    ZUN_ASSERT_MSG(!IsPersistent() || !IsCreated(),
                   "Attempting to destroy persistent buffer, check that buffer is seen as PooledBuffer type at call to "
                   "Create() and Destroy()");
    ZUN_ASSERT_MSG(!IsMapped(), "Destroying %s while mapped", typeName);
    RenderDevice* pDevice = RenderDevice::InstancePtr();
    if (pDevice != nullptr) {
        pDevice->RemoveGPUMemoryAllocation(this, typeName);
    }
    if (m_GLBuffer != 0) {
        MarkAsDead();
        const uint32_t name = std::exchange(m_GLBuffer, 0);
        // Without a render-thread context the GL objects went with their
        // context.
        if (RenderContext* pContext = pDevice != nullptr ? pDevice->GetRenderThreadRenderContext() : nullptr) {
            pContext->ExecuteOrRecord([target, name](RenderContext& context) {
                (void)context;
                GuardDefaultVAO();
                if (glIsBuffer(name) == GL_TRUE) {
                    ZUN_GL(glBindBuffer(target, name));
                    CheckGLCall("glBindBuffer");
                    ZUN_GL(glDeleteBuffers(1, &name));
                    CheckGLCall("glDeleteBuffers");
                    ZUN_GL(glBindBuffer(target, 0));
                    CheckGLCall("glBindBuffer");
                }
            });
        }
    }
    m_sizeInBytes = 0;
    m_physicalSizeInBytes = 0;
}

} // namespace zun
