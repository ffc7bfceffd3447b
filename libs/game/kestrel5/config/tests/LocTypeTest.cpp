// Location shapes and the operations of location records: placement by
// shape and rotation, the footprint's flagged-level search over a tile-flag
// grid, the variant picks through variables (real variable, bit-field and
// location lists behind a provider) and by weight, and the pick test.

#include "libs/game/kestrel5/config/loctype/LocType.h"

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/game/kestrel5/config/ConfigProvider.h"
#include "libs/game/kestrel5/config/loctype/LocShape.h"
#include "libs/game/kestrel5/config/loctype/MapTileFlags.h"
#include "libs/game/kestrel5/config/tests/ConfigWarningsTest.h"
#include "libs/game/kestrel5/config/tests/ScriptedResourceProvider.h"
#include "libs/game/kestrel5/config/vartype/VarType.h"
#include "libs/game/kestrel5/config/vartype/VarValue.h"
#include "libs/game/kestrel5/config/vartype/VarValueSource.h"
#include "libs/game/kestrel5/config/vartype/bit/VarBitType.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace {

using zun::DataStatus;
using zun::Xr4Archive;
using zun::game::ConfigProvider;
using zun::game::ConfigTypeDescriptor;
using zun::game::ConfigTypeList;
using zun::game::ConfigTypeListWithLoader;
using zun::game::LocShape;
using zun::game::LocType;
using zun::game::MapTileFlags;
using zun::game::VarBitType;
using zun::game::VarDomainType;
using zun::game::VarType;
using zun::game::VarValue;
using zun::game::VarValueSource;
using zun::game::testing_config::ScriptedResourceProvider;

constexpr float HALF_PI = 1.5707964f;
constexpr float QUARTER_PI = 0.7853982f;
constexpr float PI = 3.1415927f;

TEST(LocShapeTest, Names)
{
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {0, "WALL_STRAIGHT"},  {5, "WALLDECOR_STRAIGHT_OFFSET"}, {11, "CENTREPIECE_DIAGONAL"},
        {22, "GROUNDDECOR"},   {24, "WALLDECOR_DIAGONAL_BOTH_ALT"}, {25, "?"},
        {255, "?"},            {-1, "?"},
    };
    for (const auto& [shape, name] : cases) {
        EXPECT_EQ(LocShape::GetName(shape), name) << shape;
    }
}

TEST(LocShapeTest, Placement)
{
    struct Case {
        const char* what;
        int32_t shape;
        int32_t rotation;
        int32_t amount;
        bool halfOffset;
        float scale[3];
        float angle;
        int32_t x;
        int32_t z;
    };
    const Case cases[] = {
        {"straight offset, rotation 1", 5, 1, 0, false, {1, 1, 1}, HALF_PI, 0, -65},
        {"a rotation past 3 is its low two bits", 5, 5, 0, false, {1, 1, 1}, HALF_PI, 0, -65},
        {"a negative rotation too", 5, -3, 0, false, {1, 1, 1}, HALF_PI, 0, -65},
        {"amount + 1, scale x only on x, truncated", 5, 0, 10, false, {2, 9, 0.5f}, 0, 22, 0},
        {"z scaled and truncated toward zero", 5, 3, 10, false, {2, 9, 0.5f}, 3 * HALF_PI, 0, 5},
        {"diagonal offset: 33 plus 180 on each axis", 6, 0, 0, false, {1, 1, 1}, QUARTER_PI, 213, -213},
        {"half amount rounds toward zero", 6, 0, -3, false, {1, 1, 1}, QUARTER_PI, 180, -180},
        {"diagonal offset, rotation 2", 6, 2, 8, false, {1, 1, 1}, 2 * HALF_PI + QUARTER_PI, -5 - 180, 5 + 180},
        {"opposite decoration turns half round", 7, 0, 0, false, {1, 1, 1}, PI + QUARTER_PI, -180, 180},
        {"with the flag, plus the half offset", 7, 0, 0, true, {1, 1, 1}, PI + QUARTER_PI, 33 - 180, -33 + 180},
        {"straight decoration without the flag: none", 4, 1, 20, false, {1, 1, 1}, HALF_PI, 0, 0},
        {"with the flag: the diagonal half offset", 4, 0, 10, true, {1, 1, 1}, 0, 6, -6},
        {"the alternative diagonal, scaled", 24, 0, 0, false, {2, 1, 2}, QUARTER_PI, 361, -361},
        {"the same with the half offset", 24, 0, 0, true, {2, 1, 2}, QUARTER_PI, 66 + 361, -66 - 361},
        {"diagonal centrepiece", 11, 2, 50, true, {1, 1, 1}, 2 * HALF_PI + QUARTER_PI, 0, 0},
        {"a plain shape", 12, 3, 50, true, {1, 1, 1}, 3 * HALF_PI, 0, 0},
        {"no shape of that number", 200, 1, 50, true, {1, 1, 1}, HALF_PI, 0, 0},
    };
    for (const Case& c : cases) {
        const LocShape::Placement placement = LocShape::GetPlacement(c.shape, c.rotation, c.amount, c.halfOffset, c.scale);
        EXPECT_FLOAT_EQ(placement.angle, c.angle) << c.what;
        EXPECT_EQ(placement.offsetX, c.x) << c.what;
        EXPECT_EQ(placement.offsetZ, c.z) << c.what;
    }
}

// Content may give any amount and scale: the offsets stay defined.
TEST(LocShapeTest, ExtremeAmountsAndScalesSaturate)
{
    const float one[3] = {1, 1, 1};
    const LocShape::Placement wrapped = LocShape::GetPlacement(5, 0, std::numeric_limits<int32_t>::max(), false, one);
    EXPECT_EQ(wrapped.offsetX, std::numeric_limits<int32_t>::min());
    const float huge[3] = {1e30f, 1, -1e30f};
    const LocShape::Placement saturated = LocShape::GetPlacement(5, 0, 1, false, huge);
    EXPECT_EQ(saturated.offsetX, std::numeric_limits<int32_t>::max());
    EXPECT_EQ(saturated.offsetZ, 0);
}

TEST(LocTypeTest, RotatedSizeAndPickTest)
{
    LocType loc(nullptr, 1);
    loc.m_width = 2;
    loc.m_length = 3;
    const std::vector<std::tuple<int32_t, int32_t, int32_t>> sizes = {{0, 2, 3}, {1, 3, 2}, {2, 2, 3}, {3, 3, 2}};
    for (const auto& [rotation, width, length] : sizes) {
        EXPECT_EQ(loc.GetRotatedWidth(rotation), width) << rotation;
        EXPECT_EQ(loc.GetRotatedLength(rotation), length) << rotation;
    }

    struct Pick {
        bool pickable;
        bool groundDecorPickable;
        int32_t shape;
        bool expected;
    };
    const Pick picks[] = {
        {true, false, 10, true}, {true, false, 22, false}, {true, true, 22, true},
        {false, true, 22, false}, {false, true, 10, false},
    };
    for (const Pick& pick : picks) {
        loc.m_pickable = pick.pickable;
        loc.m_groundDecorPickable = pick.groundDecorPickable;
        EXPECT_EQ(loc.IsPickable(pick.shape), pick.expected)
            << pick.pickable << pick.groundDecorPickable << " shape " << pick.shape;
    }
}

// Flags by (level, x, z); tiles it does not list carry none. Tiles at
// negative coordinates lie outside the grid. Every question is recorded.
class FlagTable final : public MapTileFlags {
public:
    int32_t GetTileFlags(int32_t level, int32_t x, int32_t z) const override
    {
        asked.push_back({level, x, z});
        if (x < 0 || z < 0) {
            return -1;
        }
        const auto found = flags.find({level, x, z});
        return found != flags.end() ? found->second : 0;
    }

    std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> flags;
    mutable std::vector<std::tuple<int32_t, int32_t, int32_t>> asked;
};

TEST(LocTypeTest, FlaggedLevelBelow)
{
    constexpr int32_t TOP = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* what;
        std::map<std::tuple<int32_t, int32_t, int32_t>, int32_t> flags;
        int32_t level;
        int32_t x;
        int32_t z;
        int32_t width;
        int32_t length;
        int32_t rotation;
        int32_t expected;
    };
    const Case cases[] = {
        {"nothing flagged", {{{2, 10, 10}, 4}}, 2, 10, 10, 2, 1, 0, -1},
        {"the corner of the grown footprint", {{{0, 9, 9}, 4}}, 2, 10, 10, 2, 1, 0, 0},
        {"the far corner", {{{1, 12, 11}, 4}}, 3, 10, 10, 2, 1, 0, 1},
        {"one past the far corner is outside", {{{1, 13, 11}, 4}, {{1, 12, 12}, 4}}, 3, 10, 10, 2, 1, 0, -1},
        {"the highest level below wins", {{{0, 10, 10}, 4}, {{2, 11, 10}, 4}}, 3, 10, 10, 2, 1, 0, 2},
        {"other flags do not count", {{{0, 10, 10}, 2 | 8}}, 1, 10, 10, 1, 1, 0, -1},
        {"rotation 1 swaps the sizes", {{{0, 13, 10}, 4}}, 1, 10, 10, 1, 3, 1, 0},
        {"rotation 0 does not reach it", {{{0, 13, 10}, 4}}, 1, 10, 10, 1, 3, 0, -1},
        {"a bridge tile reads the level below and answers one higher",
         {{{1, 12, 10}, 2}, {{0, 12, 10}, 4}}, 3, 10, 10, 2, 1, 0, 2},
        {"on a bridge tile, level 1's own flag is not read", {{{1, 12, 10}, 2 | 4}}, 2, 10, 10, 2, 1, 0, -1},
        {"at tile x = 0 the ring starts at 0", {{{0, 0, 5}, 4}}, 1, 0, 5, 1, 1, 0, 0},
        {"at tile z = 0 too", {{{0, 1, 0}, 4}}, 1, 0, 0, 1, 1, 0, 0},
        {"a footprint at the top of the range", {{{0, TOP, 0}, 4}}, 1, TOP - 1, 0, 5, 1, 0, 0},
        {"no size", {{{0, 10, 10}, 4}}, 1, 10, 10, -1, 0, 0, -1},
    };
    for (const Case& c : cases) {
        FlagTable grid;
        grid.flags = c.flags;
        LocType loc(nullptr, 1);
        loc.m_width = c.width;
        loc.m_length = c.length;
        EXPECT_EQ(loc.GetFlaggedLevelBelow(grid, c.level, c.x, c.z, c.rotation), c.expected) << c.what;
        for (const auto& [level, x, z] : grid.asked) {
            // Level 1 is where the bridge flag lives.
            EXPECT_TRUE(level >= 0 && (level < c.level || level == 1) && x >= 0 && z >= 0)
                << c.what << ": asked " << level << ", " << x << ", " << z;
        }
    }

    FlagTable grid;
    grid.flags[{0, 10, 10}] = 4;
    LocType loc(nullptr, 1);
    EXPECT_EQ(loc.GetFlaggedLevelBelow(grid, 0, 10, 10, 0), -1);
    EXPECT_TRUE(grid.asked.empty()) << "level 0 has no level below";
}

// Variable values by variable id and bit-field values by bit-field id;
// counts the questions.
class ScriptedValues final : public VarValueSource {
public:
    const VarValue& GetValue(const vmk::shared_ptr<VarType>& type) const override
    {
        ++questions;
        const auto found = values.find(type->GetMyID());
        return found != values.end() ? found->second : m_empty;
    }
    int32_t GetBitValue(const vmk::shared_ptr<VarBitType>& bitType) const override
    {
        ++questions;
        const auto found = bitValues.find(bitType->GetMyID());
        return found != bitValues.end() ? found->second : 0;
    }

    std::map<int32_t, VarValue> values;
    std::map<int32_t, int32_t> bitValues;
    mutable int questions = 0;

private:
    VarValue m_empty;
};

using VarList = ConfigTypeListWithLoader<VarType>;
using BitList = ConfigTypeListWithLoader<VarBitType>;
using LocList = ConfigTypeListWithLoader<LocType>;

vmk::shared_ptr<VarType> MakeVarType(ConfigTypeList* pList, int32_t id)
{
    return vmk::make_shared<VarType>(pList, id);
}

// Variables 0 to 4 of domain 0; bit-field variable 0 reads bits 0 to 3 of
// variable 2, bit-field variable 1 is absent from the index; location types
// 0 to 15 with 7 absent from the index. The record under test belongs to
// the location list.
class LocVariantTest : public zun::game::testing_config::ConfigWarningsTest {
protected:
    void SetUp() override
    {
        ConfigWarningsTest::SetUp();
        m_varFiles.SetIndex({5});
        for (int32_t id = 0; id < 5; ++id) {
            m_varFiles.SetFile(0, id, {0});
        }
        m_bitFiles.SetIndex([] {
            std::vector<uint16_t> counts(70, 0);
            counts[69] = 2;
            return counts;
        }(), {{69, 1}});
        m_bitFiles.SetFile(69, 0, {1, 0, 0x00, 0x02, 2, 0, 3, 0});
        m_locFiles.SetIndex({16}, {{0, 7}});
        for (int32_t id = 0; id < 16; ++id) {
            m_locFiles.SetFile(0, id, {0});
        }
        m_pLocs = vmk::make_shared<LocList>(zun::ModeGame::TIDEMARK, zun::Language::ENGLISH, &m_locFiles, &m_archive,
                                            ConfigTypeDescriptor::Get(LocType::CONFIG_TYPE_NUMBER), &LocType::Create);
        m_provider.SetVarTypeList(VarDomainType::FromId(0),
                                  vmk::make_shared<VarList>(zun::ModeGame::TIDEMARK, zun::Language::ENGLISH,
                                                            &m_varFiles, &m_archive, &m_varDescriptor, &MakeVarType));
        m_provider.SetVarBitTypeList(vmk::make_shared<BitList>(zun::ModeGame::TIDEMARK, zun::Language::ENGLISH,
                                                               &m_bitFiles, &m_archive, &m_bitDescriptor,
                                                               &VarBitType::Create));
        m_provider.SetTypeList(m_pLocs);
        m_provider.SetLoadState(ConfigProvider::LOAD_STATE_READY);
        m_pLoc = LocType::Create(m_pLocs.get(), 1000);
    }

    const DataStatus* Load()
    {
        const DataStatus* status = DataStatus::NOTLOADED;
        for (int tick = 0; tick < 20 && status != DataStatus::READY; ++tick) {
            status = m_provider.Update();
        }
        return status;
    }

    ScriptedResourceProvider m_varFiles;
    ScriptedResourceProvider m_bitFiles;
    ScriptedResourceProvider m_locFiles;
    Xr4Archive m_archive;
    ConfigTypeDescriptor m_varDescriptor{0, 0};
    ConfigTypeDescriptor m_bitDescriptor{69, 0};
    vmk::shared_ptr<LocList> m_pLocs;
    ConfigProvider m_provider;
    vmk::shared_ptr<LocType> m_pLoc;
};

TEST_F(LocVariantTest, GetMultiLoc)
{
    ASSERT_EQ(Load(), DataStatus::READY);
    struct Case {
        const char* what;
        std::vector<int32_t> variants;
        int32_t fixedIndex;
        int32_t varpId;
        int32_t varBitId;
        bool withSource;
        const DataStatus* status;
        int32_t id; // -1: no record
        bool asks;  // the source is asked
    };
    const Case cases[] = {
        {"fixed index", {10, 11, 12}, 1, 3, -1, true, DataStatus::READY, 11, false},
        {"fixed index past the list, no source: the scan", {5, 12, -1}, 4, -1, -1, false, DataStatus::READY, 12, false},
        {"fixed index past the list, with a source: the default", {5, 12, -1}, 4, -1, -1, true, DataStatus::MISSING, -1, false},
        {"no source: the scan from the end", {5, -1, -1}, -1, 3, -1, false, DataStatus::READY, 5, false},
        {"no source, every entry none", {-1, -1}, -1, 3, -1, false, DataStatus::MISSING, -1, false},
        {"a value past the list: the default none", {5, -1, -1}, -1, 3, -1, true, DataStatus::MISSING, -1, true},
        {"the variable's value", {10, 11, 12}, -1, 1, -1, true, DataStatus::READY, 11, true},
        {"the bit-field variable first", {10, 11, 12}, -1, 1, 0, true, DataStatus::READY, 12, true},
        {"a negative value: the default", {10, 11, 12}, -1, 2, -1, true, DataStatus::READY, 12, true},
        {"a text value counts as none: the default", {10, 11, 12}, -1, 0, -1, true, DataStatus::READY, 12, true},
        {"an empty value counts as none: the default", {10, 11, 14}, -1, 4, -1, true, DataStatus::READY, 14, true},
        {"no variable: the default", {10, 11, 13}, -1, -1, -1, true, DataStatus::READY, 13, false},
        {"a variant the list lacks", {7, 11}, 0, -1, -1, true, DataStatus::MISSING, -1, false},
        {"a variant past the list", {300, 11}, 0, -1, -1, true, DataStatus::MISSING, -1, false},
        {"a variable the list lacks", {10, 11}, -1, 9, -1, true, DataStatus::MISSING, -1, false},
        {"a bit-field variable the list lacks", {10, 11}, -1, 1, 1, true, DataStatus::MISSING, -1, false},
        {"a bit-field variable past the list", {10, 11}, -1, 1, 40, true, DataStatus::MISSING, -1, false},
    };
    ScriptedValues source;
    source.values[0] = VarValue::OfString("7");
    source.values[1] = VarValue::OfInt(1);
    source.values[2] = VarValue::OfInt(-4);
    source.values[3] = VarValue::OfInt(7);
    source.bitValues[0] = 2;
    for (const Case& c : cases) {
        m_pLoc->m_multiVariants.assign(c.variants.begin(), c.variants.end());
        m_pLoc->m_multiFixedIndex = c.fixedIndex;
        m_pLoc->m_multiVarpId = c.varpId;
        m_pLoc->m_multiVarBitId = c.varBitId;
        source.questions = 0;
        vmk::shared_ptr<LocType> out = m_pLoc;
        EXPECT_EQ(m_pLoc->GetMultiLoc(out, c.withSource ? &source : nullptr, m_provider), c.status) << c.what;
        if (c.id == -1) {
            EXPECT_EQ(out.get(), nullptr) << c.what;
        } else {
            ASSERT_NE(out.get(), nullptr) << c.what;
            EXPECT_EQ(out->GetMyID(), c.id) << c.what;
        }
        EXPECT_EQ(source.questions > 0, c.asks) << c.what;
    }

    m_pLoc->m_multiVariants.clear();
    vmk::shared_ptr<LocType> self;
    EXPECT_EQ(m_pLoc->GetMultiLoc(self, &source, m_provider), DataStatus::READY);
    EXPECT_EQ(self.get(), m_pLoc.get()) << "no variants: the record itself";
}

// A variable that may still come answers NOTLOADED, and the answer turns
// into the record once it is there.
TEST_F(LocVariantTest, GetMultiLocWaitsForWhatIsComing)
{
    m_locFiles.SetFile(0, 11, {0}, {DataStatus::NOTLOADED});
    ASSERT_EQ(Load(), DataStatus::NOTLOADED);
    ScriptedValues source;
    source.values[1] = VarValue::OfInt(1);
    m_pLoc->m_multiVariants = {10, 11, 12};
    m_pLoc->m_multiVarpId = 1;
    vmk::shared_ptr<LocType> out;
    EXPECT_EQ(m_pLoc->GetMultiLoc(out, &source, m_provider), DataStatus::NOTLOADED) << "variant 11 still loading";
    EXPECT_EQ(out.get(), nullptr);

    m_locFiles.SetFile(0, 11, {0});
    ASSERT_EQ(Load(), DataStatus::READY);
    EXPECT_EQ(m_pLoc->GetMultiLoc(out, &source, m_provider), DataStatus::READY);
    ASSERT_NE(out.get(), nullptr);
    EXPECT_EQ(out->GetMyID(), 11);

    source.questions = 0;
    m_provider.SetLoadState(ConfigProvider::LOAD_STATE_EMPTY);
    EXPECT_EQ(m_pLoc->GetMultiLoc(out, &source, m_provider), DataStatus::NOTLOADED) << "provider not ready";
    EXPECT_EQ(out.get(), nullptr);
    m_pLoc->m_multiVarBitId = 0;
    EXPECT_EQ(m_pLoc->GetMultiLoc(out, &source, m_provider), DataStatus::NOTLOADED) << "provider not ready";
    EXPECT_EQ(source.questions, 0);
}

TEST_F(LocVariantTest, GetMultiVarInfo)
{
    ASSERT_EQ(Load(), DataStatus::READY);
    struct Case {
        const char* what;
        int32_t varpId;
        int32_t varBitId;
        bool withSource;
        const DataStatus* status;
        int32_t value;
        int32_t holding;
    };
    const Case cases[] = {
        {"no source", 1, 0, false, DataStatus::MISSING, 0, -1},
        {"the bit-field variable and the variable holding its bits", 1, 0, true, DataStatus::READY, 2, 2},
        {"the variable", 1, -1, true, DataStatus::READY, 5, -1},
        {"a text value counts as none", 0, -1, true, DataStatus::READY, 0, -1},
        {"no variable", -1, -1, true, DataStatus::READY, 0, -1},
        {"a variable the list lacks", 9, -1, true, DataStatus::MISSING, 0, -1},
        {"a bit-field variable the list lacks", 1, 1, true, DataStatus::MISSING, 0, -1},
    };
    ScriptedValues source;
    source.values[0] = VarValue::OfString("7");
    source.values[1] = VarValue::OfInt(5);
    source.bitValues[0] = 2;
    for (const Case& c : cases) {
        m_pLoc->m_multiVarpId = c.varpId;
        m_pLoc->m_multiVarBitId = c.varBitId;
        int32_t value = -99, varpId = -99, varBitId = -99, holding = -99;
        EXPECT_EQ(m_pLoc->GetMultiVarInfo(value, varpId, varBitId, holding, c.withSource ? &source : nullptr, m_provider),
                  c.status)
            << c.what;
        EXPECT_EQ(value, c.value) << c.what;
        EXPECT_EQ(varpId, c.varpId) << c.what;
        EXPECT_EQ(varBitId, c.varBitId) << c.what;
        EXPECT_EQ(holding, c.holding) << c.what;
    }

    m_provider.SetLoadState(ConfigProvider::LOAD_STATE_EMPTY);
    for (const int32_t bitId : {-1, 0}) {
        m_pLoc->m_multiVarpId = 1;
        m_pLoc->m_multiVarBitId = bitId;
        int32_t value = -99, varpId = -99, varBitId = -99, holding = -99;
        EXPECT_EQ(m_pLoc->GetMultiVarInfo(value, varpId, varBitId, holding, &source, m_provider), DataStatus::NOTLOADED)
            << "provider not ready, bit-field " << bitId;
    }
}

int32_t g_drawn = 0;
int g_draws = 0;
int Draw()
{
    ++g_draws;
    return g_drawn;
}

// The smallest value of rand() whose roll is r (exact in float up to
// 2^24; the top roll is rand()'s largest value).
int32_t DrawnFor(int64_t r)
{
    return int32_t(std::min<int64_t>((r * (int64_t(1) << 31) + 65534) / 65535, std::numeric_limits<int32_t>::max()));
}

TEST(LocTypeRandomTest, WeightedVariants)
{
    EXPECT_EQ(LocType::RollOf(0), 0);
    EXPECT_EQ(LocType::RollOf(std::numeric_limits<int32_t>::max()), 65535);
    EXPECT_EQ(LocType::RollOf(DrawnFor(101)), 101);
    EXPECT_EQ(LocType::RollOf(DrawnFor(101) - 1), 100);

    LocType loc(nullptr, 1);
    loc.m_randomVariants = {{40, 100}, {41, 200}};
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {0, 40}, {100, 40}, {101, 41}, {300, 41}, {301, -1}, {65535, -1},
    };
    for (const auto& [roll, id] : cases) {
        EXPECT_EQ(loc.GetRandomVariantForRoll(roll), id) << roll;
        g_drawn = DrawnFor(roll);
        g_draws = 0;
        EXPECT_EQ(loc.GetRandomVariant(&Draw), id) << "drawn for " << roll;
        EXPECT_EQ(g_draws, 1);
    }

    // Weights from content cannot wrap the walk.
    loc.m_randomVariants = {{40, std::numeric_limits<int32_t>::min()}, {41, std::numeric_limits<int32_t>::max()}};
    EXPECT_EQ(loc.GetRandomVariantForRoll(65535), -1);

    g_draws = 0;
    loc.m_randomVariants = {{42, 0}};
    EXPECT_EQ(loc.GetRandomVariant(&Draw), 42) << "one variant, whatever its weight";
    loc.m_randomVariants.clear();
    EXPECT_EQ(loc.GetRandomVariant(&Draw), -1);
    EXPECT_EQ(g_draws, 0) << "nothing to draw for";
}

} // namespace
