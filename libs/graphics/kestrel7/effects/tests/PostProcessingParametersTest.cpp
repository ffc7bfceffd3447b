// The post-processing parameter table: hashes of known names, every name
// and hash distinct, and the value type of each descriptor.

#include "libs/graphics/kestrel7/effects/PostProcessingParameters.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

using namespace zun::graphics;

TEST(PostProcessingParametersTest, NamesHashWithThirtyTwoBitFnv1)
{
    const std::map<std::string, uint32_t> known = {
        {"sSceneHDRTex", 0x58394689u},     {"sAvgLumTex", 0x539aa869u},       {"uMinBlackLum", 0xd4e9b537u},
        {"sFocusTex", 0xcfeb270fu},        {"sColourRemapTex1", 0x47860e17u}, {"sColourRemapTex2", 0x47860e14u},
        {"sColourRemapTex3", 0x47860e15u},
    };
    for (const auto& [name, hash] : known) {
        EXPECT_EQ(HashParameterName(name), hash) << name;
    }
    EXPECT_EQ(HashParameterName(""), 0x811c9dc5u);
    uint32_t found = 0;
    for (const ShaderParameterDesc& desc : GetPostProcessingParameters()) {
        EXPECT_EQ(desc.nameHash, HashParameterName(desc.name)) << desc.name;
        EXPECT_FALSE(desc.flag);
        EXPECT_EQ(desc.value, 14u);
        const auto it = known.find(desc.name);
        if (it != known.end()) {
            EXPECT_EQ(desc.nameHash, it->second);
            ++found;
        }
    }
    EXPECT_EQ(found, known.size());
}

TEST(PostProcessingParametersTest, FortyEightDistinctNamesAndHashesInOrder)
{
    const auto table = GetPostProcessingParameters();
    ASSERT_EQ(table.size(), 48u);
    EXPECT_STREQ(table.front().name, "sSceneHDRTex");
    EXPECT_STREQ(table[11].name, "uZBufferParams");
    EXPECT_STREQ(table[40].name, "sCubeMap");
    EXPECT_STREQ(table.back().name, "sFocusTex");
    std::set<std::string> names;
    std::set<uint32_t> hashes;
    for (const ShaderParameterDesc& desc : table) {
        names.insert(desc.name);
        hashes.insert(desc.nameHash);
    }
    EXPECT_EQ(names.size(), 48u);
    EXPECT_EQ(hashes.size(), 48u);
}

TEST(PostProcessingParametersTest, TypesBySamplerPrefixAndVectorWidth)
{
    std::map<uint32_t, uint32_t> counts;
    for (const ShaderParameterDesc& desc : GetPostProcessingParameters()) {
        ++counts[desc.type];
        const bool switchParameter = std::strstr(desc.name, "Switch") != nullptr;
        EXPECT_EQ(desc.name[0] == 's' || switchParameter, desc.type == SHADER_PARAMETER_SAMPLER_OR_INT) << desc.name;
    }
    EXPECT_EQ(counts, (std::map<uint32_t, uint32_t>{{0, 16}, {1, 3}, {2, 1}, {3, 11}, {9, 17}}));
    const auto table = GetPostProcessingParameters();
    EXPECT_EQ(table[23].type, SHADER_PARAMETER_VEC3) << table[23].name;
    EXPECT_EQ(table[44].type, SHADER_PARAMETER_VEC2) << table[44].name;
}

} // namespace
