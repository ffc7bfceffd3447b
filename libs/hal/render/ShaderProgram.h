#pragma once
// A GL shader program built from a vertex text, an optional pixel text and
// the vertex declaration whose elements name its attributes.
//
// The stages come from the device's shader managers, which share identical
// texts between programs. Element i of the declaration is bound to attribute
// location i before linking; after linking every active attribute must match
// its element in name, type and location (a mismatch is a fault in our own
// tables and fatal). Uniform locations are looked up once per name; uniform
// values go through the program's state cache, so unchanged values never
// reach GL.
//
// Programs are made, destroyed and re-created on the main thread. Uniform
// setters may be called from any thread when the program has
// SHADER_THREAD_SAFE_CACHE: the upload then reaches the render thread as a
// queued command with a copy of the values (docs/render-device.md).
//
// With SHADER_COMPILE_THREADED the stages compile and the program links as
// a job of the pool "TPSingleton", on the worker's secondary context; a sync
// fence inserted there after the link makes the program usable on the
// render-thread context, consumed once by WaitForCompile or by the
// end-of-frame command. Only a device with m_AsyncShaderPrograms (several
// contexts and sync objects) keeps the threaded flags: the forced OpenGL ES
// 2.0 profile has no sync objects, so there Create clears them and every
// program compiles and links on the calling thread. Program binaries never
// replace the sources: the fetch of this backend delivers no bytes.

#include "libs/hal/render/DeviceOnEndFrame.h"
#include "libs/hal/render/RenderResource.h"
#include "libs/hal/render/ShaderProgramStateCache.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/hal/render/SyncFence.h"
#include "libs/hal/render/VertexDeclaration.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallContainers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <atomic>
#include <cstdint>
#include <future>
#include <mutex>

namespace zun {

class RenderContext;

namespace render {
class Shader;
}

// A uniform name with its 64-bit FNV-1 hash, computed where the name is
// written down (usually at compile time). The hash alone keys the program's
// location cache.
class ShaderConstantName {
public:
    constexpr ShaderConstantName(const char* name) : m_name(name), m_hash(Hash(name)) {}

    constexpr const char* GetString() const { return m_name; }
    constexpr uint64_t GetHash() const { return m_hash; }

    static constexpr uint64_t Hash(const char* name)
    {
        uint64_t hash = 14695981039346656037ull;
        for (const char* p = name; p != nullptr && *p != '\0'; ++p) {
            hash *= 1099511628211ull;
            hash ^= static_cast<uint8_t>(*p);
        }
        return hash;
    }

private:
    const char* m_name;
    uint64_t m_hash;
};

enum class ShaderProgramLinkState : uint8_t {
    UNINITIALISED = 0,
    COMPILING = 1,
    LINKING = 2,
    LINK_PENDING = 3,
    LINK_CHECK_QUEUED = 4,
    FAILED = 5,
    READY = 6,
};

// A stage text and its 32-bit FNV-1 hash, the stage's key in its manager.
struct HashedShaderText {
    void Assign(const char* text);

    vmk::string m_text;
    uint32_t m_hash = 0;
};

class ShaderProgram : public RenderResource, public DeviceOnEndFrame {
public:
    // Setter flags: compare with the state cache and skip unchanged values;
    // invalidate the cached span after the upload.
    static constexpr uint32_t SET_COMPARE = 1;
    static constexpr uint32_t SET_INVALIDATE = 2;

    explicit ShaderProgram(const char* name);
    ~ShaderProgram() override;

    ShaderProgram(const ShaderProgram&) = delete;
    ShaderProgram& operator=(const ShaderProgram&) = delete;

    // Main or render thread. Compiles the stages and links; true when the
    // program is READY. A stage text with a compile error, or a link
    // failure, is fatal unless the flags (after clearing the threaded bits
    // the device cannot serve) are SHADER_COMPILE_THREADED_ASYNC or hold
    // SHADER_COMPILE_FAILURE_NOT_FATAL: the program then ends FAILED.
    bool Create(const char* vertexSource, const char* pixelSource, const VertexElementDesc* pVertexElemDescs,
                uint32_t numElements, uint8_t compileFlags);
    // From the stored sources, after Destroy or for a first creation.
    bool CreateFromSourceString();
    // Main thread: again after Destroy (from the binary when one was kept).
    bool Recreate();
    // Advances a link that completes in the background; nothing otherwise.
    void PreRender();
    // Main thread, after each frame of a threaded program: the render
    // thread consumes a fence the worker left.
    void OnEndFrame() override;
    // Main thread: releases the GL program and both stages.
    void Destroy();

    bool IsReady() const { return GetLinkState() == ShaderProgramLinkState::READY; }
    ShaderProgramLinkState GetLinkState() const { return m_linkState.load(std::memory_order_acquire); }
    // A thread with a current render context: the GL program after any
    // compile in progress ended, 0 when there is none. A linked program
    // with no fence left to consume, as every program is after its first
    // draw, answers here without the out-of-line wait (a draw binds its
    // program each time).
    uint32_t GetNativeShaderProgram()
    {
        if (IsReady() && !m_fencePending.load(std::memory_order_acquire)) {
            return m_GLProgramObject;
        }
        WaitForCompile();
        return m_GLProgramObject;
    }
    void WaitForCompile();

    // The uniform's location, -1 when the program lacks it (also cached).
    int32_t GetUniformLocation(const ShaderConstantName& constName);

    // Location setters; a location below 0 is ignored. The upload happens
    // on the render thread, only while the program is READY.
    void SetMatrices(int32_t location, uint32_t count, const float* pMatrices, uint32_t flags = SET_COMPARE);
    // 3x3 matrices, nine floats each.
    void SetMatrices3x3(int32_t location, uint32_t count, const float* pMatrices, uint32_t flags = SET_COMPARE);
    void SetFloatArray(int32_t location, uint32_t count, const float* pFloatArray, uint32_t flags = SET_COMPARE);
    void SetVectorArray(int32_t location, uint32_t count, const float* pVectors, uint32_t flags = SET_COMPARE);
    void SetVector4(int32_t location, const float* pVectors);
    // `pVectors` is 16-byte aligned; three values.
    void SetVector3(int32_t location, const float* pVectors);
    void SetVector4Components(int32_t location, float x, float y, float z, float w);
    void SetVector2(int32_t location, float x, float y);
    void SetFloat(int32_t location, float x);
    // A sampler's texture unit (or a boolean); never for a location that
    // SetSamplerImmediate sets.
    void SetSampler(int32_t location, int32_t unit);
    // Render thread: binds the program and sets the sampler to the unit
    // unless it already has it.
    void SetSamplerImmediate(int32_t location, int32_t unit);

    // The same by uniform name; nothing when the program lacks the uniform.
    void SetMatrices(const ShaderConstantName& name, uint32_t count, const float* pMatrices,
                     uint32_t flags = SET_COMPARE);
    void SetMatrices3x3(const ShaderConstantName& name, uint32_t count, const float* pMatrices,
                        uint32_t flags = SET_COMPARE);
    void SetFloatArray(const ShaderConstantName& name, uint32_t count, const float* pFloatArray,
                       uint32_t flags = SET_COMPARE);
    void SetVectorArray(const ShaderConstantName& name, uint32_t count, const float* pVectors,
                        uint32_t flags = SET_COMPARE);
    void SetVector4(const ShaderConstantName& name, const float* pVectors);
    void SetVector4Aligned(const ShaderConstantName& name, const float* pVectors);
    void SetVector3(const ShaderConstantName& name, const float* pVectors);
    void SetVector4Components(const ShaderConstantName& name, float x, float y, float z, float w);
    void SetVector2(const ShaderConstantName& name, float x, float y);
    void SetFloat(const ShaderConstantName& name, float x);
    void SetSampler(const ShaderConstantName& name, int32_t unit);

    // Binds the program on the context, or on the calling thread's.
    void Bind(RenderContext& context);
    void BindOnCurrentContext();

    const char* GetName() const { return m_name.c_str(); }
    uint8_t GetCompileFlags() const { return m_compileFlags; }
    const VertexDeclaration& GetVertexDeclaration() const { return m_vertexDecl; }
    const vmk::shared_ptr<render::Shader>& GetVertexShader() const { return m_VertexShader; }
    const vmk::shared_ptr<render::Shader>& GetPixelShader() const { return m_PixelShader; }
    int32_t GetAttachedShaderCount() const { return m_numAttachedShaders; }
    int32_t GetActiveUniformCount() const { return m_numActiveUniforms; }
    int32_t GetActiveAttributeCount() const { return m_numActiveAttributes; }
    uint32_t GetBinaryFormat() const { return m_BinaryFormat; }
    const ShaderProgramStateCache& GetStateCache() const { return m_stateCache; }

private:
    bool CompileAndLink();
    // The pool job of a threaded creation, on the worker's own context.
    void RunCompileJob();
    // Links, and when the link already ended checks it (a background link
    // is left LINK_PENDING for PreRender).
    void LinkAsync();
    // After a successful check: the binary, the fence of a threaded
    // program, READY.
    void FinishLink();
    void Link();
    bool CheckLink();
    // Keeps the program binary when the device offers one smaller than the
    // sources.
    void KeepBinary();
    bool CreateFromBinary();
    // Deletes the GL program and releases the stages (Destroy's GL half).
    void ReleaseGLObjects();
    // Runs `upload` with the program bound on the render thread: at once on
    // it, else as a queued command that checks the program still lives.
    template <class Upload>
    void SubmitUpload(Upload&& upload);

    VertexDeclaration m_vertexDecl;
    HashedShaderText m_vertexSource;
    vmk::shared_ptr<render::Shader> m_VertexShader;
    HashedShaderText m_pixelSource;
    vmk::shared_ptr<render::Shader> m_PixelShader;
    vmk::vector<uint8_t> m_Binary;
    int32_t m_numAttachedShaders = 0;
    int32_t m_numActiveUniforms = 0;
    int32_t m_numActiveAttributes = 0;
    vmk::string m_name;
    uint8_t m_compileFlags = 0;
    std::atomic<ShaderProgramLinkState> m_linkState{ShaderProgramLinkState::UNINITIALISED};
    ShaderProgramStateCache m_stateCache;
    // Units set through SetSamplerImmediate; render thread.
    vmk::flat_map<int32_t, int32_t> m_samplerStateCache;
    // glGetUniformLocation results by name hash, -1 included; the first 32
    // names live inside the program.
    boost::container::flat_map<uint64_t, int32_t, std::less<uint64_t>,
                               vmk::small_vector<std::pair<uint64_t, int32_t>, 32>>
        m_uniformLocations;
    std::mutex m_cacheMutex;
    uint32_t m_GLProgramObject = 0;
    uint32_t m_BinaryFormat = 0;
    // The last pool job of a threaded program; the owner's thread.
    std::future<void> m_compileJob;
    // Inserted by the job after a successful link; set before READY, so a
    // thread that sees READY sees the fence.
    SyncFence m_syncFence;
    std::atomic<bool> m_fencePending{false};
};

} // namespace zun
