// The bridge's shader library: its own sources inflate with their includes
// expanded once, each text is made once and kept, numbers outside the
// library answer null, and include cycles and unknown names end cleanly.

#include "libs/tidemark/etrendercore/ShaderSourceProvider.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

namespace {

using zun::tidemark::EmbeddedShaderSource;
using zun::tidemark::ShaderlibShims;
using zun::tidemark::ShaderSourceProvider;

size_t Count(const std::string& text, const std::string& what)
{
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

TEST(ShaderSourceProviderTest, TheBridgesSourcesExpandTheirIncludesOnceAndAreKept)
{
    ShaderSourceProvider& provider = ShaderSourceProvider::Instance();
    for (int32_t number = 0; number < ShaderSourceProvider::BRIDGE_SOURCE_COUNT; ++number) {
        const char* pText = provider.GetSource(number);
        ASSERT_NE(pText, nullptr) << number;
        EXPECT_EQ(std::string(pText).find("#include"), std::string::npos) << number;
    }
    const std::string pixel = provider.GetSource(ShaderSourceProvider::CANVAS_PIXEL);
    EXPECT_EQ(Count(pixel, "vec4 BridgeArgbTexel"), 1u);
    const std::string scene = provider.GetSource(ShaderSourceProvider::SCENE_PIXEL);
    EXPECT_EQ(Count(scene, "vec4 BridgeArgbTexel"), 1u);
    EXPECT_EQ(Count(scene, "vec3 BridgeApplyFog"), 1u);
    const uint32_t expansions = provider.GetExpansionCount();
    EXPECT_EQ(provider.GetSource(ShaderSourceProvider::SCENE_PIXEL), provider.GetSource(ShaderSourceProvider::SCENE_PIXEL));
    EXPECT_EQ(provider.GetExpansionCount(), expansions) << "made once";
    for (int32_t number : {-1, 6, 110, 100000}) {
        EXPECT_EQ(provider.GetSource(number), nullptr) << number;
    }
}

TEST(ShaderSourceProviderTest, EveryEngineLibraryNumberIsServedExpanded)
{
    ShaderSourceProvider& provider = ShaderSourceProvider::Instance();
    uint32_t withFile = 0;
    for (int32_t number = ShaderSourceProvider::FIRST_LIBRARY_SOURCE; number < ShaderSourceProvider::SOURCE_COUNT;
         ++number) {
        const char* pText = provider.GetSource(number);
        ASSERT_NE(pText, nullptr) << number;
        const std::string text = pText;
        EXPECT_EQ(text.find("#include"), std::string::npos) << number;
        if (ShaderSourceProvider::GetLibrarySourceFile(number) != nullptr) {
            ++withFile;
            EXPECT_NE(text.find("// Library source " + std::to_string(number)), std::string::npos) << number;
        } else {
            EXPECT_EQ(text, "// Shader library source " + std::to_string(number) + ": not used.\n");
        }
    }
    EXPECT_GE(withFile, 10u);
    // What the generated programs rely on, by number.
    const struct {
        int32_t m_number;
        const char* m_what;
    } DEFINES[] = {
        {28, "highp float UnpackRGBAToFloat(vec4 packedValue)"},
        {28, "vec2 PackFloatToVec2(highp float value)"},
        {41, "#define SAMPLER_2D_AUTO_MULTISAMPLE sampler2D"},
        {54, "float GetSunlightShadowAttenuation("},
        {74, "vec3 EvaluatePointLights("},
        {75, "float GetPointLightShadowAttenuation("},
        {83, "void getTextureSettings(vec2 slotXY, out TextureSettings settings)"},
        {83, "void getTexel(vec2 uv, vec4 textureMeta1, vec4 atlasMeta, float wrapping, sampler2D atlas, out vec4 texel)"},
        {88, "vec2 MaterialSettingsTexelUV("},
    };
    for (const auto& entry : DEFINES) {
        EXPECT_NE(std::string(provider.GetSource(entry.m_number)).find(entry.m_what), std::string::npos)
            << entry.m_number << ": " << entry.m_what;
    }
}

struct DeflatedSet {
    std::vector<std::vector<unsigned char>> m_packed;
    std::vector<std::string> m_texts;
    std::vector<EmbeddedShaderSource> m_sources;

    void Add(const char* pName, const std::string& text)
    {
        uLongf size = compressBound(uLong(text.size()));
        std::vector<unsigned char> packed(size);
        EXPECT_EQ(compress(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), uLong(text.size())), Z_OK);
        packed.resize(size);
        m_packed.push_back(std::move(packed));
        m_sources.push_back({pName, nullptr, uint32_t(size), uint32_t(text.size())});
    }
    const EmbeddedShaderSource* Sources()
    {
        for (size_t i = 0; i < m_sources.size(); ++i) {
            m_sources[i].m_pData = m_packed[i].data();
        }
        return m_sources.data();
    }
};

TEST(ShaderSourceProviderTest, CyclesUnknownNamesAndBadDataEndCleanly)
{
    DeflatedSet set;
    set.Add("A.glsl", "a1\n#include \"B.glsl\"\na2\n");
    set.Add("B.glsl", "b1\n  #include \"A.glsl\"\n#include \"Missing.glsl\"\n#include \"C.glsl\"\nb2\n");
    set.Add("C.glsl", "#include \"C.glsl\"\nc\n");
    set.Add("Bad.glsl", "not what the sizes say");
    const EmbeddedShaderSource* pSources = set.Sources();
    EXPECT_EQ(ShaderSourceProvider::Expand(pSources, 4, 0), "a1\nb1\nc\nb2\na2\n");
    EXPECT_EQ(ShaderSourceProvider::Expand(pSources, 4, 2), "c\n");
    EXPECT_EQ(ShaderSourceProvider::Expand(pSources, 4, 9), "");
    // A declared size the data does not inflate to, and truncated data.
    set.m_sources[3].m_size += 5;
    EXPECT_EQ(ShaderSourceProvider::Expand(pSources, 4, 3), "");
    set.m_sources[0].m_packedSize /= 2;
    EXPECT_EQ(ShaderSourceProvider::Expand(pSources, 4, 0), "");
}

TEST(ShaderlibShimsTest, TheCubeSnippetDefinesWhatThePixelStagesCall)
{
    for (bool srgb : {false, true}) {
        const std::string snippet = ShaderlibShims::ReportTextureCubeUnsupported(srgb);
        EXPECT_NE(snippet.find("vec4 textureCubeSRGB(samplerCube"), std::string::npos);
        EXPECT_NE(snippet.find("vec3 LinearToSRGB(vec3"), std::string::npos);
    }
}

} // namespace
