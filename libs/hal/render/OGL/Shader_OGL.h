#pragma once
// Compiled GL shader stages, shared between programs.
//
// A program never compiles its stages itself: it asks the vertex or the
// pixel ShaderManager for the stage of a text, and every program whose text
// is byte-identical shares one GL shader object, which lives as long as some
// program holds it. The manager keys stages by the 32-bit hash of the text
// and compares the text itself on a hash match, so two texts that share a
// hash get a stage each.
//
// Compilation runs outside the manager's mutex: a second program that finds
// a stage still compiling waits for it.

#include "libs/hal/render/ContextResetId.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <utility>

namespace zun {

// 32-bit FNV-1 over the bytes: the key of a stage text, and of a program's
// sources.
uint32_t HashShaderText(const char* text, size_t length);

enum class ShaderCompileState : uint8_t {
    UNINITIALISED = 0,
    COMPILING = 1,
    FAILED = 2,
    READY = 3,
};

namespace render {

class Shader {
public:
    // The text this stage is compiled from.
    explicit Shader(vmk::string source);
    virtual ~Shader();

    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // GL_VERTEX_SHADER or GL_FRAGMENT_SHADER.
    virtual uint32_t GetShaderType() const = 0;

    // On a thread with a current GL context, from UNINITIALISED: compiles
    // the text and records its length as GPU memory under `recordName`.
    // True when a GL shader was made (READY), else FAILED.
    bool Compile(const char* recordName, const char* pShaderSourceStr, uint8_t flags);
    // Marks the stage as living only inside a program binary.
    void InitFromBinary(const char* recordName, uint32_t binaryLength);
    // For a stage found in a manager: waits for its compile, turns a binary
    // placeholder into a compiled stage, and answers whether it is READY
    // with a GL shader.
    bool EnsureCompiled(const char* recordName, const char* pShaderSourceStr, uint8_t flags);
    // Waits for a compile in progress, deletes the GL shader and returns to
    // UNINITIALISED.
    void Destroy();
    // Until the state is FAILED or READY.
    void WaitForCompileEnd() const;

    // 0 none, -1 a binary placeholder, else the GL name.
    int32_t GetNativeShader() const { return m_GLShader; }
    ShaderCompileState GetCompileState() const { return m_compileState.load(std::memory_order_acquire); }
    uint8_t GetCompileFlags() const { return m_compileFlags; }
    const vmk::string& GetSource() const { return m_source; }
    const ContextResetId& GetContextResetId() const { return m_contextResetId; }

protected:
    // Derived destructors: Destroy, then forget the GPU-memory record.
    void ReleaseRecord(const char* recordName);

private:
    ContextResetId m_contextResetId;
    std::atomic<ShaderCompileState> m_compileState{ShaderCompileState::UNINITIALISED};
    uint8_t m_compileFlags = 0;
    int32_t m_GLShader = 0;
    std::mutex m_mutex;
    const vmk::string m_source;
};

class VertexShader final : public Shader {
public:
    static constexpr const char* RECORD_NAME = "VertexShader";
    using Shader::Shader;
    ~VertexShader() override;
    uint32_t GetShaderType() const override;
};

class PixelShader final : public Shader {
public:
    static constexpr const char* RECORD_NAME = "PixelShader";
    using Shader::Shader;
    ~PixelShader() override;
    uint32_t GetShaderType() const override;
};

} // namespace render

// The stages of one kind (vertex or pixel), shared by text.
class ShaderManager {
public:
    // A manager of VertexShader or PixelShader stages.
    enum class Kind { VERTEX, PIXEL };

    ShaderManager(Kind kind, uint32_t reserve);
    // Releases what is left.
    ~ShaderManager();

    ShaderManager(const ShaderManager&) = delete;
    ShaderManager& operator=(const ShaderManager&) = delete;

    // The stage of the text under `key` (its hash), made UNINITIALISED and
    // listed when no listed stage has this text; `first` says it was made.
    std::pair<bool, vmk::shared_ptr<render::Shader>> GetOrCreate(uint64_t key, const char* source);
    // Unlists `stage` (a failed compile), so the next request compiles
    // afresh.
    void Remove(uint64_t key, const render::Shader* stage);
    // Empties the caller's pointer; the stage is destroyed when no program
    // holds it any more. A stage that failed and left the list is simply
    // dropped; any other stage the list lacks is fatal.
    void Release(uint64_t key, vmk::shared_ptr<render::Shader>& stage);
    // The compiled, shared stage of the text. A new stage that fails to
    // compile leaves the list and comes back not READY; a listed stage that
    // another program's compile left FAILED is fatal.
    vmk::shared_ptr<render::Shader> Acquire(uint64_t key, const char* source, uint8_t flags);
    // The stage under `key` for a program binary: a placeholder when new.
    vmk::shared_ptr<render::Shader> AcquireFromBinary(uint64_t key, const char* source, uint32_t binaryLength);

    uint32_t GetStageCount() const;
    const char* GetRecordName() const;

private:
    using Entry = std::pair<uint64_t, vmk::shared_ptr<render::Shader>>;

    vmk::shared_ptr<render::Shader> MakeStage(const char* source) const;

    const Kind m_kind;
    mutable std::mutex m_mutex;
    // Sorted by key; stages whose texts share a hash sit side by side.
    vmk::vector<Entry> m_stages;
};

} // namespace zun
