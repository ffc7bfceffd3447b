#pragma once
// One generated vertex and pixel program of a shader type for one effect
// define set, with the running number draw sort keys group by.
//
// Shared by reference (std::shared_ptr, made with make_shared) between the
// shader cache, which holds every Shader for its own life, and the shader
// slots of any number of drawables. Everything here runs on the thread that
// prepares and issues draws; only the compile and link may run on a pool
// worker.
//
// A Shader is compiling, then ready but not set up (threaded programs, until
// the next PollReady), then set up. A program that fails to compile or link
// is never fatal: the Shader stays not ready for good, renderers skip it,
// and one warning names its type and defines.

#include "libs/graphics/kestrel7/effects/EffectDefines.h"
#include "libs/graphics/kestrel7/materials/shaders/ShaderType.h"
#include "libs/hal/render/ShaderProgram.h"
#include "libs/vmk/Assert.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zun {
class WarningChannel;
}

namespace zun::graphics {

class EffectManager;

class Shader {
public:
    // The render-pass type of a request made outside the passes (the sky
    // box).
    static constexpr int32_t TAG_NONE = -1;

    // Creates and compiles the program (on a pool worker when the flags ask
    // for SHADER_COMPILE_THREADED and the device can). Without threading
    // the effects set the program up at once.
    Shader(ShaderType type, const std::string& vertexText, const std::string& pixelText, uint64_t sourceHash,
           const EffectDefines& defines, const VertexDeclaration& declaration, const EffectManager& effectManager,
           uint8_t compileFlags, int32_t tag);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Set up and usable for drawing.
    bool IsReady() const
    {
        ZUN_ASSERT(!m_isSetUp || m_program.IsReady());
        return m_isSetUp;
    }
    // The program failed to compile or link: it will never be ready.
    bool HasFailed() const { return m_program.GetLinkState() == ShaderProgramLinkState::FAILED; }

    // Advances a pending compile and sets the program up once it is ready.
    // A threaded compile without SHADER_COMPILE_ASYNC is waited for. A set-up
    // program has nothing pending, so that case costs one test.
    void PollReady(const EffectManager& effectManager)
    {
        if (!m_isSetUp) {
            PollPending(effectManager);
        }
    }
    // A request for other defines generated the same texts and shares this
    // program: the effects of those defines set it up too, now or when it
    // becomes ready.
    void ShareWithDefines(const EffectManager& effectManager, const EffectDefines& defines);
    // Blocks until the compile and link have ended.
    void WaitForCompile() { m_program.WaitForCompile(); }

    ShaderType GetType() const { return m_type; }
    // The first requester's defines.
    const EffectDefines& GetDefines() const { return m_defines; }
    uint16_t GetId() const { return m_id; }
    int32_t GetTag() const { return m_tag; }
    uint64_t GetSourceHash() const { return m_sourceHash; }
    // SHADER_COMPILE_THREADED and SHADER_COMPILE_ASYNC as the device kept
    // them.
    uint8_t GetCompileFlags() const { return m_compileFlags; }
    ShaderProgram& GetProgram() { return m_program; }
    const ShaderProgram& GetProgram() const { return m_program; }

    // Where the failure warnings go (tests install a sink).
    static WarningChannel& GetWarnings();
    // The number the next Shader takes; tests start it near the wrap.
    static uint16_t GetNextId();
    static void SetNextId(uint16_t id);
    // "NAME NAME ..." in ascending define order, "(none)" for the empty set.
    static std::string DescribeDefines(const EffectDefines& defines);

private:
    void PollPending(const EffectManager& effectManager);
    void SetUp(const EffectManager& effectManager);
    void ReportFailure();

    ShaderType m_type;
    EffectDefines m_defines;
    uint16_t m_id = 0;
    int32_t m_tag;
    uint64_t m_sourceHash;
    ShaderProgram m_program;
    uint8_t m_compileFlags;
    bool m_isSetUp = false;
    bool m_failureReported = false;
    // Defines of sharing requests that wait for the program to be ready.
    std::vector<EffectDefines> m_pendingSetups;
};

} // namespace zun::graphics
