#include "libs/tidemark/sv2lib/configdecoder/HeadbarType.h"
#include "libs/tidemark/sv2lib/configdecoder/HitmarkType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"
#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"
#include "tests/support/content/EngineRecordWriter.h"
#include "tests/support/content/SpriteSheetWriter.h"
#include "tests/support/content/TestBitmapFont.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::testcontent::ArchiveBuilder;
using zun::testcontent::Bytes;
using zun::testcontent::ConfigRecord;
using zun::testcontent::HeadbarFields;
using zun::testcontent::HitmarkFields;
using zun::testcontent::RecordWriter;
using zun::tidemark::testing_support::ConfigTypeTest;

using zun::tidemark::testing_support::SPRITE_ARCHIVE;
constexpr int32_t FONT_ARCHIVE = 13;

Bytes Raw(std::initializer_list<uint8_t> bytes)
{
    return Bytes(bytes);
}

using HeadbarTypeTest = ConfigTypeTest;
using HitmarkTypeTest = ConfigTypeTest;

TEST_F(HeadbarTypeTest, RecordsDecodeFromTheirFiles)
{
    HeadbarFields full;
    full.op1Value = 65535;
    full.sortOrder = 3;
    full.replacePriority = 7;
    full.showCycles = 300;
    full.op6Value = 9;
    full.frontSprite = 70000;
    full.backSprite = -1;
    full.fadeStart = 40;
    full.width = 60;
    full.fillInset = 2;
    m_archive.Add(ConfigGroups::HEADBAR, 1, ConfigRecord(full))
        .Add(ConfigGroups::HEADBAR, 2, Raw({4, 0}))
        .Add(ConfigGroups::HEADBAR, 3, Raw({11, 0, 30, 0}))
        // Opcodes 9, 10, 12 and 13 read nothing: 2 and its byte follow.
        .Add(ConfigGroups::HEADBAR, 4, Raw({9, 10, 12, 13, 2, 5, 0}))
        // 11 then 4: the later one decides.
        .Add(ConfigGroups::HEADBAR, 5, Raw({11, 0, 30, 4, 0}));
    OpenAll();

    const auto r = HeadbarType::Get(1);
    EXPECT_EQ(r->id, 1);
    EXPECT_EQ(r->op1Value, 65535);
    EXPECT_EQ(r->sortOrder, 3);
    EXPECT_EQ(r->replacePriority, 7);
    EXPECT_EQ(r->showCycles, 300);
    EXPECT_EQ(r->op6Value, 9);
    EXPECT_EQ(r->frontSprite, 70000);
    EXPECT_EQ(r->backSprite, -1);
    EXPECT_EQ(r->fadeStart, 40);
    EXPECT_EQ(r->width, 60);
    EXPECT_EQ(r->fillInset, 2);
    EXPECT_EQ(r->transitionStep, 1);

    const auto only4 = HeadbarType::Get(2);
    EXPECT_EQ(only4->fadeStart, 0);
    EXPECT_EQ(only4->sortOrder, 255);
    EXPECT_EQ(only4->showCycles, 70);
    EXPECT_EQ(only4->width, 30);
    EXPECT_EQ(HeadbarType::Get(3)->fadeStart, 30);
    EXPECT_EQ(HeadbarType::Get(4)->sortOrder, 5);
    EXPECT_EQ(HeadbarType::Get(5)->fadeStart, 0);

    // A missing file: the defaults, under the id asked for.
    const auto missing = HeadbarType::Get(77);
    EXPECT_EQ(missing->id, 77);
    EXPECT_EQ(missing->op1Value, -1);
    EXPECT_EQ(missing->frontSprite, -1);
    EXPECT_EQ(missing->fadeStart, -1);
    // The same id is the same record while cached; ids tell bars apart.
    EXPECT_EQ(HeadbarType::Get(1), r);
    EXPECT_NE(HeadbarType::Get(2)->id, r->id);
    EXPECT_TRUE(Warnings().empty());
}

TEST_F(HitmarkTypeTest, RecordsDecodeFromTheirFiles)
{
    HitmarkFields full;
    full.fontId = 494;
    full.textColour = 0xFF8000;
    full.iconSpriteId = 1;
    full.leftSpriteId = 2;
    full.middleSpriteId = 40000;
    full.rightSpriteId = 4;
    full.scrollX = -20;
    full.textFormat = "%1 dmg";
    full.duration = 90;
    full.scrollY = 30;
    full.value12 = 1;
    full.textOffsetY = -3;
    full.fadeStart = 60;
    full.transform = zun::testcontent::HitmarkTransform{5, -1, std::nullopt, {10, -1, 12}};
    HitmarkFields withDefault;
    withDefault.transform = zun::testcontent::HitmarkTransform{-1, 300, 9, {7}};
    m_archive.Add(ConfigGroups::HITMARK, 1, ConfigRecord(full))
        .Add(ConfigGroups::HITMARK, 2, ConfigRecord(withDefault))
        // Opcode 8 with a first byte 1 reads only that byte; 9 follows.
        .Add(ConfigGroups::HITMARK, 3, Raw({8, 1, 9, 0, 5, 0}))
        // 15 and 16 read nothing; 11 sets 0.
        .Add(ConfigGroups::HITMARK, 4, Raw({15, 16, 11, 0}))
        .Add(ConfigGroups::HITMARK, 5, Raw({18, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0}));
    OpenAll();

    const auto r = HitmarkType::Get(1);
    EXPECT_EQ(r->fontId, 494);
    EXPECT_EQ(r->textColour, 0xFF8000);
    EXPECT_EQ(r->iconSprite, 1);
    EXPECT_EQ(r->leftSprite, 2);
    EXPECT_EQ(r->middleSprite, 40000);
    EXPECT_EQ(r->rightSprite, 4);
    EXPECT_EQ(r->scrollX, -20);
    EXPECT_EQ(r->text, "%1 dmg");
    EXPECT_EQ(r->showCycles, 90);
    EXPECT_EQ(r->scrollY, 30);
    EXPECT_EQ(r->replaceMode, 1);
    EXPECT_EQ(r->textOffsetY, -3);
    EXPECT_EQ(r->fadeStart, 60);
    EXPECT_EQ(r->multiVarBit, 5);
    EXPECT_EQ(r->multiVarp, -1);
    // Opcode 17: the n + 1 ids, then -1 as the default.
    EXPECT_EQ(r->multiHitmarks, (vmk::vector<int32_t>{10, -1, 12, -1}));

    // Opcode 18 with n = 0: the one id, then the default read.
    const auto d = HitmarkType::Get(2);
    EXPECT_EQ(d->multiVarBit, -1);
    EXPECT_EQ(d->multiVarp, 300);
    EXPECT_EQ(d->multiHitmarks, (vmk::vector<int32_t>{7, 9}));

    const auto noText = HitmarkType::Get(3);
    EXPECT_TRUE(noText->text.empty());
    EXPECT_EQ(noText->showCycles, 5);
    EXPECT_EQ(HitmarkType::Get(4)->fadeStart, 0);
    EXPECT_EQ(HitmarkType::Get(5)->multiHitmarks, (vmk::vector<int32_t>{-1, -1}));

    const auto missing = HitmarkType::Get(99);
    EXPECT_EQ(missing->fontId, -1);
    EXPECT_EQ(missing->textColour, 0xFFFFFF);
    EXPECT_EQ(missing->showCycles, 70);
    EXPECT_EQ(missing->replaceMode, -1);
    EXPECT_TRUE(missing->multiHitmarks.empty());
    EXPECT_TRUE(Warnings().empty());
}

// The variant rule: a var-bit first, else a player variable; a selector
// outside the variants picks the default (the last entry); -1 is no mark.
TEST_F(HitmarkTypeTest, GetMultiPicksTheVariantOfThePlayersVariables)
{
    zun::testcontent::VarBitFields varBit;
    varBit.range = zun::testcontent::VarBitFields::Range{5, 4, 7};
    HitmarkFields byVarBit;
    byVarBit.transform = zun::testcontent::HitmarkTransform{2, 6, 22, {20, 21, -1}};
    HitmarkFields byVarp;
    byVarp.transform = zun::testcontent::HitmarkTransform{-1, 6, std::nullopt, {20}};
    HitmarkFields neither;
    neither.transform = zun::testcontent::HitmarkTransform{-1, -1, 22, {20, 21}};
    m_archive.Add(ConfigGroups::VAR_BIT, 2, ConfigRecord(varBit))
        .Add(ConfigGroups::HITMARK, 1, ConfigRecord(byVarBit))
        .Add(ConfigGroups::HITMARK, 2, ConfigRecord(byVarp))
        .Add(ConfigGroups::HITMARK, 3, ConfigRecord(neither));
    for (const int32_t id : {20, 21, 22}) {
        HitmarkFields variant;
        variant.duration = uint16_t(id);
        m_archive.Add(ConfigGroups::HITMARK, id, ConfigRecord(variant));
    }
    OpenAll();
    VarpValueArray values{};
    SetVarpValues(&values);

    const auto pick = [](int32_t id) {
        const vmk::shared_ptr<HitmarkType> variant = HitmarkType::GetMulti(*HitmarkType::Get(id));
        return variant ? variant->showCycles : -1;
    };
    struct Case {
        int32_t m_varp5;
        int32_t m_varp6;
        int32_t m_record;
        int32_t m_expected;
    };
    const Case cases[] = {
        // Var-bit 2 is bits 4 to 7 of variable 5; variable 6 is not read.
        {0x00, 1, 1, 20}, {0x10, 0, 1, 21}, {0x20, 0, 1, -1}, {0x30, 0, 1, 22}, {0xF0, 0, 1, 22},
        // Variable 6 alone: 0 picks the variant, 1 (the last index) and
        // negative values the default, -1 here.
        {0, 0, 2, 20}, {0, 1, 2, -1}, {0, -4, 2, -1},
        // No selector: always the default.
        {0x10, 1, 3, 22},
    };
    for (const Case& c : cases) {
        values[5] = c.m_varp5;
        values[6] = c.m_varp6;
        EXPECT_EQ(pick(c.m_record), c.m_expected)
            << "record " << c.m_record << " with " << c.m_varp5 << ", " << c.m_varp6;
    }
    // A record without variants has no pick.
    EXPECT_FALSE(HitmarkType::GetMulti(*HitmarkType::Get(20)));
}

// A full record of each type cut at any byte keeps every default (an
// opcode-17 list cut inside its ids keeps nothing of it).
TEST_F(HitmarkTypeTest, AFileCutAtAnyByteKeepsTheDefaults)
{
    HitmarkFields hitmark;
    hitmark.fontId = 40000;
    hitmark.textFormat = "%1";
    hitmark.scrollX = -1;
    hitmark.fadeStart = 3;
    hitmark.transform = zun::testcontent::HitmarkTransform{1, 2, 5, {3, 4}};
    HeadbarFields headbar;
    headbar.op1Value = 1;
    headbar.frontSprite = 40000;
    headbar.fadeStart = 3;
    headbar.width = 5;
    const Bytes hitmarkFile = ConfigRecord(hitmark);
    const Bytes headbarFile = ConfigRecord(headbar);
    for (size_t length = 0; length < hitmarkFile.size(); ++length) {
        m_archive.Add(ConfigGroups::HITMARK, int32_t(length), Bytes(hitmarkFile.begin(), hitmarkFile.begin() + long(length)));
    }
    for (size_t length = 0; length < headbarFile.size(); ++length) {
        m_archive.Add(ConfigGroups::HEADBAR, int32_t(length), Bytes(headbarFile.begin(), headbarFile.begin() + long(length)));
    }
    OpenAll();
    for (size_t length = 0; length < hitmarkFile.size(); ++length) {
        const auto r = HitmarkType::Get(int32_t(length));
        EXPECT_TRUE(r->fontId == -1 && r->text.empty() && r->scrollX == 0 && r->fadeStart == -1 &&
                    r->multiVarBit == -1 && r->multiVarp == -1 && r->multiHitmarks.empty())
            << "hit mark cut at " << length;
    }
    for (size_t length = 0; length < headbarFile.size(); ++length) {
        const auto r = HeadbarType::Get(int32_t(length));
        EXPECT_TRUE(r->op1Value == -1 && r->frontSprite == -1 && r->fadeStart == -1 && r->width == 30)
            << "head bar cut at " << length;
    }
    EXPECT_EQ(Warnings().size(), 2u);
}

TEST(HitmarkFormatValue, ReplacesEveryPercentOneAsARescanFromTheFrontWould)
{
    struct Case {
        const char* m_template;
        int32_t m_value;
        const char* m_expected;
    };
    const Case cases[] = {
        {"%1", -12, "-12"},
        {"%1", INT_MIN, "-2147483648"},
        {"%1", 0, "0"},
        {"%1%1", 7, "77"},
        {"<%1> hp", 250, "<250> hp"},
        // A "%" before a value beginning with 1 pairs with it again.
        {"%%1", 1, "1"},
        {"%%1", 5, "%5"},
        {"%%1", 12, "122"},
        {"%%%1", 10, "1000"},
        {"a%%1b%1", 1, "a1b1"},
        {"%1%", 1, "1%"},
        {"%", 1, "%"},
        {"", 3, ""},
        {"no value", 3, "no value"},
        {"1%", 1, "1%"},
        {"%2%1", 1, "%21"},
    };
    for (const Case& c : cases) {
        HitmarkType record(0);
        record.text = c.m_template;
        EXPECT_EQ(record.FormatValue(c.m_value), c.m_expected) << '"' << c.m_template << "\" with " << c.m_value;
    }
}

// The rescan from the front on long templates of "%" signs, as the record
// format defines it, against the one-pass form.
TEST(HitmarkFormatValue, MatchesTheRescanOnMixedTemplates)
{
    const auto rescan = [](std::string text, int32_t value) {
        const std::string digits = std::to_string(value);
        while (text.size() >= 2) {
            const size_t at = text.find("%1");
            if (at == std::string::npos) {
                break;
            }
            text.replace(at, 2, digits);
        }
        return text;
    };
    const char symbols[] = {'%', '1', 'x', '%', '1', '%'};
    uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const int length = round % 24;
        for (int i = 0; i < length; ++i) {
            seed = seed * 1103515245u + 12345u;
            text.push_back(symbols[(seed >> 16) % sizeof(symbols)]);
        }
        for (const int32_t value : {1, 11, 100, -1, 7, 0}) {
            HitmarkType record(0);
            record.text = text.c_str();
            EXPECT_EQ(std::string(record.FormatValue(value).c_str()), rescan(text, value)) << '"' << text << "\" with " << value;
        }
    }
}

TEST(HeadbarFill, ScalesByWidthWithoutDividingByZero)
{
    struct Case {
        int32_t m_width;
        int32_t m_value;
        int32_t m_barWidth;
        int32_t m_expected;
    };
    const Case cases[] = {
        {30, 15, 30, 15}, {30, 30, 60, 60}, {30, 0, 30, 0},
        // A value of 1 or more fills at least one pixel.
        {255, 1, 30, 1},
        // Width 0 (a byte of the content): any value fills the bar.
        {0, 1, 40, 40}, {0, 0, 40, 0},
        // Values past the scale stay within the bar; negative ones fill nothing.
        {30, 90, 30, 30}, {30, INT_MAX, 100, 100}, {30, -5, 30, 0}, {30, 10, 0, 0},
    };
    for (const Case& c : cases) {
        HeadbarType record(0);
        record.width = c.m_width;
        EXPECT_EQ(record.GetFillWidth(c.m_value, c.m_barWidth), c.m_expected)
            << "width " << c.m_width << " value " << c.m_value << " bar " << c.m_barWidth;
    }
}

TEST(FadeAlpha, FallsOverTheFadeSpanAndStaysWithinAByte)
{
    struct Case {
        int32_t m_showCycles;
        int32_t m_fadeStart;
        int64_t m_remaining;
        int32_t m_expected;
    };
    const Case cases[] = {
        {70, -1, 10, 255}, {70, -1, 0, 255},
        // Span 20: 255 before it, r x 256 / 20 within it.
        {70, 50, 20, 255}, {70, 50, 19, 243}, {70, 50, 10, 128}, {70, 50, 0, 0}, {70, 50, -5, 0},
        {70, 0, 69, 252},
        // No span (the fade starts at or after the end): whole until the end.
        {70, 70, 1, 255}, {70, 70, 0, 255}, {70, 70, -1, 0},
        {70, 100, 10, 255}, {70, 100, -40, 0},
        {0, 0, 0, 255}, {65535, 0, 65534, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FadeAlpha(c.m_remaining, c.m_showCycles, c.m_fadeStart), c.m_expected)
            << "show " << c.m_showCycles << " fade " << c.m_fadeStart << " left " << c.m_remaining;
    }
    // The records' forms: a hit mark counts the cycles left, a head bar the
    // cycles since its transition ended.
    HitmarkType hitmark(0);
    hitmark.fadeStart = 50;
    EXPECT_EQ(hitmark.GetAlpha(10), 128);
    HeadbarType headbar(0);
    headbar.fadeStart = 50;
    EXPECT_EQ(headbar.GetAlpha(50), 255);
    EXPECT_EQ(headbar.GetAlpha(60), 128);
    EXPECT_EQ(headbar.GetAlpha(70), 0);
    headbar.fadeStart = 90;
    EXPECT_EQ(headbar.GetAlpha(69), 255);
    EXPECT_EQ(headbar.GetAlpha(71), 0);
}

Bytes OneSpriteSheet(uint32_t width)
{
    zun::testcontent::SheetLayout layout;
    layout.fullWidth = width;
    layout.fullHeight = 1;
    layout.palette = {0xFF0000};
    zun::testcontent::SheetSprite sprite;
    sprite.width = width;
    sprite.height = 1;
    sprite.indexes.assign(width, 1);
    layout.sprites.push_back(sprite);
    return zun::testcontent::WriteSpriteSheet(layout);
}

// The sprite archive with sprites 3 (3 pixels wide) and 4 (4 wide), sprite
// 6 held back until released, and font 5 in both archives.
class RecordGraphicsTest : public ConfigTypeTest {
protected:
    void OpenWithGraphics()
    {
        m_sprites.AddFile(3, 0, OneSpriteSheet(3));
        m_sprites.AddFile(4, 0, OneSpriteSheet(4));
        m_sprites.AddFile(6, 0, OneSpriteSheet(6));
        m_sprites.AddFile(5, 0, zun::testcontent::TestFontSheet());
        ArchiveBuilder metrics;
        metrics.AddFile(5, 0, zun::testcontent::TestFontMetrics());
        zun::testcontent::MemoryLoader& loader = m_archive.Loader();
        loader.AddArchive(SPRITE_ARCHIVE, m_sprites);
        loader.AddArchive(FONT_ARCHIVE, metrics);
        loader.RemoveContainer(SPRITE_ARCHIVE, 6);
        // Opened before the configuration archive, which brings the master
        // index in.
        int32_t error = 0;
        vmk::shared_ptr<Xr4>* pSprites = loader.OpenArchive(SPRITE_ARCHIVE, false, false, false, &error);
        vmk::shared_ptr<Xr4>* pFonts = loader.OpenArchive(FONT_ARCHIVE, false, false, false, &error);
        ASSERT_TRUE(pSprites && *pSprites && pFonts && *pFonts);
        const vmk::shared_ptr<Xr4> config = OpenAll();
        for (int i = 0; i < 3 && !((*pSprites)->HasIndex() && (*pFonts)->HasIndex()); ++i) {
            loader.Update();
        }
        ASSERT_TRUE((*pSprites)->HasIndex() && (*pFonts)->HasIndex());
        HitmarkType::SetProvider(config, *pSprites, *pFonts);
        HeadbarType::SetProvider(config, *pSprites);
    }
    void ReleaseSprite6()
    {
        m_archive.Loader().SetContainer(SPRITE_ARCHIVE, 6, m_sprites.GroupContainer(6));
        m_archive.Loader().Update();
    }

    ArchiveBuilder m_sprites;
};

TEST_F(RecordGraphicsTest, SpritesAndFontsLoadOnceAndFailedLoadsAreRetried)
{
    HitmarkFields hitmarkFields;
    hitmarkFields.iconSpriteId = 3;
    hitmarkFields.leftSpriteId = 4;
    hitmarkFields.middleSpriteId = 6;
    hitmarkFields.rightSpriteId = -1;
    hitmarkFields.fontId = 5;
    HitmarkFields missingSprite;
    missingSprite.iconSpriteId = 9;
    HeadbarFields headbarFields;
    headbarFields.frontSprite = 4;
    headbarFields.backSprite = 6;
    m_archive.Add(ConfigGroups::HITMARK, 1, ConfigRecord(hitmarkFields))
        .Add(ConfigGroups::HITMARK, 2, ConfigRecord(missingSprite))
        .Add(ConfigGroups::HEADBAR, 1, ConfigRecord(headbarFields));
    ASSERT_NO_FATAL_FAILURE(OpenWithGraphics());

    const auto hitmark = HitmarkType::Get(1);
    const vmk::shared_ptr<Sprite32> icon = hitmark->GetIconSprite();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->GetWidth(), 3);
    EXPECT_EQ(hitmark->GetLeftSprite()->GetWidth(), 4);
    // Cached: the same sprite again.
    EXPECT_EQ(hitmark->GetIconSprite(), icon);
    // -1 is no sprite; group 9 is missing.
    EXPECT_FALSE(hitmark->GetRightSprite());
    EXPECT_FALSE(HitmarkType::Get(2)->GetIconSprite());

    // Group 6 is not in: nothing, asked again once it is.
    EXPECT_FALSE(hitmark->GetMiddleSprite());
    const auto headbar = HeadbarType::Get(1);
    EXPECT_FALSE(headbar->GetBackSprite());
    ReleaseSprite6();
    ASSERT_TRUE(hitmark->GetMiddleSprite());
    EXPECT_EQ(hitmark->GetMiddleSprite()->GetWidth(), 6);
    ASSERT_TRUE(headbar->GetBackSprite());
    EXPECT_EQ(headbar->GetFrontSprite()->GetWidth(), 4);

    const vmk::shared_ptr<PixFont> font = hitmark->GetFont();
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->CanDraw());
    EXPECT_EQ(hitmark->GetFont(), font);
    // -1 is no font; -2 (not a value the record's big smart can hold) is
    // looked up like any other id, and not found.
    EXPECT_FALSE(HitmarkType::Get(99)->GetFont());
    HitmarkType other(0);
    other.fontId = -2;
    EXPECT_FALSE(other.GetFont());
    other.fontId = 5;
    EXPECT_EQ(other.GetFont(), font);
}

TEST_F(RecordGraphicsTest, TheSpriteCacheKeepsTheLastSixtyFour)
{
    for (int32_t id = 100; id < 165; ++id) {
        m_sprites.AddFile(id, 0, OneSpriteSheet(1));
        HeadbarFields fields;
        fields.frontSprite = id;
        m_archive.Add(ConfigGroups::HEADBAR, id, ConfigRecord(fields));
    }
    ASSERT_NO_FATAL_FAILURE(OpenWithGraphics());
    const vmk::shared_ptr<Sprite32> first = HeadbarType::Get(100)->GetFrontSprite();
    ASSERT_TRUE(first);
    for (int32_t id = 101; id < 165; ++id) {
        ASSERT_TRUE(HeadbarType::Get(id)->GetFrontSprite()) << id;
    }
    // 64 others came after it: loaded afresh.
    const vmk::shared_ptr<Sprite32> again = HeadbarType::Get(100)->GetFrontSprite();
    ASSERT_TRUE(again);
    EXPECT_NE(again, first);
    EXPECT_EQ(HeadbarType::Get(164)->GetFrontSprite(), HeadbarType::Get(164)->GetFrontSprite());
}

} // namespace
