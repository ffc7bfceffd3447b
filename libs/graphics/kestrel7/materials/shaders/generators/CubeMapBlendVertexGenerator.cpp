#include "libs/graphics/kestrel7/materials/shaders/generators/CubeMapBlendVertexGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/generators/PaddedShaderText.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

CubeMapBlendVertexGenerator::CubeMapBlendVertexGenerator()
    : ShaderGenerator({}, {})
{
}

std::string CubeMapBlendVertexGenerator::Generate(const EffectManager&, const EffectDefines&) const
{
    static constexpr const char* TEXT = "attribute vec3 aPos;\n"
                                        "attribute vec2 aTexCoord;\n"
                                        "uniform int uCubemapFace;\n"
                                        "out vec3 vTexCoord;\n"
                                        "void main()\n"
                                        "{\n"
                                        "    gl_Position = vec4(aPos, 1.0);\n"
                                        "    vec2 s = aTexCoord;\n"
                                        "    if (uCubemapFace == 0) {\n"
                                        "        s = vec2(1.0) - s;\n"
                                        "        vTexCoord = vec3(1.0, 2.0 * s.y - 1.0, 2.0 * s.x - 1.0);\n"
                                        "    } else if (uCubemapFace == 1) {\n"
                                        "        s.y = 1.0 - s.y;\n"
                                        "        vTexCoord = vec3(-1.0, 2.0 * s.y - 1.0, 2.0 * s.x - 1.0);\n"
                                        "    } else if (uCubemapFace == 2) {\n"
                                        "        vTexCoord = vec3(2.0 * s.x - 1.0, 1.0, 2.0 * s.y - 1.0);\n"
                                        "    } else if (uCubemapFace == 3) {\n"
                                        "        s.y = 1.0 - s.y;\n"
                                        "        vTexCoord = vec3(2.0 * s.x - 1.0, -1.0, 2.0 * s.y - 1.0);\n"
                                        "    } else if (uCubemapFace == 4) {\n"
                                        "        s.y = 1.0 - s.y;\n"
                                        "        vTexCoord = vec3(2.0 * s.x - 1.0, 2.0 * s.y - 1.0, 1.0);\n"
                                        "    } else {\n"
                                        "        s = vec2(1.0) - s;\n"
                                        "        vTexCoord = vec3(2.0 * s.x - 1.0, 2.0 * s.y - 1.0, -1.0);\n"
                                        "    }\n"
                                        "}\n";
    ShaderSourceStream text = BeginPreamble(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS);
    text << PadShaderLines(TEXT);
    return text.GetText();
}

} // namespace zun::graphics
