#include "libs/graphics/kestrel7/materials/shaders/ViewTransformsBlock.h"

namespace zun::graphics {

std::string WriteViewTransformsBlock()
{
    return "\n"
           "UNIFORM_BUFFER_BEGIN(ViewTransforms)\n"
           "   uniform highp vec3 uCameraPosition;\n"
           "   uniform highp mat4 uViewMatrix;\n"
           "   uniform highp mat4 uProjectionMatrix;\n"
           "   uniform highp mat4 uViewProjMatrix;\n"
           "   uniform highp vec4 uZBufferParams;\n"
           "UNIFORM_BUFFER_END\n";
}

} // namespace zun::graphics
