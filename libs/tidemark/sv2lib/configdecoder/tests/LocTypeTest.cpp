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
using zun::testcontent::LocFields;
using zun::testcontent::RecordWriter;
using zun::testcontent::VariantFields;

class LocTypeTest : public ConfigTypeTest {
protected:
    // Hands the archive to the types, locations in the given memory mode.
    void OpenIn(bool lowMemory)
    {
        if (!m_pConfig) {
            m_pConfig = OpenAll();
        }
        LocType::SetProvider(m_pConfig, nullptr, lowMemory);
    }

    vmk::shared_ptr<Xr4> m_pConfig;
};

using Ints = std::vector<int32_t>;

Ints AsInts(const vmk::vector<int32_t>& values)
{
    return Ints(values.begin(), values.end());
}

LocFields WithOptions(std::initializer_list<std::pair<size_t, const char*>> options)
{
    LocFields fields;
    for (const auto& [slot, text] : options) {
        fields.options[slot] = text;
    }
    return fields;
}

TEST_F(LocTypeTest, RecordsDecodeInBothMemoryModes)
{
    struct Case {
        const char* what;
        Bytes file;
        // Checks the record got in normal (false) or low memory (true).
        std::function<void(const LocType&, bool)> check;
    };
    LocFields shapes10;
    shapes10.modelsWithShapes = {{100, 10}, {101, 22}};
    LocFields shapes22;
    shapes22.modelsWithShapes = {{100, 22}};
    LocFields shapes22AndOption = shapes22;
    shapes22AndOption.options[4] = "Search";
    LocFields plainModels;
    plainModels.models = {300};
    LocFields variants92;
    variants92.variants = VariantFields{0xFFFF, 12, 0xFFFF, {7, 0xFFFF}};
    variants92.variants->defaultId = 9;
    LocFields variants77;
    variants77.variants = VariantFields{4, 0xFFFF, std::nullopt, {65535}};
    LocFields everything;
    everything.name = "Door";
    everything.sizeX = 3;
    everything.sizeZ = 2;
    everything.rangeOpen = true;
    everything.interactive = 0;
    everything.groundFitZero = true;
    everything.shareLight = true;
    everything.wallBoxes = true;
    everything.animId = 700;
    everything.decorOffset = 20;
    everything.ambient = -3;
    everything.recolours = {{1, 2}, {0xFFFF, 0x8000}};
    everything.retextures = {{5, 6}};
    everything.category = 40;
    everything.mirror = true;
    everything.noWallShade = true;
    everything.scaleX = 64;
    everything.scaleY = 65535;
    everything.scaleZ = 256;
    everything.minimapSprite = 11;
    everything.unused69 = 0xAB;
    everything.offsetX = -1;
    everything.offsetY = 300;
    everything.offsetZ = -32768;
    everything.keepInLowMemory = true;
    everything.infoFlag = 0;
    everything.sound = LocFields::Sound{65535, 5};
    everything.randomSounds = LocFields::RandomSounds{10, 20, 6, {1, 2, 3}};
    everything.noRandomStartFrame = true;
    everything.params = {{{1, 5, 0, "a"}}, {{0, 6, -7, ""}}};

    const Case cases[] = {
        {"an empty record", {0},
         [](const LocType& r, bool) {
             EXPECT_EQ(r.interactive, 0);
             EXPECT_EQ(r.infoFlag, 1) << "from the default blockWalk 2";
             EXPECT_EQ(r.blockWalk, 2);
             EXPECT_TRUE(r.blockRange);
             EXPECT_EQ(r.sizeX, 1);
             EXPECT_EQ(r.decorOffset, 16);
             EXPECT_EQ(r.scaleY, 128);
             EXPECT_TRUE(r.wallShade);
             EXPECT_TRUE(r.randomStartFrame);
             EXPECT_TRUE(r.models.empty());
         }},
        {"1 with n = 2, then 5 with n = 1, then a size",
         RecordWriter().Op(1).U8(2).U16(100).U8(10).U16(101).U8(4).Op(5).U8(1).U16(300).Op(14).U8(7).Finish(),
         [](const LocType& r, bool low) {
             EXPECT_EQ(AsInts(r.models), low ? Ints{300} : (Ints{100, 101}));
             EXPECT_EQ(AsInts(r.shapes), low ? Ints{} : (Ints{10, 4}));
             EXPECT_EQ(r.sizeX, 7) << "the skip ends right after opcode 5's list";
         }},
        {"5 then 1",
         RecordWriter().Op(5).U8(1).U16(300).Op(1).U8(1).U16(100).U8(22).Op(15).U8(9).Finish(),
         [](const LocType& r, bool low) {
             EXPECT_EQ(AsInts(r.models), low ? Ints{100} : Ints{300});
             EXPECT_EQ(AsInts(r.shapes), low ? Ints{22} : Ints{});
             EXPECT_EQ(r.sizeZ, 9);
         }},
        {"1 with n = 0 keeps the list and reads one byte",
         RecordWriter().Op(1).U8(1).U16(100).U8(10).Op(1).U8(0).Op(5).U8(0).Op(14).U8(2).Finish(),
         [](const LocType& r, bool) {
             EXPECT_EQ(AsInts(r.models), Ints{100});
             EXPECT_EQ(AsInts(r.shapes), Ints{10});
             EXPECT_EQ(r.sizeX, 2);
         }},
        {"a skipped list that passes the end is a cut record",
         RecordWriter().Op(1).U8(1).U16(100).U8(10).Op(14).U8(3).Op(5).U8(4).U16(1).Finish(),
         [](const LocType& r, bool) {
             EXPECT_TRUE(r.models.empty()) << "the defaults, in either mode";
             EXPECT_EQ(r.sizeX, 1);
         }},
        {"\"HIDDEN\" and \"hidden\" are no options; \"Hidden \" is",
         ConfigRecord(WithOptions({{0, "HIDDEN"}, {1, "hidden"}, {2, "Hidden "}})),
         [](const LocType& r, bool) {
             EXPECT_EQ(r.options[0], "");
             EXPECT_EQ(r.options[1], "");
             EXPECT_EQ(r.options[2], "Hidden ");
             EXPECT_EQ(r.interactive, 1);
         }},
        {"hidden options alone leave the loc not interactive", ConfigRecord(WithOptions({{3, "Hidden"}})),
         [](const LocType& r, bool) {
             EXPECT_EQ(r.options[3], "");
             EXPECT_EQ(r.interactive, 0);
         }},
        {"first shape 10 makes it interactive", ConfigRecord(shapes10),
         [](const LocType& r, bool) { EXPECT_EQ(r.interactive, 1); }},
        {"first shape 22 without options does not", ConfigRecord(shapes22),
         [](const LocType& r, bool) { EXPECT_EQ(r.interactive, 0); }},
        {"first shape 22 with an option does", ConfigRecord(shapes22AndOption),
         [](const LocType& r, bool) {
             EXPECT_EQ(r.interactive, 1);
             EXPECT_EQ(r.options[4], "Search");
         }},
        {"models without shapes do", ConfigRecord(plainModels),
         [](const LocType& r, bool) { EXPECT_EQ(r.interactive, 1); }},
        {"an explicit interactive 0 is kept", RecordWriter().Op(1).U8(1).U16(5).U8(10).Op(19).U8(0).Finish(),
         [](const LocType& r, bool) { EXPECT_EQ(r.interactive, 0); }},
        {"17 then 27", RecordWriter().Op(17).Op(27).Finish(),
         [](const LocType& r, bool) {
             EXPECT_EQ(r.blockWalk, 1);
             EXPECT_FALSE(r.blockRange);
             EXPECT_EQ(r.infoFlag, 1);
         }},
        {"17 alone", RecordWriter().Op(17).Finish(),
         [](const LocType& r, bool) {
             EXPECT_EQ(r.blockWalk, 0);
             EXPECT_EQ(r.infoFlag, 0);
         }},
        {"74 alone", RecordWriter().Op(74).Finish(),
         [](const LocType& r, bool) {
             EXPECT_EQ(r.infoFlag, 1) << "derived before the blocking is cleared";
             EXPECT_EQ(r.blockWalk, 0);
             EXPECT_FALSE(r.blockRange);
             EXPECT_TRUE(r.clearBlocking);
         }},
        {"24 and 82 with 65535", RecordWriter().Op(24).U16(0xFFFF).Op(82).U16(0xFFFF).Finish(),
         [](const LocType& r, bool) {
             EXPECT_EQ(r.animId, -1);
             EXPECT_EQ(r.mapElement, 65535);
         }},
        {"39 with 0xFF and 81 with 3", RecordWriter().Op(39).U8(0xFF).Op(81).U8(3).Finish(),
         [](const LocType& r, bool) {
             EXPECT_EQ(r.contrast, -5);
             EXPECT_EQ(r.groundFit, 768);
         }},
        {"92 with n = 1", ConfigRecord(variants92),
         [](const LocType& r, bool) {
             EXPECT_EQ(AsInts(r.multiLocs), (Ints{7, -1, 9}));
             EXPECT_EQ(r.multiVarBit, -1);
             EXPECT_EQ(r.multiVarp, 12);
         }},
        {"77 with n = 0", ConfigRecord(variants77),
         [](const LocType& r, bool) {
             EXPECT_EQ(AsInts(r.multiLocs), (Ints{-1, -1}));
             EXPECT_EQ(r.multiVarBit, 4);
             EXPECT_EQ(r.multiVarp, -1);
         }},
        {"3 between two opcodes reads nothing", RecordWriter().Op(14).U8(4).Op(3).Op(15).U8(5).Finish(),
         [](const LocType& r, bool) {
             EXPECT_EQ(r.sizeX, 4);
             EXPECT_EQ(r.sizeZ, 5);
         }},
        {"every other field", ConfigRecord(everything),
         [](const LocType& r, bool) {
             EXPECT_EQ(r.name, "Door");
             EXPECT_EQ(r.sizeX, 3);
             EXPECT_EQ(r.sizeZ, 2);
             EXPECT_EQ(r.blockWalk, 2);
             EXPECT_FALSE(r.blockRange);
             EXPECT_EQ(r.interactive, 0);
             EXPECT_EQ(r.groundFit, 0);
             EXPECT_TRUE(r.shareLight);
             EXPECT_TRUE(r.wallBoxes);
             EXPECT_EQ(r.animId, 700);
             EXPECT_EQ(r.decorOffset, 20);
             EXPECT_EQ(r.ambient, -3);
             EXPECT_EQ(std::vector<int16_t>(r.recolourFrom.begin(), r.recolourFrom.end()),
                       (std::vector<int16_t>{1, -1}));
             EXPECT_EQ(std::vector<int16_t>(r.recolourTo.begin(), r.recolourTo.end()),
                       (std::vector<int16_t>{2, INT16_MIN}));
             EXPECT_EQ(r.retextureFrom.size(), 1u);
             EXPECT_EQ(r.retextureTo[0], 6);
             EXPECT_EQ(r.category, 40);
             EXPECT_TRUE(r.mirror);
             EXPECT_FALSE(r.wallShade);
             EXPECT_EQ(r.scaleX, 64);
             EXPECT_EQ(r.scaleY, 65535);
             EXPECT_EQ(r.scaleZ, 256);
             EXPECT_EQ(r.minimapSprite, 11);
             EXPECT_EQ(r.offsetX, -1);
             EXPECT_EQ(r.offsetY, 300);
             EXPECT_EQ(r.offsetZ, -32768);
             EXPECT_TRUE(r.keepInLowMemory);
             EXPECT_EQ(r.infoFlag, 0);
             EXPECT_EQ(r.soundId, 65535) << "kept as read";
             EXPECT_EQ(r.soundRange, 6) << "79 came after 78";
             EXPECT_EQ(r.soundMinDelay, 10);
             EXPECT_EQ(r.soundMaxDelay, 20);
             EXPECT_EQ(AsInts(r.randomSounds), (Ints{1, 2, 3}));
             EXPECT_FALSE(r.randomStartFrame);
             EXPECT_EQ(GetStringParam(r, 5, "d"), "a");
             EXPECT_EQ(GetIntParam(r, 6, 0), -7) << "a second table adds to the first";
         }},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        m_archive.Add(ConfigGroups::LOC, int32_t(i), cases[i].file);
    }
    for (const bool lowMemory : {false, true}) {
        OpenIn(lowMemory);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(testing::Message() << cases[i].what << (lowMemory ? ", low memory" : ", normal memory"));
            const vmk::shared_ptr<LocType> record = LocType::Get(int32_t(i));
            ASSERT_TRUE(record);
            EXPECT_EQ(record->id, int32_t(i));
            cases[i].check(*record, lowMemory);
        }
    }
}

TEST_F(LocTypeTest, MissingAndNegativeIdsGiveDerivedDefaultsCachedUnderTheirId)
{
    m_archive.Add(ConfigGroups::LOC, 0, {0});
    OpenIn(false);
    for (const int32_t id : {-1, 5, INT32_MIN}) {
        SCOPED_TRACE(id);
        const vmk::shared_ptr<LocType> record = LocType::Get(id);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->id, id);
        EXPECT_EQ(record->interactive, 0);
        EXPECT_EQ(record->infoFlag, 1);
        EXPECT_EQ(LocType::Get(id).get(), record.get());
    }
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(LocTypeTest, VariantsResolveOneLevelAndDecideTheSound)
{
    // Loc 0 picks by player variable 3 among 1, itself, -1 and the default 2.
    LocFields multi;
    multi.variants = VariantFields{0xFFFF, 3, 2, {1, 0, 0xFFFF}};
    multi.sound = LocFields::Sound{50, 1}; // not consulted: it has variants
    LocFields quiet;
    quiet.name = "quiet";
    LocFields loud;
    loud.name = "loud";
    loud.sound = LocFields::Sound{60, 2};
    LocFields random;
    random.randomSounds = LocFields::RandomSounds{1, 2, 3, {9}};
    LocFields silentVariants; // every variant -1, a sound of its own
    silentVariants.variants = VariantFields{0xFFFF, 0xFFFF, 0xFFFF, {0xFFFF}};
    silentVariants.sound = LocFields::Sound{70, 1};
    LocFields withRandom;
    withRandom.variants = VariantFields{0xFFFF, 0xFFFF, std::nullopt, {1, 3}};
    m_archive.Add(ConfigGroups::LOC, 0, ConfigRecord(multi));
    m_archive.Add(ConfigGroups::LOC, 1, ConfigRecord(quiet));
    m_archive.Add(ConfigGroups::LOC, 2, ConfigRecord(loud));
    m_archive.Add(ConfigGroups::LOC, 3, ConfigRecord(random));
    m_archive.Add(ConfigGroups::LOC, 4, ConfigRecord(silentVariants));
    m_archive.Add(ConfigGroups::LOC, 5, ConfigRecord(withRandom));
    OpenIn(false);
    VarpValueArray values{};
    SetVarpValues(&values);

    const vmk::shared_ptr<LocType> loc = LocType::Get(0);
    ASSERT_EQ(AsInts(loc->multiLocs), (Ints{1, 0, -1, 2}));
    struct Case {
        int32_t selector;
        int32_t chosen; // -1: none
    };
    for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{2, -1}, Case{3, 2}, Case{-5, 2}, Case{100, 2}}) {
        SCOPED_TRACE(c.selector);
        values[3] = c.selector;
        const vmk::shared_ptr<LocType> variant = loc->GetMultiLoc();
        if (c.chosen == -1) {
            EXPECT_FALSE(variant);
        } else {
            ASSERT_TRUE(variant);
            EXPECT_EQ(variant->id, c.chosen);
        }
    }
    // A variant naming its own record is that record, not resolved again.
    values[3] = 1;
    EXPECT_EQ(loc->GetMultiLoc().get(), loc.get());
    EXPECT_EQ(loc->GetMultiLoc()->GetMultiLoc().get(), loc.get());

    EXPECT_TRUE(loc->HasSound()) << "variant 2 has a sound";
    EXPECT_FALSE(LocType::Get(1)->HasSound());
    EXPECT_TRUE(LocType::Get(2)->HasSound());
    EXPECT_TRUE(LocType::Get(3)->HasSound()) << "random sounds alone";
    EXPECT_FALSE(LocType::Get(4)->HasSound()) << "its own sound is not consulted";
    EXPECT_TRUE(LocType::Get(5)->HasSound()) << "a variant's random sounds";
    // No variant list: no variant.
    EXPECT_FALSE(LocType::Get(1)->GetMultiLoc());
}

} // namespace
