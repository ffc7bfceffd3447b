#include "libs/graphics/kestrel7/materials/shaders/generators/ColouredGeometryPixelGenerator.h"

#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

ColouredGeometryPixelGenerator::ColouredGeometryPixelGenerator()
    : ShaderGenerator({VERTEX_COLOUR}, {})
{
}

std::string ColouredGeometryPixelGenerator::Generate(const EffectManager&, const EffectDefines&) const
{
    ShaderSourceStream text = BeginPreamble(SHADER_STAGE_PIXEL, PIXEL_PRECISIONS);
    text << "in vec4 vVertexAlbedo;\nvoid main()\n{\n   gl_FragColor = vVertexAlbedo;\n}\n";
    return text.GetText();
}

} // namespace zun::graphics
