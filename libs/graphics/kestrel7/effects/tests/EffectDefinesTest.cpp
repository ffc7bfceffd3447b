// Effect-define sets: the bit layout, the subset tests, the ascending
// search every loop over a set uses, the shader cache's hash and the names.

#include "libs/graphics/kestrel7/effects/EffectDefines.h"
#include "libs/vmk/WarningChannel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using zun::graphics::EffectDefine;
using zun::graphics::EffectDefines;

EffectDefines DefinesOf(std::initializer_list<uint32_t> indices)
{
    EffectDefines defines;
    for (uint32_t index : indices) {
        defines.Set(index);
    }
    return defines;
}

std::vector<uint32_t> Walk(const EffectDefines& defines)
{
    std::vector<uint32_t> visited;
    for (uint32_t index = defines.FindFirst(); index < EffectDefines::COUNT; index = defines.FindNext(index)) {
        visited.push_back(index);
    }
    return visited;
}

// The combining step written out from its definition, applied to the two
// words from seed 0.
uint64_t CombineWords(uint64_t w0, uint64_t w1)
{
    const uint64_t k = 0x9e3779b9u;
    uint64_t seed = 0;
    for (uint64_t v : {w0, w1}) {
        seed ^= v + k + (seed << 6) + (seed >> 2);
    }
    return seed;
}

std::vector<std::string>& Reports()
{
    static std::vector<std::string> s_reports;
    return s_reports;
}

TEST(EffectDefinesTest, DefineIndexPicksWordAndBit)
{
    const EffectDefines defines = DefinesOf({0, 63, 64, 105});
    EXPECT_EQ(defines.GetWord(0), 0x8000000000000001ull);
    EXPECT_EQ(defines.GetWord(1), (uint64_t{1} << 41) | 1u);
    EXPECT_TRUE(defines.Test(EffectDefine::DEBUG_TERRAIN_SPECULAR_MAX));
    EXPECT_FALSE(defines.Test(EffectDefine::DEBUG_ALBEDO));

    EffectDefines edited = defines;
    edited.Reset(EffectDefine::COMPRESSED_NORMALS);
    EXPECT_EQ(edited.GetWord(1), uint64_t{1} << 41);
    EXPECT_EQ(EffectDefines({EffectDefine::DEBUG_WIREFRAME, EffectDefine::DEBUG_TERRAIN_SPECULAR_MAX}),
              DefinesOf({0, 105}));
}

TEST(EffectDefinesTest, DefineAboveTheTableIsReportedAndChangesNothing)
{
    Reports().clear();
    const auto previous =
        EffectDefines::GetWarnings().SetSink([](const char* message) { Reports().emplace_back(message); });
    EffectDefines defines = DefinesOf({3});
    defines.Set(106);
    defines.Set(127);
    defines.Reset(200);
    EffectDefines::GetWarnings().SetSink(previous);

    EXPECT_EQ(defines, DefinesOf({3}));
    EXPECT_FALSE(defines.Test(106u));
    ASSERT_EQ(Reports().size(), 3u);
    for (const std::string& report : Reports()) {
        EXPECT_NE(report.find("bitset::set -- out of range"), std::string::npos) << report;
    }
}

TEST(EffectDefinesTest, SearchVisitsDefinesInAscendingOrderAndEndsAt128)
{
    EXPECT_EQ(EffectDefines().FindFirst(), EffectDefines::NONE);
    EXPECT_EQ(EffectDefines::NONE, 128u);
    EXPECT_EQ(Walk(DefinesOf({105, 70, 3, 64, 63})), (std::vector<uint32_t>{3, 63, 64, 70, 105}));
    EXPECT_EQ(DefinesOf({105}).FindNext(105), 128u);
    EXPECT_EQ(DefinesOf({3, 4}).FindNext(3), 4u);
    EXPECT_EQ(DefinesOf({3}).FindNext(3), 128u);
    EXPECT_EQ(DefinesOf({63, 64}).FindNext(63), 64u);
    // Bits past the table stand for no define and are never found.
    const EffectDefines past = EffectDefines::FromWords(0, ~uint64_t{0} << 42);
    EXPECT_EQ(past.FindFirst(), 128u);
    EXPECT_EQ(EffectDefines::FromWords(0, ~uint64_t{0}).FindNext(104), 105u);
    EXPECT_EQ(EffectDefines::FromWords(0, ~uint64_t{0}).FindNext(105), 128u);
}

TEST(EffectDefinesTest, ContainsAndSubset)
{
    const EffectDefines empty;
    const EffectDefines some = DefinesOf({0, 5, 64, 105});
    struct Case {
        const char* m_what;
        EffectDefines m_this;
        EffectDefines m_other;
        bool m_contains;
    };
    const Case cases[] = {
        {"empty in empty", empty, empty, true},
        {"empty in any", some, empty, true},
        {"itself", some, some, true},
        {"only bits past the table", empty, EffectDefines::FromWords(0, ~uint64_t{0} << 42), true},
        {"define 0 missing", DefinesOf({5, 64, 105}), some, false},
        {"define 105 missing", DefinesOf({0, 5, 64}), some, false},
        {"define 64 missing", DefinesOf({0, 5, 105}), some, false},
        {"define 5 missing", DefinesOf({0, 64, 105}), some, false},
        {"superset", DefinesOf({0, 1, 5, 64, 70, 105}), some, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.m_what);
        EXPECT_EQ(c.m_this.Contains(c.m_other), c.m_contains);
        EXPECT_EQ(c.m_other.IsSubsetOf(c.m_this), c.m_contains);
    }
    EXPECT_EQ(some & DefinesOf({5, 70, 105}), DefinesOf({5, 105}));
    EXPECT_EQ(some.Without(DefinesOf({5, 105})), DefinesOf({0, 64}));
}

TEST(EffectDefinesTest, HashIsTheCombiningStepOverBothWords)
{
    EXPECT_EQ(EffectDefines().Hash(), 0x28cd94bfdeull);
    const uint64_t k = 0x9e3779b9u;
    EXPECT_EQ(EffectDefines().Hash(), k ^ ((k << 6) + (k >> 2) + k));

    const EffectDefines sets[] = {
        EffectDefines(),
        DefinesOf({0}),
        DefinesOf({64}),
        DefinesOf({105}),
        DefinesOf({3, 70}),
        EffectDefines::FromWords(0, uint64_t{1} << 42),
        EffectDefines::FromWords(0, uint64_t{1} << 63),
        EffectDefines::FromWords(~uint64_t{0}, 0),
        EffectDefines::FromWords(~uint64_t{0}, ~uint64_t{0}),
    };
    std::set<uint64_t> hashes;
    for (const EffectDefines& defines : sets) {
        EXPECT_EQ(defines.Hash(), CombineWords(defines.GetWord(0), defines.GetWord(1)));
        hashes.insert(defines.Hash());
    }
    EXPECT_EQ(hashes.size(), std::size(sets)) << "defines 0 and 64, and bits past the table, hash apart";

    // All ones in the lower word wraps to K - 1 rather than saturating.
    const uint64_t a = k - 1;
    EXPECT_EQ(EffectDefines::FromWords(~uint64_t{0}, 0).Hash(), a ^ ((a << 6) + (a >> 2) + k));
}

TEST(EffectDefinesTest, NamesFollowTheDefineTable)
{
    EXPECT_STREQ(EffectDefines::GetName(0), "DEBUG_WIREFRAME");
    EXPECT_STREQ(EffectDefines::GetName(EffectDefine::CAUSTICS), "CAUSTICS");
    EXPECT_EQ(static_cast<uint32_t>(EffectDefine::CAUSTICS), 42u);
    EXPECT_STREQ(EffectDefines::GetName(EffectDefine::TRANSBLURENCY), "TRANSBLURENCY");
    EXPECT_EQ(static_cast<uint32_t>(EffectDefine::TRANSBLURENCY), 96u);
    EXPECT_STREQ(EffectDefines::GetName(105), "DEBUG_TERRAIN_SPECULAR_MAX");
    EXPECT_EQ(EffectDefines::GetName(106), nullptr);
    std::set<std::string> names;
    for (uint32_t index = 0; index < EffectDefines::COUNT; ++index) {
        ASSERT_NE(EffectDefines::GetName(index), nullptr);
        names.insert(EffectDefines::GetName(index));
    }
    EXPECT_EQ(names.size(), EffectDefines::COUNT);
}

} // namespace
