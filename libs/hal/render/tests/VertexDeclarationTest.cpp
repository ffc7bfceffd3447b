// Vertex declarations: offsets, strides and streams from the element list,
// the layout hash, and the element lists that are refused.

#include "libs/hal/render/VertexDeclaration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace zun;

VertexElementDesc Element(int32_t stream, const char* name, uint32_t format, uint32_t usage = VERTEX_USAGE_POSITION,
                          uint32_t nameHash = 0)
{
    VertexElementDesc desc;
    desc.m_Stream = stream;
    desc.m_Name = name;
    desc.m_Format = format;
    desc.m_UsageSemantic = usage;
    desc.m_NameHash = nameHash;
    return desc;
}

TEST(VertexDeclarationTest, OffsetsAndStridesFollowTheStreams)
{
    const VertexElementDesc elements[] = {
        Element(0, "aPosition", SHADER_INPUT_FORMAT_FLOAT3),
        Element(0, "aColour", SHADER_INPUT_FORMAT_UBYTE4N, VERTEX_USAGE_COLOUR),
        Element(1, "aTexCoord0", SHADER_INPUT_FORMAT_SHORT2N, VERTEX_USAGE_TEXCOORD),
        // Dummies may be one or two bytes and sit anywhere.
        Element(1, "aPad", SHADER_INPUT_FORMAT_UBYTE1, VERTEX_USAGE_DUMMY),
        Element(1, "aPad2", SHADER_INPUT_FORMAT_BYTE2, VERTEX_USAGE_DUMMY),
    };
    VertexDeclaration decl;
    ASSERT_TRUE(decl.Init(elements, 5));
    EXPECT_EQ(decl.GetNumElements(), 5u);
    EXPECT_EQ(decl.GetNumStreams(), 2u);
    EXPECT_EQ(decl.GetVertexStride(0), 16u);
    EXPECT_EQ(decl.GetVertexStride(1), 7u);
    EXPECT_EQ(decl.GetVertexStride(2), 0u);
    const std::vector<uint32_t> offsets = {decl.GetOffset(0), decl.GetOffset(1), decl.GetOffset(2), decl.GetOffset(3),
                                           decl.GetOffset(4)};
    EXPECT_EQ(offsets, (std::vector<uint32_t>{0, 12, 0, 4, 5}));
    // Once more with the same count replaces the elements.
    const VertexElementDesc single[] = {Element(0, "aPosition", SHADER_INPUT_FORMAT_FLOAT2)};
    VertexDeclaration other;
    ASSERT_TRUE(other.Init(single, 1));
    ASSERT_TRUE(other.Init(single, 1));
    EXPECT_EQ(other.GetVertexStride(0), 8u);
    EXPECT_DEATH(other.Init(elements, 5), "size == 0 \\|\\| !m_elements.data\\(\\)");
}

TEST(VertexDeclarationTest, TheHashFollowsNamesOffsetsAndStrides)
{
    const auto hashOf = [](std::vector<VertexElementDesc> elements) {
        VertexDeclaration decl;
        decl.Init(elements.data(), static_cast<uint32_t>(elements.size()));
        return decl.GetHash();
    };
    const std::vector<VertexElementDesc> base = {Element(0, "aPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, 11),
                                                 Element(0, "aColour", SHADER_INPUT_FORMAT_UBYTE4N, 2, 22)};
    const uint32_t hash = hashOf(base);
    EXPECT_EQ(hashOf(base), hash);
    std::vector<VertexElementDesc> renamed = base;
    renamed[1].m_NameHash = 23;
    EXPECT_NE(hashOf(renamed), hash);
    std::vector<VertexElementDesc> moved = base;
    moved[0].m_Format = SHADER_INPUT_FORMAT_FLOAT4;
    EXPECT_NE(hashOf(moved), hash) << "the second offset and the stride change";
    std::vector<VertexElementDesc> split = base;
    split[1].m_Stream = 1;
    EXPECT_NE(hashOf(split), hash);
    // The hash starts from the element count and the golden-ratio constant.
    const std::vector<VertexElementDesc> one = {Element(0, "a", SHADER_INPUT_FORMAT_FLOAT1, 0, 0)};
    uint32_t expected = 1u + 0x9E3779B9u;
    for (const uint32_t value : {0u, 0u, 1u, 4u}) {
        expected ^= value + 0x9E3779B9u + (expected << 6) + (expected >> 2);
    }
    EXPECT_EQ(hashOf(one), expected);
}

TEST(VertexDeclarationTest, DeclarationsCompareByValue)
{
    const VertexElementDesc elements[] = {Element(0, "aPosition", SHADER_INPUT_FORMAT_FLOAT3, 0, 11)};
    VertexElementDesc renamed[] = {elements[0]};
    char name[] = "aPositioN";
    renamed[0].m_Name = name;
    VertexDeclaration a;
    VertexDeclaration b;
    VertexDeclaration c;
    a.Init(elements, 1);
    b.Init(elements, 1);
    c.Init(renamed, 1);
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a == c) << "same hash, another name";
    EXPECT_EQ(a.GetLayoutWords(), c.GetLayoutWords()) << "the attribute set-up does not depend on names";
}

struct RefusedList {
    const char* m_name;
    std::vector<VertexElementDesc> m_elements;
    const char* m_failure;
};

TEST(VertexDeclarationTest, ElementListsThatCannotBeSetUpAreFatal)
{
    const std::vector<RefusedList> cases = {
        {"unaligned attribute",
         {Element(0, "aPad", SHADER_INPUT_FORMAT_UBYTE3, VERTEX_USAGE_DUMMY),
          Element(0, "aNormal", SHADER_INPUT_FORMAT_FLOAT3)},
         "Vertex decl attribute aNormal is not 4 byte aligned"},
        {"two-byte attribute",
         {Element(0, "aFlags", SHADER_INPUT_FORMAT_UBYTE2)},
         "Vertex decl attribute aFlags is of type BYTE1, BYTE2, UBYTE1 or UBYTE2"},
        {"matrix", {Element(0, "aWorld", SHADER_INPUT_FORMAT_FLOAT4X4)}, "aWorld is a matrix or unsigned-integer"},
        {"unsigned integers", {Element(0, "aIds", SHADER_INPUT_FORMAT_UINT3)}, "aIds is a matrix or unsigned-integer"},
        {"descending streams",
         {Element(1, "aPosition", SHADER_INPUT_FORMAT_FLOAT3), Element(0, "aColour", SHADER_INPUT_FORMAT_UBYTE4N)},
         "iStream > prevStream"},
        {"stream out of range", {Element(8, "aPosition", SHADER_INPUT_FORMAT_FLOAT3)}, "iStream < "},
        {"no format", {Element(0, "aPosition", 34)}, "aPosition has no format 34"},
        {"no elements", {}, "numElements > 0"},
    };
    for (const RefusedList& item : cases) {
        SCOPED_TRACE(item.m_name);
        VertexDeclaration decl;
        const VertexElementDesc fallback = Element(0, "unused", SHADER_INPUT_FORMAT_FLOAT1);
        const VertexElementDesc* pElements = item.m_elements.empty() ? &fallback : item.m_elements.data();
        EXPECT_DEATH(decl.Init(pElements, static_cast<uint32_t>(item.m_elements.size())), item.m_failure);
    }
}

} // namespace
