#include "libs/graphics/kestrel7/materials/shaders/Shader.h"

#include "libs/graphics/kestrel7/effects/EffectManager.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/WarningChannel.h"

#include <algorithm>
#include <string>

namespace zun::graphics {

namespace {

WarningChannel g_shaderWarnings("Shader: ");

// Shaders are made on the drawing thread only; it numbers them, wrapping
// after 65535.
uint16_t g_nextShaderId = 0;

} // namespace

WarningChannel& Shader::GetWarnings()
{
    return g_shaderWarnings;
}

uint16_t Shader::GetNextId()
{
    return g_nextShaderId;
}

void Shader::SetNextId(uint16_t id)
{
    g_nextShaderId = id;
}

std::string Shader::DescribeDefines(const EffectDefines& defines)
{
    std::string text;
    for (uint32_t i = defines.FindFirst(); i < EffectDefines::COUNT; i = defines.FindNext(i)) {
        if (!text.empty()) {
            text += ' ';
        }
        text += EffectDefines::GetName(i);
    }
    return text.empty() ? std::string("(none)") : text;
}

Shader::Shader(ShaderType type, const std::string& vertexText, const std::string& pixelText, uint64_t sourceHash,
               const EffectDefines& defines, const VertexDeclaration& declaration, const EffectManager& effectManager,
               uint8_t compileFlags, int32_t tag)
    : m_type(type)
    , m_defines(defines)
    , m_tag(tag)
    , m_sourceHash(sourceHash)
    , m_program("")
    , m_compileFlags(static_cast<uint8_t>(compileFlags & SHADER_COMPILE_THREADED_ASYNC))
{
    const VertexElementDesc* elementDescs = declaration.GetElements();
    for (uint32_t i = 0; i < declaration.GetNumElements(); ++i) {
        ZUN_ASSERT(elementDescs[i].m_Name);
    }
    // The program clears the threaded bits on a device that cannot compile
    // on its workers; a failure only leaves it FAILED.
    m_program.Create(vertexText.c_str(), pixelText.c_str(), declaration.GetElements(), declaration.GetNumElements(),
                     static_cast<uint8_t>(m_compileFlags | SHADER_COMPILE_FAILURE_NOT_FATAL));
    m_compileFlags = static_cast<uint8_t>(m_program.GetCompileFlags() & SHADER_COMPILE_THREADED_ASYNC);
    m_id = g_nextShaderId++;
    if ((m_compileFlags & SHADER_COMPILE_THREADED) != 0) {
        // Set up by PollReady once the worker has linked it.
        return;
    }
    if (m_program.IsReady()) {
        SetUp(effectManager);
    } else {
        ReportFailure();
    }
}

Shader::~Shader() = default;

void Shader::SetUp(const EffectManager& effectManager)
{
    effectManager.SetupShaderProgram(m_program, m_defines);
    for (const EffectDefines& defines : m_pendingSetups) {
        effectManager.SetupShaderProgram(m_program, defines);
    }
    m_pendingSetups.clear();
    m_pendingSetups.shrink_to_fit();
    m_isSetUp = true;
}

void Shader::ReportFailure()
{
    if (m_failureReported) {
        return;
    }
    m_failureReported = true;
    const std::string defines = DescribeDefines(m_defines);
    g_shaderWarnings.Warn("program %u of shader type %u with defines %s did not compile or link; its drawables are "
                          "skipped",
                          static_cast<unsigned>(m_id), static_cast<unsigned>(ToIndex(m_type)), defines.c_str());
}

void Shader::PollPending(const EffectManager& effectManager)
{
    m_program.PreRender();
    if (m_isSetUp || m_failureReported) {
        return;
    }
    if ((m_compileFlags & SHADER_COMPILE_THREADED_ASYNC) == SHADER_COMPILE_THREADED) {
        m_program.WaitForCompile();
    }
    if (m_program.IsReady()) {
        SetUp(effectManager);
    } else if (HasFailed()) {
        ReportFailure();
    }
}

void Shader::ShareWithDefines(const EffectManager& effectManager, const EffectDefines& defines)
{
    if (defines == m_defines) {
        return;
    }
    if (m_isSetUp) {
        effectManager.SetupShaderProgram(m_program, defines);
    } else if (std::find(m_pendingSetups.begin(), m_pendingSetups.end(), defines) == m_pendingSetups.end()) {
        m_pendingSetups.push_back(defines);
    }
}

} // namespace zun::graphics
