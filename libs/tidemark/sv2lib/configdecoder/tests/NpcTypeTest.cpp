#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::tidemark::testing_support::ConfigTypeTest;
using zun::testcontent::Bytes;
using zun::testcontent::ConfigRecord;
using zun::testcontent::NpcFields;
using zun::testcontent::RecordWriter;
using zun::testcontent::VariantFields;

using NpcTypeTest = ConfigTypeTest;
using IdList = std::vector<int32_t>;

IdList AsIdList(const vmk::vector<int32_t>& values)
{
    return IdList(values.begin(), values.end());
}

TEST_F(NpcTypeTest, RecordsDecodeFromTheirFiles)
{
    struct Case {
        const char* what;
        Bytes file;
        std::function<void(const NpcType&)> check;
    };
    NpcFields everything;
    everything.models = {1, 65535};
    everything.name = "Guard";
    everything.size = 2;
    everything.readyAnim = 10;
    everything.turnNegAnim = 11;
    everything.turnPosAnim = 65535;
    everything.category = 7;
    everything.options[0] = "Talk-to";
    everything.options[1] = "hidden";
    everything.options[2] = "Hidden ";
    everything.recolours = {{3, 4}};
    everything.retextures = {{5, 6}, {7, 8}};
    everything.headModels = {9};
    everything.noMinimap = true;
    everything.combatLevel = 21;
    everything.scaleWidth = 64;
    everything.scaleHeight = 256;
    everything.drawFirst = true;
    everything.headIcon = 3;
    everything.turnSpeed = 0;
    everything.notInteractable = true;
    everything.fastTurnWalk = true;
    everything.follower = true;
    everything.params = {{{0, 1, 99, ""}}};
    NpcFields variants106;
    variants106.variants = VariantFields{0xFFFF, 0xFFFF, std::nullopt, {42}};
    NpcFields variants118;
    variants118.variants = VariantFields{5, 6, 0xFFFF, {42, 43}};

    const Case cases[] = {
        {"only the 0", {0},
         [](const NpcType& r) {
             EXPECT_EQ(r.size, 1);
             EXPECT_EQ(r.combatLevel, -1);
             EXPECT_EQ(r.scaleWidth, 128);
             EXPECT_EQ(r.scaleHeight, 128);
             EXPECT_EQ(r.turnSpeed, 32);
             EXPECT_TRUE(r.onMinimap);
             EXPECT_TRUE(r.interactable);
             EXPECT_TRUE(r.slowTurnWalk);
             EXPECT_FALSE(r.follower);
             EXPECT_FALSE(r.drawFirst);
             EXPECT_EQ(r.readyAnim, -1);
             EXPECT_EQ(r.walkAnim, -1);
             EXPECT_EQ(r.headIcon, -1);
             EXPECT_EQ(r.category, -1);
             for (const vmk::string& option : r.options) {
                 EXPECT_TRUE(option.empty());
             }
             EXPECT_TRUE(r.multiNpcs.empty());
         }},
        {"100 and 101 with 0xFE", RecordWriter().Op(100).U8(0xFE).Op(101).U8(0xFE).Finish(),
         [](const NpcType& r) {
             EXPECT_EQ(r.ambient, -2);
             EXPECT_EQ(r.contrast, -10);
         }},
        {"106 with n = 0", ConfigRecord(variants106),
         [](const NpcType& r) {
             EXPECT_EQ(AsIdList(r.multiNpcs), (IdList{42, -1}));
             EXPECT_EQ(r.multiVarBit, -1);
             EXPECT_EQ(r.multiVarp, -1);
         }},
        {"118 with the default 0xFFFF", ConfigRecord(variants118),
         [](const NpcType& r) {
             EXPECT_EQ(AsIdList(r.multiNpcs), (IdList{42, 43, -1}));
             EXPECT_EQ(r.multiVarBit, 5);
             EXPECT_EQ(r.multiVarp, 6);
         }},
        {"14 after 17 replaces only walkAnim",
         RecordWriter().Op(17).U16(1).U16(2).U16(3).U16(4).Op(14).U16(9).Finish(),
         [](const NpcType& r) {
             EXPECT_EQ(r.walkAnim, 9);
             EXPECT_EQ(r.walkBackAnim, 2);
             EXPECT_EQ(r.walkSideNegAnim, 3);
             EXPECT_EQ(r.walkSidePosAnim, 4);
         }},
        {"17 after 14 replaces it", RecordWriter().Op(14).U16(9).Op(17).U16(1).U16(2).U16(3).U16(0xFFFF).Finish(),
         [](const NpcType& r) {
             EXPECT_EQ(r.walkAnim, 1);
             EXPECT_EQ(r.walkSidePosAnim, 65535) << "sequence ids keep 65535";
         }},
        {"3 reads nothing", RecordWriter().Op(3).Op(12).U8(4).Finish(),
         [](const NpcType& r) { EXPECT_EQ(r.size, 4); }},
        {"a list opcode again resizes", RecordWriter().Op(1).U8(2).U16(1).U16(2).Op(1).U8(1).U16(3).Finish(),
         [](const NpcType& r) { EXPECT_EQ(AsIdList(r.models), IdList{3}); }},
        {"every other field", ConfigRecord(everything),
         [](const NpcType& r) {
             EXPECT_EQ(AsIdList(r.models), (IdList{1, 65535}));
             EXPECT_EQ(r.name, "Guard");
             EXPECT_EQ(r.size, 2);
             EXPECT_EQ(r.readyAnim, 10);
             EXPECT_EQ(r.turnNegAnim, 11);
             EXPECT_EQ(r.turnPosAnim, 65535);
             EXPECT_EQ(r.category, 7);
             EXPECT_EQ(r.options[0], "Talk-to");
             EXPECT_EQ(r.options[1], "");
             EXPECT_EQ(r.options[2], "Hidden ");
             EXPECT_EQ(r.recolourFrom.size(), 1u);
             EXPECT_EQ(r.recolourTo[0], 4);
             EXPECT_EQ(r.retextureFrom[1], 7);
             EXPECT_EQ(r.retextureTo[1], 8);
             EXPECT_EQ(AsIdList(r.headModels), IdList{9});
             EXPECT_FALSE(r.onMinimap);
             EXPECT_EQ(r.combatLevel, 21);
             EXPECT_EQ(r.scaleWidth, 64);
             EXPECT_EQ(r.scaleHeight, 256);
             EXPECT_TRUE(r.drawFirst);
             EXPECT_EQ(r.headIcon, 3);
             EXPECT_EQ(r.turnSpeed, 0);
             EXPECT_FALSE(r.interactable);
             EXPECT_FALSE(r.slowTurnWalk);
             EXPECT_TRUE(r.follower);
             EXPECT_EQ(GetIntParam(r, 1, 0), 99);
         }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        m_archive.Add(ConfigGroups::NPC, int32_t(i), cases[i].file);
    }
    OpenAll();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const vmk::shared_ptr<NpcType> record = NpcType::Get(int32_t(i));
        ASSERT_TRUE(record);
        EXPECT_EQ(record->id, int32_t(i));
        cases[i].check(*record);
    }
    // A file that does not exist: a usable default record, cached.
    const vmk::shared_ptr<NpcType> missing = NpcType::Get(500);
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->id, 500);
    EXPECT_EQ(missing->turnSpeed, 32);
    EXPECT_EQ(NpcType::Get(500).get(), missing.get());
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(NpcTypeTest, VariantsSelectTheRecordOrNone)
{
    // NPC 0: n = 1, so two ids read (1 and -1) and the default 2.
    NpcFields multi;
    multi.variants = VariantFields{0xFFFF, 8, 2, {1, 0xFFFF}};
    NpcFields plain;
    plain.name = "plain";
    NpcFields self;
    self.variants = VariantFields{0xFFFF, 8, std::nullopt, {3}};
    m_archive.Add(ConfigGroups::NPC, 0, ConfigRecord(multi));
    m_archive.Add(ConfigGroups::NPC, 1, ConfigRecord(plain));
    m_archive.Add(ConfigGroups::NPC, 3, ConfigRecord(self));
    OpenAll();
    VarpValueArray values{};
    SetVarpValues(&values);

    const vmk::shared_ptr<NpcType> npc = NpcType::Get(0);
    struct Case {
        int32_t selector;
        int32_t chosen;
    };
    // Selector n takes the last id read; n + 1 and past, or negative, the
    // default.
    for (const Case& c : {Case{0, 1}, Case{1, -1}, Case{2, 2}, Case{7, 2}, Case{-1, 2}}) {
        SCOPED_TRACE(c.selector);
        values[8] = c.selector;
        const vmk::shared_ptr<NpcType> variant = npc->GetMultiNpc();
        EXPECT_EQ(variant ? variant->id : -1, c.chosen);
        EXPECT_EQ(npc->HasActiveVariant(), c.chosen != -1);
    }
    EXPECT_TRUE(NpcType::Get(1)->HasActiveVariant()) << "no variants";
    EXPECT_FALSE(NpcType::Get(1)->GetMultiNpc());
    // A variant naming its own record: that record, one level.
    values[8] = 0;
    const vmk::shared_ptr<NpcType> self3 = NpcType::Get(3);
    EXPECT_EQ(self3->GetMultiNpc().get(), self3.get());
}

} // namespace
