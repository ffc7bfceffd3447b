#pragma once
// Per-draw state that the batch renderers put into a program before a draw:
// the texture atlas of the drawn object with its material-settings texture
// and meta vector, and the tint and highlight values. Nothing here keeps
// state of its own. Drawing thread only.

#include "libs/math/Vector.h"

#include <cstdint>
#include <string_view>

namespace zun {
class DrawCallState;
class RenderContext;
} // namespace zun

namespace zun::graphics {

class Shader;
class TextureAtlas;
class TextureAtlasReference;

class TextureAtlasing {
public:
    // "uAtlasMeta": cells per side, cell size, 1 / texture resolution and
    // mip limit - 1, the compressed mip limit for compressed atlases.
    static Vector4 GetAtlasMeta(const TextureAtlas& atlas);

    // Binds the referenced atlas's texture at `atlasUnit` ("uTextureAtlas")
    // and its material-settings texture at `settingsUnit`
    // ("uTextureAtlasSettings") in the state's pipeline and sets
    // "uAtlasMeta". Nothing happens for an atlas unit of -1 or a reference
    // without an atlas. The shader must be ready and the settings unit set.
    static void Bind(DrawCallState& drawCallState, RenderContext& context, Shader& shader,
                     const TextureAtlasReference* pReference, int32_t atlasUnit, int32_t settingsUnit);
};

// "uTint" on a ready shader.
void SetTint(Shader& shader, const Vector4& colour);
// "uTint" and "uHighlightScale" on a ready shader.
void SetTintAndHighlight(Shader& shader, const Vector4& colour, float scale);

// The stipple cut-out uniform declarations the model-geometry pixel
// generators insert.
std::string_view WriteStippleCutoutUniforms();

} // namespace zun::graphics
