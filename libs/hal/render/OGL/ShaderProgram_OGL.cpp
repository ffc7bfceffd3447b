#include "libs/hal/render/ShaderProgram.h"

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/ImmediateRenderContext_OGL.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/OGL/Shader_OGL.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderLog.h"
#include "libs/hal/render/ShaderProgramRegistry.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/thread/ThreadPool.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/AutoSingleton.h"

#include <cstring>
#include <utility>

namespace zun {

namespace {

constexpr GLsizei ATTRIBUTE_NAME_BUFFER = 255;

RenderContext* GetProgramsRenderContext()
{
    RenderDevice* pDevice = RenderDevice::InstancePtr();
    return pDevice != nullptr ? pDevice->GetRenderThreadRenderContext() : nullptr;
}

// This backend's program-binary fetch: OpenGL ES 2 has no entry point for
// it, so nothing arrives and the sources stay.
GLsizei FetchProgramBinary(GLuint program, vmk::vector<uint8_t>& binary, GLenum& format)
{
    (void)program;
    (void)binary;
    format = 0;
    return 0;
}

} // namespace

void HashedShaderText::Assign(const char* text)
{
    m_text = text != nullptr ? text : "";
    m_hash = HashShaderText(m_text.data(), m_text.size());
}

ShaderProgram::ShaderProgram(const char* name) : DeviceOnEndFrame(false), m_name(name != nullptr ? name : "") {}

ShaderProgram::~ShaderProgram()
{
    if (RenderDevice* pDevice = RenderDevice::InstancePtr()) {
        pDevice->GetShaderProgramRegistry().Remove(*this);
    }
    Destroy();
    m_syncFence.Release();
    if (!IsMarkedDead() && IsMarkAsDeadEnabled()) {
        MarkAsDead();
    }
}

bool ShaderProgram::Create(const char* vertexSource, const char* pixelSource,
                           const VertexElementDesc* pVertexElemDescs, uint32_t numElements, uint8_t compileFlags)
{
    m_compileFlags = compileFlags;
    const RenderDevice* pDevice = RenderDevice::InstancePtr();
    if (pDevice == nullptr || !pDevice->GetDeviceCaps().m_AsyncShaderPrograms) {
        m_compileFlags &= static_cast<uint8_t>(~SHADER_COMPILE_THREADED_ASYNC);
    }
    ZUN_ASSERT(numElements >= 1);
    m_vertexDecl.Init(pVertexElemDescs, numElements);
    m_vertexSource.Assign(vertexSource);
    m_pixelSource.Assign(pixelSource);
    return CreateFromSourceString();
}

bool ShaderProgram::CreateFromSourceString()
{
    ZUN_ASSERT(m_linkState == ShaderProgramLinkState::UNINITIALISED);
    m_linkState.store(ShaderProgramLinkState::COMPILING, std::memory_order_release);
    MarkAsAlive();
    RenderDevice::Instance().GetShaderProgramRegistry().Add(*this);
    if ((m_compileFlags & SHADER_COMPILE_THREADED) == 0) {
        return CompileAndLink();
    }
    ZUN_ASSERT(this_thread::IsMainThread());
    if (!IsRegistered()) {
        Register();
    }
    ThreadPool* pPool = vmk::AutoSingleton<ThreadPool>::InstancePtr();
    ThreadPool& pool = pPool != nullptr ? *pPool : ThreadPool::GetSingleton();
    m_compileJob = pool.AddTask([this]() { RunCompileJob(); }, "CreateFromSourceString");
    return true;
}

void ShaderProgram::RunCompileJob()
{
    RenderContext* pContext = RenderDevice::Instance().GetCurrentThreadRenderContext();
    ZUN_ASSERT_MSG(pContext != nullptr, "A threaded program needs a worker with a secondary render context");
    pContext->Lock();
    CompileAndLink();
    // The render-thread context waits on the fence: it must reach the GPU.
    ZUN_GL(glFlush());
    CheckGLCall("glFlush");
    pContext->Unlock();
}

void ShaderProgram::OnEndFrame()
{
    if (!m_fencePending.load(std::memory_order_acquire)) {
        return;
    }
    RenderContext* pContext = GetProgramsRenderContext();
    if (pContext == nullptr) {
        return;
    }
    const RenderResourceRef self = GetRef();
    pContext->ExecuteOrRecord([this, self](RenderContext& context) {
        if (!context.IsResourceAlive(self) || !m_fencePending.load(std::memory_order_acquire)) {
            return;
        }
        m_syncFence.Wait();
        m_syncFence.Release();
        m_fencePending.store(false, std::memory_order_release);
    });
}

bool ShaderProgram::Recreate()
{
    ZUN_ASSERT(this_thread::IsMainThread());
    if (m_BinaryFormat != 0) {
        return CreateFromBinary();
    }
    return CreateFromSourceString();
}

bool ShaderProgram::CompileAndLink()
{
    ZUN_ASSERT((m_compileFlags & SHADER_COMPILE_THREADED) != 0 || this_thread::IsMainThread() ||
               RenderDevice::Instance().IsRenderThread());
    ZUN_ASSERT(m_linkState == ShaderProgramLinkState::COMPILING);
    ZUN_ASSERT_MSG(m_GLProgramObject == 0, "Call Destroy() before calling Create() again (program %u)",
                   m_GLProgramObject);
    RenderDevice& device = RenderDevice::Instance();
    m_VertexShader =
        device.GetVertexShaderManager().Acquire(m_vertexSource.m_hash, m_vertexSource.m_text.c_str(), m_compileFlags);
    if (m_VertexShader->GetCompileState() != ShaderCompileState::READY) {
        m_linkState.store(ShaderProgramLinkState::FAILED, std::memory_order_release);
        return false;
    }
    if (!m_pixelSource.m_text.empty()) {
        m_PixelShader = device.GetPixelShaderManager().Acquire(m_pixelSource.m_hash, m_pixelSource.m_text.c_str(),
                                                                m_compileFlags);
        if (m_PixelShader->GetCompileState() != ShaderCompileState::READY) {
            m_linkState.store(ShaderProgramLinkState::FAILED, std::memory_order_release);
            return false;
        }
    }
    m_GLProgramObject = ZUN_GL(glCreateProgram());
    CheckGLCall("glCreateProgram");
    if (m_GLProgramObject == 0) {
        m_linkState.store(ShaderProgramLinkState::FAILED, std::memory_order_release);
        return false;
    }
    if ((m_compileFlags & SHADER_COMPILE_THREADED_ASYNC) == SHADER_COMPILE_THREADED_ASYNC) {
        LinkAsync();
        return true;
    }
    Link();
    if (CheckLink()) {
        FinishLink();
        return true;
    }
    m_linkState.store(ShaderProgramLinkState::FAILED, std::memory_order_release);
    return false;
}

void ShaderProgram::LinkAsync()
{
    Link();
    if (RenderDevice::Instance().GetDeviceCaps().m_GLParallelShaderCompile) {
        GLint done = GL_FALSE;
        ZUN_GL(glGetProgramiv(m_GLProgramObject, GL_COMPLETION_STATUS_KHR, &done));
        CheckGLCall("glGetProgramiv GL_COMPLETION_STATUS_KHR");
        if (done == GL_FALSE) {
            m_linkState.store(ShaderProgramLinkState::LINK_PENDING, std::memory_order_release);
            return;
        }
    }
    if (CheckLink()) {
        FinishLink();
    } else {
        m_linkState.store(ShaderProgramLinkState::FAILED, std::memory_order_release);
    }
}

void ShaderProgram::FinishLink()
{
    KeepBinary();
    // Only another context needs the fence; a program linked on the thread
    // that draws with it is ordered already.
    if ((m_compileFlags & SHADER_COMPILE_THREADED) != 0) {
        m_syncFence.Insert();
        m_fencePending.store(true, std::memory_order_release);
    }
    m_linkState.store(ShaderProgramLinkState::READY, std::memory_order_release);
}

void ShaderProgram::Link()
{
    const ShaderProgramLinkState prevLinkState = m_linkState.exchange(ShaderProgramLinkState::LINKING);
    ZUN_ASSERT(prevLinkState == ShaderProgramLinkState::COMPILING);
    ZUN_ASSERT(m_VertexShader->GetNativeShader());
    ZUN_GL(glAttachShader(m_GLProgramObject, static_cast<GLuint>(m_VertexShader->GetNativeShader())));
    CheckGLCall("glAttachShader");
    if (m_PixelShader) {
        ZUN_ASSERT(m_PixelShader->GetNativeShader());
        ZUN_GL(glAttachShader(m_GLProgramObject, static_cast<GLuint>(m_PixelShader->GetNativeShader())));
        CheckGLCall("glAttachShader");
    }
    for (uint32_t i = 0; i < m_vertexDecl.GetNumElements(); ++i) {
        const char* name = m_vertexDecl.GetElement(i).m_Name;
        ZUN_ASSERT_MSG(name != nullptr, "Vertex element %u has no name", i);
        ZUN_GL(glBindAttribLocation(m_GLProgramObject, i, name));
        CheckGLCall("glBindAttribLocation");
    }
    ZUN_GL(glLinkProgram(m_GLProgramObject));
    CheckGLCall("glLinkProgram");
}

bool ShaderProgram::CheckLink()
{
    GetContextResetId().Update();
    GLint linked = GL_FALSE;
    ZUN_GL(glGetProgramiv(m_GLProgramObject, GL_LINK_STATUS, &linked));
    CheckGLCall("glGetProgramiv GL_LINK_STATUS");
    if (linked != GL_FALSE) {
        ZUN_GL(glGetProgramiv(m_GLProgramObject, GL_ATTACHED_SHADERS, &m_numAttachedShaders));
        CheckGLCall("glGetProgramiv GL_ATTACHED_SHADERS");
        ZUN_GL(glGetProgramiv(m_GLProgramObject, GL_ACTIVE_UNIFORMS, &m_numActiveUniforms));
        CheckGLCall("glGetProgramiv GL_ACTIVE_UNIFORMS");
        ZUN_GL(glGetProgramiv(m_GLProgramObject, GL_ACTIVE_ATTRIBUTES, &m_numActiveAttributes));
        CheckGLCall("glGetProgramiv GL_ACTIVE_ATTRIBUTES");
        for (int32_t j = 0; j < m_numActiveAttributes; ++j) {
            char name[ATTRIBUTE_NAME_BUFFER] = {};
            GLint attribSize = 0;
            GLenum attribType = 0;
            ZUN_GL(glGetActiveAttrib(m_GLProgramObject, static_cast<GLuint>(j), ATTRIBUTE_NAME_BUFFER, nullptr,
                                     &attribSize, &attribType, name));
            CheckGLCall("glGetActiveAttrib");
            if (strncmp(name, "gl_", 3) == 0) {
                continue;
            }
            uint32_t index = m_vertexDecl.GetNumElements();
            for (uint32_t i = 0; i < m_vertexDecl.GetNumElements(); ++i) {
                const char* elementName = m_vertexDecl.GetElement(i).m_Name;
                if (elementName != nullptr && strcmp(elementName, name) == 0) {
                    index = i;
                    break;
                }
            }
            ZUN_ASSERT_MSG(index < m_vertexDecl.GetNumElements(),
                           "Vertex attribute '%s' (%i) present and active in shader but not found in C++-side vertex "
                           "declaration, this will result in undefined behaviour!",
                           name, j);
            ZUN_ASSERT(attribSize == 1);
            const uint32_t expectedType = GetShaderInputFormatInfo(m_vertexDecl.GetElement(index).m_Format).m_ShaderType;
            ZUN_ASSERT_MSG(attribType == expectedType, "Type mismatch on vertex attribute '%s' (%i != %i)", name,
                           static_cast<int>(attribType), static_cast<int>(expectedType));
            const GLint location = ZUN_GL(glGetAttribLocation(m_GLProgramObject, name));
            CheckGLCall("glGetAttribLocation");
            ZUN_ASSERT_MSG(location == static_cast<GLint>(index),
                           "Vertex attribute '%s' at wrong index (C++: %i, Shader: %i)", name, static_cast<int>(index),
                           static_cast<int>(location));
        }
        m_stateCache.Init(*this);
        m_samplerStateCache.clear();
        return true;
    }

    vmk::string listing = "\n-----VS-----\n\n";
    listing += ShaderUtils::NumberLines(m_vertexSource.m_text.c_str());
    listing += "\n\n-----FS-----\n\n";
    listing += ShaderUtils::NumberLines(m_pixelSource.m_text.c_str());
    GLint logLength = 0;
    ZUN_GL(glGetProgramiv(m_GLProgramObject, GL_INFO_LOG_LENGTH, &logLength));
    CheckGLCall("glGetProgramiv GL_INFO_LOG_LENGTH");
    vmk::string log;
    if (logLength > 1) {
        log.assign(static_cast<size_t>(logLength) + 1, '\0');
        ZUN_GL(glGetProgramInfoLog(m_GLProgramObject, logLength, nullptr, log.data()));
        CheckGLCall("glGetProgramInfoLog");
    }
    g_renderWarnings.Warn("Program %s did not link", m_name.c_str());
    WarnRenderText("", log.c_str());
    WarnRenderText("", listing);
    if (!IsShaderFailureNotFatal(m_compileFlags)) {
        ZUN_FAIL_NO_MESSAGE();
    }
    ReleaseGLObjects();
    return false;
}

void ShaderProgram::KeepBinary()
{
    if (!RenderDevice::Instance().GetDeviceCaps().m_ShaderBinary) {
        return;
    }
    GLint length = 0;
    ZUN_GL(glGetProgramiv(m_GLProgramObject, GL_PROGRAM_BINARY_LENGTH, &length));
    CheckGLCall("glGetProgramiv GL_PROGRAM_BINARY_LENGTH");
    const size_t sourceLength = m_vertexSource.m_text.size() + m_pixelSource.m_text.size();
    if (length < 1 || static_cast<size_t>(length) >= sourceLength) {
        return;
    }
    m_Binary.resize(static_cast<size_t>(length));
    GLenum format = 0;
    if (FetchProgramBinary(m_GLProgramObject, m_Binary, format) >= 1) {
        m_BinaryFormat = format;
        m_vertexSource.m_text.clear();
        m_pixelSource.m_text.clear();
    } else {
        m_BinaryFormat = 0;
        m_Binary.clear();
    }
}

bool ShaderProgram::CreateFromBinary()
{
    ZUN_ASSERT_MSG(m_GLProgramObject == 0, "Call Destroy() before calling Create() again");
    ZUN_ASSERT(m_BinaryFormat);
    ZUN_ASSERT(!m_Binary.empty());
    MarkAsAlive();
    RenderDevice& device = RenderDevice::Instance();
    m_VertexShader = device.GetVertexShaderManager().AcquireFromBinary(
        m_vertexSource.m_hash, m_vertexSource.m_text.c_str(), static_cast<uint32_t>(m_Binary.size()));
    m_PixelShader = device.GetPixelShaderManager().AcquireFromBinary(
        m_pixelSource.m_hash, m_pixelSource.m_text.c_str(), static_cast<uint32_t>(m_Binary.size()));
    m_GLProgramObject = ZUN_GL(glCreateProgram());
    CheckGLCall("glCreateProgram");
    if (m_GLProgramObject == 0) {
        m_linkState.store(ShaderProgramLinkState::FAILED, std::memory_order_release);
        return false;
    }
    // OpenGL ES 2 has no program-binary upload.
    ZUN_FAIL_NO_MESSAGE();
}

void ShaderProgram::PreRender()
{
    // Background links need SHADER_COMPILE_THREADED_ASYNC and a driver that
    // links in the background (m_GLParallelShaderCompile).
    if (GetLinkState() != ShaderProgramLinkState::LINK_PENDING) {
        return;
    }
    ZUN_ASSERT((m_compileFlags & SHADER_COMPILE_THREADED_ASYNC) == SHADER_COMPILE_THREADED_ASYNC);
    ZUN_ASSERT(RenderDevice::Instance().GetDeviceCaps().m_GLParallelShaderCompile);
    GLint done = GL_FALSE;
    ZUN_GL(glGetProgramiv(m_GLProgramObject, GL_COMPLETION_STATUS_KHR, &done));
    CheckGLCall("glGetProgramiv GL_COMPLETION_STATUS_KHR");
    if (done == GL_FALSE) {
        return;
    }
    m_linkState.store(ShaderProgramLinkState::LINK_CHECK_QUEUED, std::memory_order_release);
    ThreadPool* pPool = vmk::AutoSingleton<ThreadPool>::InstancePtr();
    ThreadPool& pool = pPool != nullptr ? *pPool : ThreadPool::GetSingleton();
    m_compileJob = pool.AddTask(
        [this]() {
            RenderContext* pContext = RenderDevice::Instance().GetCurrentThreadRenderContext();
            ZUN_ASSERT(pContext != nullptr);
            pContext->Lock();
            if (CheckLink()) {
                FinishLink();
                ZUN_GL(glFlush());
                CheckGLCall("glFlush");
            } else {
                m_linkState.store(ShaderProgramLinkState::FAILED, std::memory_order_release);
            }
            pContext->Unlock();
        },
        "PreRender");
}

void ShaderProgram::WaitForCompile()
{
    // A program made on the calling thread is never found between states
    // and has no fence: binding a program for every draw should not pay
    // for the per-thread lookup, so the context is asked for only when
    // there is something to wait for.
    const ShaderProgramLinkState state = GetLinkState();
    if (state == ShaderProgramLinkState::UNINITIALISED) {
        return;
    }
    if (state != ShaderProgramLinkState::FAILED && state != ShaderProgramLinkState::READY) {
        ZUN_ASSERT(RenderDevice::InstancePtr() && RenderDevice::Instance().GetCurrentThreadRenderContext());
        if (m_compileJob.valid()) {
            m_compileJob.wait();
        }
    }
    if (m_fencePending.load(std::memory_order_acquire)) {
        ZUN_ASSERT(RenderDevice::InstancePtr() && RenderDevice::Instance().GetCurrentThreadRenderContext());
        m_syncFence.Wait();
        m_syncFence.Release();
        m_fencePending.store(false, std::memory_order_release);
    }
}

void ShaderProgram::ReleaseGLObjects()
{
    RenderDevice* pDevice = RenderDevice::InstancePtr();
    if (pDevice != nullptr) {
        pDevice->GetPixelShaderManager().Release(m_pixelSource.m_hash, m_PixelShader);
        pDevice->GetVertexShaderManager().Release(m_vertexSource.m_hash, m_VertexShader);
    } else {
        m_PixelShader.reset();
        m_VertexShader.reset();
    }
    ZUN_ASSERT(m_PixelShader.get() == nullptr && m_VertexShader.get() == nullptr);
    const uint32_t name = m_GLProgramObject;
    m_GLProgramObject = 0;
    RenderContext* pContext = GetProgramsRenderContext();
    if (name == 0 || pContext == nullptr) {
        return;
    }
    const ShaderProgram* pProgram = this;
    pContext->ExecuteOrRecord([name, pProgram](RenderContext& context) {
        // A bound program would stay current, and the context would keep
        // addressing a destroyed object.
        context.GetImmediateContext().ForgetShaderProgram(pProgram, name);
        if (glIsProgram(name) == GL_TRUE) {
            ZUN_GL(glDeleteProgram(name));
            CheckGLCall("glDeleteProgram");
        }
    });
}

void ShaderProgram::Destroy()
{
    if (GetLinkState() == ShaderProgramLinkState::UNINITIALISED) {
        return;
    }
    WaitForCompile();
    // The job may still be on its way out after its last state change.
    if (m_compileJob.valid()) {
        m_compileJob.wait();
        m_compileJob = std::future<void>();
    }
    MarkAsDead();
    const bool hadProgram = m_GLProgramObject != 0;
    ReleaseGLObjects();
    m_linkState.store(ShaderProgramLinkState::UNINITIALISED, std::memory_order_release);
    m_numAttachedShaders = 0;
    m_numActiveUniforms = 0;
    m_numActiveAttributes = 0;
    if (hadProgram) {
        m_stateCache.Clear();
        m_samplerStateCache.clear();
        std::lock_guard<std::mutex> lock(m_cacheMutex);
        m_uniformLocations.clear();
    }
}

int32_t ShaderProgram::GetUniformLocation(const ShaderConstantName& constName)
{
    ZUN_ASSERT(constName.GetString() != nullptr);
    std::unique_lock<std::mutex> lock(m_cacheMutex, std::defer_lock);
    if ((m_compileFlags & SHADER_THREAD_SAFE_CACHE) != 0) {
        lock.lock();
    } else {
        ZUN_ASSERT((m_compileFlags & SHADER_THREAD_SAFE_CACHE) || this_thread::IsMainThread());
    }
    const auto found = m_uniformLocations.find(constName.GetHash());
    if (found != m_uniformLocations.end()) {
        return found->second;
    }
    RenderContext* pContext = RenderDevice::Instance().GetCurrentThreadRenderContext();
    ZUN_ASSERT(pContext != nullptr);
    pContext->SetShaderProgram(this);
    const GLint location = ZUN_GL(glGetUniformLocation(m_GLProgramObject, constName.GetString()));
    CheckGLCall("glGetUniformLocation");
    m_uniformLocations.emplace(constName.GetHash(), location);
    return location;
}

template <class Upload>
void ShaderProgram::SubmitUpload(Upload&& upload)
{
    RenderContext* pContext = GetProgramsRenderContext();
    if (pContext == nullptr) {
        return;
    }
    if (pContext->IsContextThread()) {
        if (IsReady()) {
            pContext->SetShaderProgram(this);
            upload();
        }
        return;
    }
    pContext->ExecuteOrRecord(
        [this, ref = GetRef(), upload = std::forward<Upload>(upload)](RenderContext& context) mutable {
            if (context.IsResourceAlive(ref) && IsReady()) {
                context.SetShaderProgram(this);
                upload();
            }
        });
}

namespace {

// The values an upload needs: the caller's own on the render thread, a copy
// when the upload waits in the queue.
class UniformValues {
public:
    UniformValues(const float* pValues, uint32_t count)
    {
        const RenderDevice* pDevice = RenderDevice::InstancePtr();
        const RenderContext* pContext = pDevice != nullptr ? pDevice->GetRenderThreadRenderContext() : nullptr;
        if (pContext != nullptr && pContext->IsContextThread()) {
            m_pValues = pValues;
        } else {
            m_copy.assign(pValues, pValues + count);
            m_pValues = nullptr;
        }
    }
    const float* Get() const { return m_pValues != nullptr ? m_pValues : m_copy.data(); }

private:
    const float* m_pValues;
    vmk::vector<float> m_copy;
};

} // namespace

void ShaderProgram::SetMatrices(int32_t location, uint32_t count, const float* pMatrices, uint32_t flags)
{
    ZUN_ASSERT(pMatrices && count >= 1);
    if (location < 0) {
        return;
    }
    const uint32_t floatCount = 16 * count;
    const bool changed = (flags & SET_COMPARE) == 0 || m_stateCache.SetFloats(location, floatCount, pMatrices, 0);
    if (changed) {
        SubmitUpload([location, count, values = UniformValues(pMatrices, floatCount)]() {
            ZUN_GL(glUniformMatrix4fv(location, static_cast<GLsizei>(count), GL_FALSE, values.Get()));
            CheckGLCall("glUniformMatrix4fv");
        });
    }
    if ((flags & SET_INVALIDATE) != 0) {
        m_stateCache.Invalidate(location, floatCount);
    }
}

void ShaderProgram::SetMatrices3x3(int32_t location, uint32_t count, const float* pMatrices, uint32_t flags)
{
    ZUN_ASSERT(pMatrices && count >= 1);
    if (location < 0) {
        return;
    }
    const uint32_t floatCount = 9 * count;
    const bool changed = (flags & SET_COMPARE) == 0 || m_stateCache.SetFloats(location, floatCount, pMatrices, 0);
    if (changed) {
        SubmitUpload([location, count, values = UniformValues(pMatrices, floatCount)]() {
            ZUN_GL(glUniformMatrix3fv(location, static_cast<GLsizei>(count), GL_FALSE, values.Get()));
            CheckGLCall("glUniformMatrix3fv");
        });
    }
    if ((flags & SET_INVALIDATE) != 0) {
        m_stateCache.Invalidate(location, floatCount);
    }
}

void ShaderProgram::SetFloatArray(int32_t location, uint32_t count, const float* pFloatArray, uint32_t flags)
{
    ZUN_ASSERT(count >= 1 && pFloatArray);
    if (location < 0) {
        return;
    }
    const uint32_t floatCount = 4 * count;
    const bool changed = (flags & SET_COMPARE) == 0 || m_stateCache.SetFloats(location, floatCount, pFloatArray, 0);
    if (changed) {
        SubmitUpload([location, count, values = UniformValues(pFloatArray, floatCount)]() {
            ZUN_GL(glUniform4fv(location, static_cast<GLsizei>(count), values.Get()));
            CheckGLCall("glUniform4fv");
        });
    }
    if ((flags & SET_INVALIDATE) != 0) {
        m_stateCache.Invalidate(location, floatCount);
    }
}

void ShaderProgram::SetVectorArray(int32_t location, uint32_t count, const float* pVectors, uint32_t flags)
{
    ZUN_ASSERT(count >= 1 && pVectors);
    if (location < 0) {
        return;
    }
    const uint32_t floatCount = 4 * count;
    const bool changed = (flags & SET_COMPARE) == 0 || m_stateCache.SetFloats(location, floatCount, pVectors, 0);
    if (changed) {
        SubmitUpload([location, count, values = UniformValues(pVectors, floatCount)]() {
            ZUN_GL(glUniform4fv(location, static_cast<GLsizei>(count), values.Get()));
            CheckGLCall("glUniform4fv");
        });
    }
    if ((flags & SET_INVALIDATE) != 0) {
        m_stateCache.Invalidate(location, floatCount);
    }
}

void ShaderProgram::SetVector4(int32_t location, const float* pVectors)
{
    ZUN_ASSERT(pVectors);
    if (location < 0 || !m_stateCache.SetVector4(location, pVectors)) {
        return;
    }
    SubmitUpload([location, x = pVectors[0], y = pVectors[1], z = pVectors[2], w = pVectors[3]]() {
        const float vector[4] = {x, y, z, w};
        ZUN_GL(glUniform4fv(location, 1, vector));
        CheckGLCall("glUniform4fv");
    });
}

void ShaderProgram::SetVector3(int32_t location, const float* pVectors)
{
    ZUN_ASSERT(pVectors);
    if (location < 0 || !m_stateCache.SetVector3(location, pVectors)) {
        return;
    }
    SubmitUpload([location, x = pVectors[0], y = pVectors[1], z = pVectors[2]]() {
        const float vector[3] = {x, y, z};
        ZUN_GL(glUniform3fv(location, 1, vector));
        CheckGLCall("glUniform3fv");
    });
}

void ShaderProgram::SetVector4Components(int32_t location, float x, float y, float z, float w)
{
    const float vector[4] = {x, y, z, w};
    if (location < 0 || !m_stateCache.SetVector4(location, vector)) {
        return;
    }
    SubmitUpload([location, x, y, z, w]() {
        ZUN_GL(glUniform4f(location, x, y, z, w));
        CheckGLCall("glUniform4f");
    });
}

void ShaderProgram::SetVector2(int32_t location, float x, float y)
{
    const float vector[2] = {x, y};
    if (location < 0 || !m_stateCache.SetFloats(location, 2, vector, 0)) {
        return;
    }
    SubmitUpload([location, x, y]() {
        ZUN_GL(glUniform2f(location, x, y));
        CheckGLCall("glUniform2f");
    });
}

void ShaderProgram::SetFloat(int32_t location, float x)
{
    if (location < 0 || !m_stateCache.SetScalar(location, &x)) {
        return;
    }
    SubmitUpload([location, x]() {
        ZUN_GL(glUniform1f(location, x));
        CheckGLCall("glUniform1f");
    });
}

void ShaderProgram::SetSampler(int32_t location, int32_t unit)
{
    const int32_t index = location;
    ZUN_ASSERT(index < 0 || m_samplerStateCache.find(index) == m_samplerStateCache.end());
    if (location < 0 || !m_stateCache.SetScalar(location, &unit)) {
        return;
    }
    SubmitUpload([location, unit]() {
        ZUN_GL(glUniform1i(location, unit));
        CheckGLCall("glUniform1i");
    });
}

void ShaderProgram::SetSamplerImmediate(int32_t location, int32_t unit)
{
    ZUN_ASSERT(RenderDevice::Instance().IsRenderThread());
    if (location < 0) {
        return;
    }
    const auto found = m_samplerStateCache.find(location);
    if (found != m_samplerStateCache.end() && found->second == unit) {
        return;
    }
    m_samplerStateCache[location] = unit;
    BindOnCurrentContext();
    ZUN_GL(glUniform1i(location, unit));
    CheckGLCall("glUniform1i");
}

} // namespace zun
