#include "libs/hal/render/ShaderUtils.h"

#include "libs/hal/render/OGL/GLUtils.h"
#include "libs/hal/render/OGL/RenderTypesInc_OGL.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/render/RenderLog.h"
#include "libs/vmk/Assert.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace zun {

namespace {

// "Version above m.n": major > m, or major m and minor > n.
bool GLSLVersionAbove(int32_t major, int32_t minor, int32_t aboveMajor, int32_t aboveMinor)
{
    return major > aboveMajor || (major == aboveMajor && minor > aboveMinor);
}

// The default-precision line of one kind: 2 high, 0 low, anything else
// medium.
void AppendPrecision(vmk::string& text, const char* prefix, const char* kind, int32_t precision)
{
    text += prefix;
    text += precision == 2 ? "highp " : precision == 0 ? "lowp " : "mediump ";
    text += kind;
    text += ";\n";
}

void AppendDecimal(vmk::string& text, uint32_t value)
{
    char digits[16];
    const int length = snprintf(digits, sizeof(digits), "%u", value);
    text.append(digits, static_cast<size_t>(length));
}

} // namespace

vmk::string ShaderUtils::WriteShaderPreamble(uint32_t shaderType, const ShaderPrecisions& requested)
{
    const RenderDeviceCaps& caps = RenderDevice::Instance().GetDeviceCaps();
    const std::array<int32_t, 5>* pFloors = nullptr;
    if (shaderType == GL_VERTEX_SHADER) {
        pFloors = &caps.m_VertexPrecisionFloors;
    } else if (shaderType == GL_FRAGMENT_SHADER) {
        pFloors = &caps.m_PixelPrecisionFloors;
    } else {
        ZUN_FAIL("Unknown shader type");
    }
    const std::array<int32_t, 5>& floors = *pFloors;
    ShaderPrecisions effective;
    effective.m_Float = std::max(floors[0], requested.m_Float);
    effective.m_Int = std::max(floors[1], requested.m_Int);
    effective.m_Sampler2D = std::max(floors[2], requested.m_Sampler2D);
    effective.m_Sampler2DShadow = std::max(floors[3], requested.m_Sampler2DShadow);
    effective.m_Sampler3D = std::max(floors[4], requested.m_Sampler3D);
    return BuildShaderPreamble(caps, caps.m_GLSLVerMajor, caps.m_GLSLVerMinor, shaderType, effective);
}

vmk::string ShaderUtils::BuildShaderPreamble(const RenderDeviceCaps& caps, int32_t major, int32_t minor,
                                             uint32_t shaderType, const ShaderPrecisions& precisions)
{
    vmk::string text;
    text.reserve(4096);
    text += "\n/***************************************************/\n"
            "/***************** GLSL Header *********************/\n"
            "/***************************************************/\n";
    text += "#ifdef GL_EXT_gpu_shader4\n\t#extension GL_EXT_gpu_shader4 : enable\n#endif\n";
    text += "#ifdef GL_ARB_gpu_shader5\n\t#extension GL_ARB_gpu_shader5 : enable\n#endif\n";
    text += "#ifdef GL_ARB_derivative_control\n\t#extension GL_ARB_derivative_control : enable\n#endif\n";
    if (caps.m_TextureGather) {
        text += "\n#ifdef GL_ARB_texture_gather\n    #extension GL_ARB_texture_gather : enable\n#endif\n";
    }
    if (caps.m_StandardDerivatives) {
        text += "\n#extension GL_OES_standard_derivatives : enable\n";
    }
    if (caps.m_FragDepth) {
        text += "\n#extension GL_EXT_frag_depth : enable\n#define gl_FragDepth gl_FragDepthEXT\n";
    }
    if (caps.m_ShaderTextureLOD) {
        text += "\n#ifdef GL_EXT_shader_texture_lod\n    #extension GL_EXT_shader_texture_lod : enable\n"
                "    #define texture2DLod texture2DLodEXT\n    #define textureCubeLod textureCubeLodEXT\n"
                "    #define texture2DGrad texture2DGradEXT\n#endif\n";
    }
    if (caps.m_3DTextures) {
        text += "\n#extension GL_OES_texture_3D : enable\n";
    }
    text += "\n#define KVR_MOBILE 1\n";
    text += "\n#define OGLES2_BACKEND\n";
    text += "\n#define shadow2DCompat texture\n";
    if (GLSLVersionAbove(major, minor, 1, 29)) {
        text += "\n#undef textureCube\n#define textureCube texture\n\n#undef texture2D\n#define texture2D texture\n"
                "\n#undef texture3D\n#define texture3D texture\n\n#undef texture2DLod\n#define texture2DLod textureLod\n"
                "\n#undef textureCubeLod\n#define textureCubeLod textureLod\n\n#undef texture2DGrad\n"
                "#define texture2DGrad textureGrad\n";
    }
    if (major == 1 && minor <= 20) {
        text += "#define in varying\n#define out varying\n\n";
        text += "#if !defined(flat)\n    #define flat\n#endif\n#if !defined(smooth)\n    #define smooth\n#endif\n"
                "#if !defined(noperspective)\n    #define noperspective\n#endif\n\n";
    }
    if (caps.m_MultisampleTextures) {
        text += "\n#define MSAA_AVAILABLE\n";
    }
    if (caps.m_TextureOffsetLevel >= 2) {
        text += "\n#define TEXTURE_OFFSET_AVAILABLE\n";
    }
    text += "\n#define GRAPHICS_QUALITY_LOW 0\n#define GRAPHICS_QUALITY_MEDIUM 1\n#define GRAPHICS_QUALITY_HIGH 2\n"
            "#define GRAPHICS_QUALITY_ULTRA 3\n";
    AppendPrecision(text, "\n    precision ", "float", precisions.m_Float);
    AppendPrecision(text, "\nprecision ", "int", precisions.m_Int);
    AppendPrecision(text, "\nprecision ", "sampler2D", precisions.m_Sampler2D);
    if (caps.m_2DArrayTextures) {
        AppendPrecision(text, "\nprecision ", "sampler2DArray", precisions.m_Sampler2D);
    }
    if (shaderType == GL_FRAGMENT_SHADER) {
        text += "\n#define SHADER_TYPE_PIXEL\n";
        if (caps.m_MultisampleTextures) {
            AppendPrecision(text, "\nprecision ", "sampler2DMS", precisions.m_Sampler2D);
            if (caps.m_MultisampleTextureArrays) {
                AppendPrecision(text, "\nprecision ", "sampler2DMSArray", precisions.m_Sampler2D);
            }
        }
        if (caps.m_HardwarePCF && caps.m_DepthTextures) {
            AppendPrecision(text, "\nprecision ", "sampler2DShadow", precisions.m_Sampler2DShadow);
        }
        if (caps.m_3DTextures) {
            AppendPrecision(text, "\nprecision ", "sampler3D", precisions.m_Sampler3D);
        }
        if (caps.m_ShaderTextureLOD && GLSLVersionAbove(major, minor, 1, 19)) {
            text += "\n#define shadow2DLodCompat texture2DLod\n";
        } else {
            text += "\n#define shadow2DLodCompat(shadowMap, texCoord, lod) shadow2DCompat(shadowMap, texCoord)\n";
        }
        if (caps.m_ShaderTextureLOD) {
            text += "\n#define texture2DLodCompat texture2DLod\n";
            text += "\n#define textureCubeLodCompat textureCubeLod\n";
        } else {
            text += "\n#define texture2DLodCompat(sampler, texCoord, lod) texture2D(sampler, texCoord, lod)\n";
            text += "\n#define textureCubeLodCompat(sampler, texCoord, lod) textureCube(sampler, texCoord, lod)\n";
        }
        text += "\nvec4 textureGatherCompat(sampler2D sampler, vec2 texCoord, vec2 viewportScale)\n{\n"
                "   vec2 uv10 = texCoord + vec2(viewportScale.x, 0.0);\n"
                "   vec2 uv01 = texCoord + vec2(0.0, viewportScale.y);\n"
                "   vec2 uv11 = texCoord + viewportScale.xy;\n"
                "   vec4 gatherResult;\n"
                "   gatherResult[0] = float(texture2DLodCompat(sampler, texCoord, 0.0));\n"
                "   gatherResult[1] = float(texture2DLodCompat(sampler, uv10, 0.0));\n"
                "   gatherResult[2] = float(texture2DLodCompat(sampler, uv01, 0.0));\n"
                "   gatherResult[3] = float(texture2DLodCompat(sampler, uv11, 0.0));\n"
                "   return gatherResult;\n}\n";
        if (GLSLVersionAbove(major, minor, 1, 20)) {
            text += "\nout vec4 gl_FragColor;\n";
        }
    }
    if (caps.m_UniformBuffers && GLSLVersionAbove(major, minor, 1, 39)) {
        text += "\n#define UNIFORM_BUFFER_BEGIN(name) layout (std140) uniform name { \n#define UNIFORM_BUFFER_END }; \n";
    } else {
        text += "\n#define UNIFORM_BUFFER_BEGIN(name) \n#define UNIFORM_BUFFER_END\n";
    }
    if (GLSLVersionAbove(major, minor, 1, 19)) {
        text += "\nmat3 Mat4ToMat3(const mat4 inputMatrix)\n{\n    return mat3(inputMatrix);\n}\n";
    } else {
        text += "\nmat3 Mat4ToMat3(const mat4 inputMatrix)\n{\n    return mat3(inputMatrix[0][0], inputMatrix[0][1], "
                "inputMatrix[0][2], inputMatrix[1][0], inputMatrix[1][1], inputMatrix[1][2], inputMatrix[2][0], "
                "inputMatrix[2][1], inputMatrix[2][2]);\n}\n";
    }
    text += "\nbool isNaN(float val)\n{\n    return (val < 0.0 || 0.0 < val || val == 0.0) ? false : true;\n}\n";
    text += "\n\n#ifndef GL_ARB_derivative_control\n    #define dFdxFine dFdx\n    #define dFdyFine dFdy\n"
            "    #define fwidthFine fwidth\n#endif\n\n";
    text += GetArrayIndexMacros(4);
    text += GetArrayIndexMacros(32);
    text += "\nfloat GetVec4ElementByNonConst(int index, const vec4 vector)\n{\n   return vector[index];\n}\n"
            "\nhighp float GetVec4ElementByNonConstHighP(int index, const highp vec4 vector)\n{\n"
            "   return vector[index];\n}\n";
    text += "\n/***************************************************/\n\n";
    return text;
}

vmk::string ShaderUtils::GetArrayIndexMacros(uint32_t size)
{
    vmk::string text = "\n#define GetConstantIndex";
    AppendDecimal(text, size);
    text += "(index) (index)\n#define GetVec4ArrayElementByNonConst";
    AppendDecimal(text, size);
    text += "(index, vectorArray) (vectorArray[index])\n#define GetVec4ArrayElementByNonConstHighP";
    AppendDecimal(text, size);
    text += "(index, vectorArray) (vectorArray[index])\n";
    return text;
}

const char* ShaderUtils::GetInOutDefines()
{
    const RenderDeviceCaps& caps = RenderDevice::Instance().GetDeviceCaps();
    return caps.m_GLSLVerMajor == 1 && caps.m_GLSLVerMinor <= 20 ? "\n#define in varying\n#define out varying\n" : "";
}

const char* ShaderUtils::GetInOutUndefines()
{
    const RenderDeviceCaps& caps = RenderDevice::Instance().GetDeviceCaps();
    return caps.m_GLSLVerMajor == 1 && caps.m_GLSLVerMinor <= 20
               ? "\n#ifdef in\n#undef in\n#endif\n#ifdef out\n#undef out\n#endif\n"
               : "";
}

vmk::string ShaderUtils::NumberLines(const char* text)
{
    vmk::string listing;
    std::string_view rest = text != nullptr ? std::string_view(text) : std::string_view();
    uint32_t line = 1;
    while (!rest.empty()) {
        const size_t end = rest.find('\n');
        listing += "Line ";
        AppendDecimal(listing, line++);
        listing += ": ";
        listing += rest.substr(0, end);
        listing += "\n";
        if (end == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(end + 1);
    }
    return listing;
}

uint32_t ShaderUtils::CompileShader(const char* pShaderSourceStr, uint32_t shaderType, uint8_t flags)
{
    ZUN_ASSERT(pShaderSourceStr);
    const GLuint shader = ZUN_GL(glCreateShader(shaderType));
    CheckGLCall("glCreateShader");
    if (shader == 0) {
        return 0;
    }
    ZUN_GL(glShaderSource(shader, 1, &pShaderSourceStr, nullptr));
    CheckGLCall("glShaderSource");
    ZUN_GL(glCompileShader(shader));
    CheckGLCall("glCompileShader");
    GLint compiled = GL_FALSE;
    ZUN_GL(glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled));
    CheckGLCall("glGetShaderiv GL_COMPILE_STATUS");
    if (compiled != GL_FALSE) {
        return shader;
    }
    GLint logLength = 0;
    ZUN_GL(glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &logLength));
    CheckGLCall("glGetShaderiv GL_INFO_LOG_LENGTH");
    if (logLength > 1) {
        const vmk::string listing = NumberLines(pShaderSourceStr);
        vmk::string log(static_cast<size_t>(logLength) + 1, '\0');
        ZUN_GL(glGetShaderInfoLog(shader, logLength, nullptr, log.data()));
        CheckGLCall("glGetShaderInfoLog");
        WarnRenderText("Shader did not compile: ", log.c_str());
        WarnRenderText("", listing);
        if (!IsShaderFailureNotFatal(flags)) {
            ZUN_FAIL("Shaderutils: Error compiling shader!");
        }
    }
    ZUN_GL(glDeleteShader(shader));
    CheckGLCall("glDeleteShader");
    return 0;
}

} // namespace zun
