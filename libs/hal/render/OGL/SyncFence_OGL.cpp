#include "libs/hal/render/SyncFence.h"

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/vmk/Assert.h"

namespace zun {

std::atomic<int32_t> SyncFence::s_liveFences{0};

namespace {

// A marker for an inserted fence without sync objects.
void* const FLUSHED_FENCE = reinterpret_cast<void*>(uintptr_t(1));

bool HasSyncObjects()
{
    return RenderDevice::Instance().GetDeviceCaps().m_SyncFenceObjectsSync;
}

GLsync AsSync(void* handle)
{
    return static_cast<GLsync>(handle);
}

} // namespace

bool SyncFence::Insert()
{
    ZUN_ASSERT(m_GLSync == nullptr);
    m_resetId.Update();
    if (!HasSyncObjects()) {
        m_GLSync = FLUSHED_FENCE;
        ZUN_GL(glFlush());
        CheckGLCall("glFlush");
        return true;
    }
    const int32_t totalInstances = s_liveFences.fetch_add(1, std::memory_order_relaxed);
    ZUN_ASSERT_MSG(totalInstances <= MAX_LIVE_FENCES,
                   "Excessive SyncFences have been created - this will not work on all platforms.");
    m_GLSync = ZUN_GL(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    CheckGLCall("glFenceSync");
    return true;
}

void SyncFence::Wait()
{
    if (!HasSyncObjects()) {
        ZUN_GL(glFlush());
        CheckGLCall("glFlush");
        return;
    }
    ZUN_ASSERT(m_GLSync != nullptr);
    ZUN_GL(glWaitSync(AsSync(m_GLSync), 0, GL_TIMEOUT_IGNORED));
    CheckGLCall("glWaitSync");
}

uint32_t SyncFence::ClientWait(float timeoutMs)
{
    if (!HasSyncObjects()) {
        ZUN_GL(glFinish());
        CheckGLCall("glFinish");
        return CONDITION_SATISFIED;
    }
    ZUN_ASSERT(m_GLSync != nullptr);
    const auto timeoutNs = static_cast<GLuint64>(timeoutMs > 0.0f ? double(timeoutMs) * 1e6 : 0.0);
    const GLenum result = ZUN_GL(glClientWaitSync(AsSync(m_GLSync), GL_SYNC_FLUSH_COMMANDS_BIT, timeoutNs));
    CheckGLCall("glClientWaitSync");
    return result;
}

bool SyncFence::IsSignalled()
{
    if (!RenderDevice::Instance().GetDeviceCaps().m_SyncFenceObjectsAsync) {
        return true;
    }
    if (m_GLSync == nullptr) {
        ZUN_FAIL_NO_MESSAGE();
    }
    GLint status = GL_UNSIGNALED;
    ZUN_GL(glGetSynciv(AsSync(m_GLSync), GL_SYNC_STATUS, 1, nullptr, &status));
    CheckGLCall("glGetSynciv");
    return status == GL_SIGNALED;
}

void SyncFence::Release()
{
    if (m_GLSync == nullptr) {
        return;
    }
    if (m_GLSync != FLUSHED_FENCE) {
        s_liveFences.fetch_sub(1, std::memory_order_relaxed);
        // A sync object of a context that is gone went with it.
        if (m_resetId.IsContextResetIdValid()) {
            ZUN_GL(glDeleteSync(AsSync(m_GLSync)));
            CheckGLCall("glDeleteSync");
        }
    }
    m_GLSync = nullptr;
}

} // namespace zun
