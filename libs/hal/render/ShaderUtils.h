#pragma once
// GLSL texts for this device, and compiling them.
//
// Every stage text is a preamble followed by the shader's own source. The
// preamble adapts one shader dialect to the device: it enables the optional
// extensions the device has, renames texture functions by GLSL version,
// sets default precisions per stage, and defines the compatibility macros and
// helper functions the sources use (texture2DLodCompat, shadow2DCompat,
// textureGatherCompat, Mat4ToMat3, isNaN, GetVec4ElementByNonConst...). It has
// no version directive: the device always reports GLSL 1.10, and the driver
// reads a text without one as GLSL ES 1.00.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

struct RenderDeviceCaps;

// Compile flags of shader programs, which their stages keep.
// Compile and link as a thread-pool job.
constexpr uint8_t SHADER_COMPILE_THREADED = 1;
// With the above: compile and link failures are not fatal, and links may
// complete in the background.
constexpr uint8_t SHADER_COMPILE_ASYNC = 2;
constexpr uint8_t SHADER_COMPILE_THREADED_ASYNC = 3;
// Uniform locations may be looked up from any thread.
constexpr uint8_t SHADER_THREAD_SAFE_CACHE = 4;
// A compile or link failure is a result, never fatal, whatever the other
// flags (generated programs: their owner keeps the failed program unready).
constexpr uint8_t SHADER_COMPILE_FAILURE_NOT_FATAL = 8;

// Whether a compile or link failure under `flags` only fails the program.
constexpr bool IsShaderFailureNotFatal(uint8_t flags)
{
    return flags == SHADER_COMPILE_THREADED_ASYNC || (flags & SHADER_COMPILE_FAILURE_NOT_FATAL) != 0;
}

// The five precision kinds of a preamble, in this order.
struct ShaderPrecisions {
    int32_t m_Float = 0;
    int32_t m_Int = 0;
    int32_t m_Sampler2D = 0;
    int32_t m_Sampler2DShadow = 0;
    int32_t m_Sampler3D = 0;
};

class ShaderUtils {
public:
    // A stage text that begins with the device's preamble for the stage
    // (SHADER_STAGE_VERTEX or SHADER_STAGE_PIXEL; any other is fatal). Each
    // precision is the larger of the request and the stage's floor. The
    // caller appends its source.
    static vmk::string WriteShaderPreamble(uint32_t shaderType, const ShaderPrecisions& requested);
    // The preamble for a GLSL version, a stage and its effective precisions,
    // with the optional parts the capabilities switch on.
    static vmk::string BuildShaderPreamble(const RenderDeviceCaps& caps, int32_t glslMajor, int32_t glslMinor,
                                           uint32_t shaderType, const ShaderPrecisions& precisions);
    // The constant-index and element macros for arrays of `size`.
    static vmk::string GetArrayIndexMacros(uint32_t size);
    // For generated texts that write their varyings with in and out: maps
    // them to varying on GLSL 1.0 to 1.20, and undoes that; empty otherwise.
    static const char* GetInOutDefines();
    static const char* GetInOutUndefines();

    // Compiles a stage on the calling thread's GL context. The GL shader
    // name, or 0. A compile error with a driver log is fatal unless `flags`
    // are SHADER_COMPILE_THREADED_ASYNC or hold
    // SHADER_COMPILE_FAILURE_NOT_FATAL; the listing and the log go to the
    // render warnings either way.
    static uint32_t CompileShader(const char* pShaderSourceStr, uint32_t shaderType, uint8_t flags);

    // "Line 1: ...\n" for every line of the text, as the failure listings
    // show sources.
    static vmk::string NumberLines(const char* text);
};

} // namespace zun
