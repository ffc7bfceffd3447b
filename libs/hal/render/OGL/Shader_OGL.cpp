#include "libs/hal/render/OGL/Shader_OGL.h"

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

namespace zun {

uint32_t HashShaderText(const char* text, size_t length)
{
    uint32_t hash = 2166136261u;
    for (size_t i = 0; i < length; ++i) {
        hash *= 16777619u;
        hash ^= static_cast<uint8_t>(text[i]);
    }
    return hash;
}

namespace render {

Shader::Shader(vmk::string source) : m_source(std::move(source)) {}

Shader::~Shader() = default;

void Shader::WaitForCompileEnd() const
{
    // A compile on another thread always ends: it is one GL call.
    for (;;) {
        const ShaderCompileState state = GetCompileState();
        if (state == ShaderCompileState::FAILED || state == ShaderCompileState::READY) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(1));
    }
}

bool Shader::Compile(const char* recordName, const char* pShaderSourceStr, uint8_t flags)
{
    ZUN_ASSERT(pShaderSourceStr);
    const ShaderCompileState compileState = m_compileState.exchange(ShaderCompileState::COMPILING);
    ZUN_ASSERT(compileState == ShaderCompileState::UNINITIALISED);
    ZUN_ASSERT_MSG(m_GLShader == 0, "Call destroy before calling create again");
    m_compileFlags = flags;
    m_contextResetId.Update();
    m_GLShader = static_cast<int32_t>(ShaderUtils::CompileShader(pShaderSourceStr, GetShaderType(), flags));
    if (RenderDevice* pDevice = RenderDevice::InstancePtr()) {
        pDevice->AddGPUMemoryAllocation(this, recordName, strlen(pShaderSourceStr));
    }
    const bool ready = m_GLShader != 0;
    m_compileState.store(ready ? ShaderCompileState::READY : ShaderCompileState::FAILED, std::memory_order_release);
    return ready;
}

void Shader::InitFromBinary(const char* recordName, uint32_t binaryLength)
{
    ZUN_ASSERT_MSG(m_GLShader == 0, "Call destroy before calling create again");
    if (RenderDevice* pDevice = RenderDevice::InstancePtr()) {
        pDevice->AddGPUMemoryAllocation(this, recordName, binaryLength / 2);
    }
    m_contextResetId.Update();
    m_GLShader = -1;
    const ShaderCompileState compileState = m_compileState.exchange(ShaderCompileState::READY);
    ZUN_ASSERT(compileState != ShaderCompileState::READY);
}

bool Shader::EnsureCompiled(const char* recordName, const char* pShaderSourceStr, uint8_t flags)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    WaitForCompileEnd();
    if (m_GLShader == -1) {
        Destroy();
        ReleaseRecord(recordName);
        Compile(recordName, pShaderSourceStr, flags);
    }
    return m_GLShader != 0 && GetCompileState() == ShaderCompileState::READY;
}

void Shader::Destroy()
{
    WaitForCompileEnd();
    if (m_GLShader != 0 && m_GLShader != -1) {
        const GLuint name = static_cast<GLuint>(m_GLShader);
        if (glIsShader(name) == GL_TRUE) {
            ZUN_GL(glDeleteShader(name));
            CheckGLCall("glDeleteShader");
        }
    }
    m_GLShader = 0;
    m_compileState.store(ShaderCompileState::UNINITIALISED, std::memory_order_release);
}

void Shader::ReleaseRecord(const char* recordName)
{
    if (RenderDevice* pDevice = RenderDevice::InstancePtr()) {
        pDevice->RemoveGPUMemoryAllocation(this, recordName);
    }
}

VertexShader::~VertexShader()
{
    if (GetCompileState() != ShaderCompileState::UNINITIALISED) {
        Destroy();
    }
    ReleaseRecord(RECORD_NAME);
    ZUN_ASSERT(GetNativeShader() == 0);
}

uint32_t VertexShader::GetShaderType() const
{
    return GL_VERTEX_SHADER;
}

PixelShader::~PixelShader()
{
    if (GetCompileState() != ShaderCompileState::UNINITIALISED) {
        Destroy();
    }
    ReleaseRecord(RECORD_NAME);
    ZUN_ASSERT(GetNativeShader() == 0);
}

uint32_t PixelShader::GetShaderType() const
{
    return GL_FRAGMENT_SHADER;
}

} // namespace render

ShaderManager::ShaderManager(Kind kind, uint32_t reserve) : m_kind(kind)
{
    m_stages.reserve(reserve);
}

ShaderManager::~ShaderManager()
{
    vmk::vector<Entry> remaining;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        remaining.swap(m_stages);
    }
}

const char* ShaderManager::GetRecordName() const
{
    return m_kind == Kind::VERTEX ? render::VertexShader::RECORD_NAME : render::PixelShader::RECORD_NAME;
}

vmk::shared_ptr<render::Shader> ShaderManager::MakeStage(const char* source) const
{
    if (m_kind == Kind::VERTEX) {
        return vmk::make_shared<render::VertexShader>(vmk::string(source));
    }
    return vmk::make_shared<render::PixelShader>(vmk::string(source));
}

std::pair<bool, vmk::shared_ptr<render::Shader>> ShaderManager::GetOrCreate(uint64_t key, const char* source)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto byKey = [](const Entry& entry, uint64_t value) { return entry.first < value; };
    auto it = std::lower_bound(m_stages.begin(), m_stages.end(), key, byKey);
    for (; it != m_stages.end() && it->first == key; ++it) {
        // Equal hashes do not make equal texts.
        if (it->second->GetSource() == source) {
            return {false, it->second};
        }
    }
    vmk::shared_ptr<render::Shader> stage = MakeStage(source);
    m_stages.insert(it, Entry(key, stage));
    return {true, std::move(stage)};
}

void ShaderManager::Remove(uint64_t key, const render::Shader* stage)
{
    vmk::shared_ptr<render::Shader> removed;
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto byKey = [](const Entry& entry, uint64_t value) { return entry.first < value; };
    for (auto it = std::lower_bound(m_stages.begin(), m_stages.end(), key, byKey);
         it != m_stages.end() && it->first == key; ++it) {
        if (it->second.get() == stage) {
            removed = std::move(it->second);
            m_stages.erase(it);
            break;
        }
    }
}

void ShaderManager::Release(uint64_t key, vmk::shared_ptr<render::Shader>& stage)
{
    // The last reference may go after the mutex, so a stage's GL deletion
    // never runs under it.
    vmk::shared_ptr<render::Shader> dropped = std::move(stage);
    if (!dropped) {
        return;
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto byKey = [](const Entry& entry, uint64_t value) { return entry.first < value; };
    auto it = std::lower_bound(m_stages.begin(), m_stages.end(), key, byKey);
    while (it != m_stages.end() && it->first == key && it->second != dropped) {
        ++it;
    }
    if (it == m_stages.end() || it->first != key) {
        // A stage whose compile failed left the list; its program drops it.
        if (dropped->GetCompileState() == ShaderCompileState::FAILED) {
            return;
        }
        ZUN_FAIL_NO_MESSAGE();
    }
    const vmk::shared_ptr<render::Shader>& cachedResource = it->second;
    ZUN_ASSERT(cachedResource == dropped);
    // The list's reference and ours: nobody else holds the stage.
    if (cachedResource.use_count() == 2) {
        m_stages.erase(it);
    }
}

vmk::shared_ptr<render::Shader> ShaderManager::Acquire(uint64_t key, const char* source, uint8_t flags)
{
    auto [created, stage] = GetOrCreate(key, source);
    if (created) {
        if (!stage->Compile(GetRecordName(), source, flags)) {
            Remove(key, stage.get());
        }
        return stage;
    }
    if (!stage->EnsureCompiled(GetRecordName(), source, flags)) {
        ZUN_FAIL_NO_MESSAGE();
    }
    return stage;
}

vmk::shared_ptr<render::Shader> ShaderManager::AcquireFromBinary(uint64_t key, const char* source,
                                                                 uint32_t binaryLength)
{
    auto [created, stage] = GetOrCreate(key, source);
    if (created) {
        stage->InitFromBinary(GetRecordName(), binaryLength);
    } else {
        stage->WaitForCompileEnd();
    }
    return stage;
}

uint32_t ShaderManager::GetStageCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return static_cast<uint32_t>(m_stages.size());
}

} // namespace zun
