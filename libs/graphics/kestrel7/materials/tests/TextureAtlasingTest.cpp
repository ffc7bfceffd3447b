// The per-draw atlas bindings: the meta vector a draw sends for an atlas,
// and the stipple cut-out declarations of the model-geometry programs.

#include "libs/graphics/kestrel7/effects/textureatlasing/TextureAtlasing.h"
#include "libs/graphics/kestrel7/materials/textureatlas/TextureAtlas.h"

#include <gtest/gtest.h>

namespace {

using namespace zun;
using namespace zun::graphics;

graphicutils::TextureAtlasDesc SquareDesc()
{
    graphicutils::TextureAtlasDesc desc;
    desc.m_values[graphicutils::TextureAtlasDesc::CELL_SIZE] = 64;
    desc.m_values[graphicutils::TextureAtlasDesc::CELLS_PER_SIDE] = 64;
    desc.m_values[graphicutils::TextureAtlasDesc::BORDER] = 4;
    desc.m_values[graphicutils::TextureAtlasDesc::BORDER_COMPRESSED] = 4;
    desc.m_values[graphicutils::TextureAtlasDesc::MIP_LIMIT] = 6;
    desc.m_values[graphicutils::TextureAtlasDesc::MIP_LIMIT_COMPRESSED] = 4;
    return desc;
}

TEST(TextureAtlasingTest, AtlasMetaTakesTheMipLimitOfTheAtlasKind)
{
    const TextureAtlas& plain =
        TextureAtlas::GetThreadTestAtlas(SquareDesc(), graphicutils::TextureAtlasUsage::USAGE_UNCOMPRESSED, false);
    const Vector4 meta = TextureAtlasing::GetAtlasMeta(plain);
    EXPECT_EQ(meta.x, 64.0f);
    EXPECT_EQ(meta.y, 64.0f);
    EXPECT_EQ(meta.z, 1.0f / 4096.0f);
    EXPECT_EQ(meta.w, 5.0f);

    const TextureAtlas& compressed =
        TextureAtlas::GetThreadTestAtlas(SquareDesc(), graphicutils::TextureAtlasUsage::USAGE_COMPRESSED, true);
    EXPECT_EQ(TextureAtlasing::GetAtlasMeta(compressed).w, 3.0f);
}

TEST(TextureAtlasingTest, StippleCutoutUniformsAreTwoIndentedLines)
{
    const std::string_view text = WriteStippleCutoutUniforms();
    EXPECT_EQ(text.size(), 115u);
    EXPECT_EQ(text,
              "   uniform highp vec4 uStippleCutoutPosDepthVisibility;\n"
              "   uniform highp vec4 uStippleCutoutStartRangeAndMinAlpha;\n");
}

} // namespace
