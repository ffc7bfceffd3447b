#include "libs/graphics/kestrel7/materials/shaders/generators/ColouredGeometryVertexGenerator.h"

#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"
#include "libs/hal/render/RenderStateValues.h"

namespace zun::graphics {

namespace {

using enum EffectDefine;

} // namespace

ColouredGeometryVertexGenerator::ColouredGeometryVertexGenerator()
    : ShaderGenerator({VIEW_TRANSFORMS, VERTEX_COLOUR}, {})
{
}

std::string ColouredGeometryVertexGenerator::Generate(const EffectManager&, const EffectDefines&) const
{
    ShaderSourceStream text = BeginPreamble(SHADER_STAGE_VERTEX, VERTEX_PRECISIONS);
    text << "attribute vec3 aVertexPosition;\nattribute vec4 aVertexColour;\nuniform mat4 uModelMatrix;\n";
    text << WriteViewTransformsBlock();
    text << "out vec4 vVertexAlbedo;\n\nvoid main()\n{\nvec4 position = uModelMatrix * vec4(aVertexPosition, 1.0);\n"
            "position = uViewProjMatrix * position;\nvVertexAlbedo = aVertexColour;\ngl_Position = position;\n}\n";
    return text.GetText();
}

} // namespace zun::graphics
