#include "libs/hal/render/BuiltInShaderLibrary.h"

#include "libs/hal/render/RenderStateValues.h"
#include "libs/hal/render/ShaderUtils.h"
#include "libs/vmk/Assert.h"

#include <cstddef>
#include <string>

namespace zun {

namespace {

constexpr VertexElementDesc VERTEX_COLOUR_ELEMENTS[] = {
    {0, "aPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0, 0},
    {0, "aColour", SHADER_INPUT_FORMAT_FLOAT4, 0, VERTEX_USAGE_COLOUR, 0, 0},
};

constexpr VertexElementDesc TEXTURE_ELEMENTS[] = {
    {0, "aPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, VERTEX_USAGE_POSITION, 0, 0},
    {0, "aTexCoord", SHADER_INPUT_FORMAT_FLOAT2, 0, VERTEX_USAGE_TEXCOORD, 0, 0},
};

static_assert(sizeof(VertexColourVertex) == 28 && sizeof(TextureVertex) == 20);

constexpr const char* VERTEX_COLOUR_VERTEX = "attribute vec3 aPosition;\n"
                                             "attribute vec4 aColour;\n"
                                             "uniform mat4 uWorldMat;\n"
                                             "uniform mat4 uViewProjMat;\n"
                                             "varying vec4 vColour;\n"
                                             "void main()\n"
                                             "{\n"
                                             "    vColour = aColour;\n"
                                             "    gl_Position = uViewProjMat * (uWorldMat * vec4(aPosition, 1.0));\n"
                                             "}\n";
constexpr const char* VERTEX_COLOUR_PIXEL = "varying vec4 vColour;\n"
                                            "void main()\n"
                                            "{\n"
                                            "    gl_FragColor = vColour;\n"
                                            "}\n";
constexpr const char* TEXTURE_VERTEX = "attribute vec3 aPosition;\n"
                                       "attribute vec2 aTexCoord;\n"
                                       "uniform mat4 uWorldMat;\n"
                                       "uniform mat4 uViewProjMat;\n"
                                       "varying vec2 vTexCoord;\n"
                                       "void main()\n"
                                       "{\n"
                                       "    vTexCoord = aTexCoord;\n"
                                       "    gl_Position = uViewProjMat * (uWorldMat * vec4(aPosition, 1.0));\n"
                                       "}\n";
constexpr const char* TEXTURE_PIXEL = "uniform sampler2D uTexture;\n"
                                      "varying vec2 vTexCoord;\n"
                                      "void main()\n"
                                      "{\n"
                                      "    gl_FragColor = texture2D(uTexture, vTexCoord);\n"
                                      "}\n";

void Build(ShaderProgram& program, const char* vertexBody, const char* pixelBody, const VertexElementDesc* pElements,
           uint32_t count)
{
    const std::string vertex = std::string(ShaderUtils::WriteShaderPreamble(SHADER_STAGE_VERTEX, {}).c_str()) + vertexBody;
    const std::string pixel = std::string(ShaderUtils::WriteShaderPreamble(SHADER_STAGE_PIXEL, {}).c_str()) + pixelBody;
    // Our own texts: a failure is fatal inside Create.
    program.Create(vertex.c_str(), pixel.c_str(), pElements, count, SHADER_THREAD_SAFE_CACHE);
}

} // namespace

BuiltInShaderLibrary::BuiltInShaderLibrary() : DeviceCallback(true, 1)
{
    Build(m_vertexColour, VERTEX_COLOUR_VERTEX, VERTEX_COLOUR_PIXEL, VERTEX_COLOUR_ELEMENTS, 2);
    Build(m_texture, TEXTURE_VERTEX, TEXTURE_PIXEL, TEXTURE_ELEMENTS, 2);
}

BuiltInShaderLibrary::~BuiltInShaderLibrary()
{
    m_texture.Destroy();
    m_vertexColour.Destroy();
}

const VertexElementDesc* BuiltInShaderLibrary::GetVertexColourElements()
{
    return VERTEX_COLOUR_ELEMENTS;
}

const VertexElementDesc* BuiltInShaderLibrary::GetTextureElements()
{
    return TEXTURE_ELEMENTS;
}

} // namespace zun
