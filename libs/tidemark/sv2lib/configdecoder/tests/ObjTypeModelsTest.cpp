#include "libs/tidemark/sv2lib/configdecoder/tests/ModelTypeTestSupport.h"

#include "libs/image/SpriteSheet.h"
#include "libs/tidemark/quorl3/graphics/PixFont.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/xr4/DataStatus.h"
#include "tests/support/content/TestBitmapFont.h"
#include "tests/support/golden/GoldenImage.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

namespace {

using namespace zun::tidemark;
using zun::tidemark::testing_support::ModelTypeTest;
using zun::tidemark::testing_support::Triangle;
using zun::testcontent::ConfigRecord;
using zun::testcontent::ModelDesc;
using zun::testcontent::ObjFields;

using Ints = std::vector<int32_t>;

// A model big enough to fill much of a picture at the default zoom, both
// sides drawn.
ModelDesc PictureModel()
{
    ModelDesc desc;
    desc.vertices = {{-60, 0, 0}, {60, 0, 0}, {0, -100, 0}};
    desc.faces = {{0, 1, 2, 20000}, {0, 2, 1, 20000}};
    return desc;
}

class ObjTypeModelsTest : public ModelTypeTest {
protected:
    void SetUp() override
    {
        ModelTypeTest::SetUp();
        AddModel(100, Triangle(0, 100));
        AddModel(101, Triangle(200, 101));
        AddModel(102, Triangle(400, 102));
        AddModel(110, PictureModel());
    }
    void AddObj(int32_t id, const ObjFields& fields) { m_archive.Add(ConfigGroups::OBJ, id, ConfigRecord(fields)); }
    static ObjFields WithModel(uint16_t model)
    {
        ObjFields fields;
        fields.modelId = model;
        return fields;
    }
    static std::vector<uint32_t> Pixels(const Sprite32& sprite)
    {
        const uint32_t* pPixels = sprite.GetPixels();
        return std::vector<uint32_t>(pPixels, pPixels + ObjType::PICTURE_WIDTH * ObjType::PICTURE_HEIGHT);
    }
    static int Count(const std::vector<uint32_t>& pixels, uint32_t value)
    {
        return int(std::count(pixels.begin(), pixels.end(), value));
    }
};

TEST_F(ObjTypeModelsTest, TheLastMatchingCountVariantWins)
{
    ObjFields ascending = WithModel(100);
    ascending.countVariants[0] = ObjFields::CountVariant{11, 10};
    ascending.countVariants[1] = ObjFields::CountVariant{12, 100};
    ascending.countVariants[2] = ObjFields::CountVariant{13, 1000};
    AddObj(1, ascending);
    ObjFields descending = WithModel(100);
    descending.countVariants[0] = ObjFields::CountVariant{21, 100};
    descending.countVariants[1] = ObjFields::CountVariant{22, 10};
    descending.countVariants[2] = ObjFields::CountVariant{23, 0};
    AddObj(2, descending);
    OpenWithModels();

    struct Case {
        int32_t object;
        int32_t count;
        int32_t variant;
    };
    const Case cases[] = {
        {1, 1, -1},   {1, 9, -1},   {1, 10, 11},  {1, 150, 12}, {1, 5000, 13}, {1, 0, -1}, {1, -5, -1},
        {2, 150, 22}, {2, 50, 22},  {2, 5, -1},   {2, INT_MAX, 22},
    };
    for (const Case& c : cases) {
        const vmk::shared_ptr<ObjType> record = ObjType::Get(c.object);
        EXPECT_EQ(record->GetCountVariantId(c.count), c.variant) << c.object << " x " << c.count;
        EXPECT_EQ(ObjType::GetCountVariant(record, c.count)->id, c.variant == -1 ? c.object : c.variant)
            << c.object << " x " << c.count;
    }
}

TEST_F(ObjTypeModelsTest, LitModelsAreCachedWithThePickFlagUntilTheCachesEmpty)
{
    ObjFields lit = WithModel(100);
    lit.ambient = -10;
    lit.contrast = 1; // five times: 5
    lit.scaleZ = 200;
    AddObj(1, lit);
    ObjFields variant = WithModel(100);
    variant.countVariants[0] = ObjFields::CountVariant{3, 5};
    AddObj(2, variant);
    AddObj(3, WithModel(101));
    AddObj(4, WithModel(900));
    OpenWithModels();

    const vmk::shared_ptr<ObjType> record = ObjType::Get(1);
    const vmk::shared_ptr<ModelLit> model = record->GetModel(1);
    ASSERT_TRUE(model);
    EXPECT_TRUE(model->m_pickFlag);
    EXPECT_EQ(record->GetModel(1).get(), model.get());
    const zun::DataStatus* pStatus = nullptr;
    vmk::shared_ptr<ModelUnlit> expected = ModelUnlit::Load(*m_pModels, 100, 0, pStatus);
    expected->Scale(128, 128, 200);
    const vmk::shared_ptr<ModelLit> expectedLit = expected->Light(54, 773, -50, -10, -50);
    EXPECT_EQ(model->m_faceColourA[0], expectedLit->m_faceColourA[0]);
    EXPECT_EQ(model->m_vertexZ[2], 50);
    EXPECT_EQ(VertexX(*record->GetUnlitModel(1)), (Ints{0, 32, 0}));

    // A count variant's model is its own record's (cached under its id).
    EXPECT_EQ(ObjType::Get(2)->GetModel(10).get(), ObjType::Get(3)->GetModel(1).get());
    EXPECT_EQ(VertexX(*ObjType::Get(2)->GetUnlitModel(10)), (Ints{200, 232, 200}));
    EXPECT_FALSE(ObjType::Get(4)->GetModel(1)) << "a model that will never arrive";

    ObjType::ClearCaches();
    const vmk::shared_ptr<ModelLit> rebuilt = ObjType::Get(1)->GetModel(1);
    ASSERT_TRUE(rebuilt);
    EXPECT_NE(rebuilt.get(), model.get());
}

TEST_F(ObjTypeModelsTest, WornAndHeadModelsMergeWhatTheGenderNames)
{
    ObjFields worn = WithModel(100);
    worn.wornPrimary0 = ObjFields::Worn{100, 6};
    worn.wornTertiary0 = 102;
    worn.wornPrimary1 = ObjFields::Worn{100, 0};
    worn.wornSecondary1 = 101;
    worn.wornTertiary1 = 102;
    worn.headPrimary1 = 101;
    worn.headSecondary1 = 900;
    worn.recolours = {{102, 8}};
    AddObj(1, worn);
    AddObj(2, WithModel(100));
    OpenWithModels();

    const vmk::shared_ptr<ObjType> record = ObjType::Get(1);
    EXPECT_TRUE(record->AreWornModelsReady(0));
    const vmk::shared_ptr<ModelUnlit> gender0 = record->GetWornModel(0);
    ASSERT_TRUE(gender0);
    EXPECT_EQ(VertexX(*gender0), (Ints{0, 32, 0})) << "the third is used only with a second";
    EXPECT_EQ(gender0->m_vertexY[2], -58) << "moved by the worn offset";
    const vmk::shared_ptr<ModelUnlit> gender1 = record->GetWornModel(7);
    ASSERT_TRUE(gender1);
    EXPECT_EQ(VertexX(*gender1), (Ints{0, 32, 0, 200, 232, 200, 400, 432, 400}));
    EXPECT_EQ(Colours(*gender1), (std::vector<uint16_t>{100, 101, 8}));

    EXPECT_TRUE(record->AreHeadModelsReady(1)) << "a missing second head model is settled";
    const vmk::shared_ptr<ModelUnlit> head = record->GetHeadModel(1);
    ASSERT_TRUE(head);
    EXPECT_EQ(VertexX(*head), (Ints{200, 232, 200}));
    EXPECT_FALSE(record->GetHeadModel(0));

    const vmk::shared_ptr<ObjType> plain = ObjType::Get(2);
    EXPECT_TRUE(plain->AreWornModelsReady(0));
    EXPECT_FALSE(plain->GetWornModel(0));
}

TEST_F(ObjTypeModelsTest, CountsAbbreviateThousandsAndMillions)
{
    struct Case {
        int32_t count;
        const char* text;
    };
    const Case cases[] = {
        {0, "<col=ffff00>0</col>"},           {99999, "<col=ffff00>99999</col>"},
        {100000, "<col=ffffff>100K</col>"},   {1234567, "<col=ffffff>1234K</col>"},
        {9999999, "<col=ffffff>9999K</col>"}, {10000000, "<col=00ff80>10M</col>"},
        {INT_MAX, "<col=00ff80>2147M</col>"}, {-5, "<col=ffff00>-5</col>"},
        {INT_MIN, "<col=ffff00>-2147483648</col>"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(std::string(ObjType::FormatCount(c.count)), c.text) << c.count;
    }
}

TEST_F(ObjTypeModelsTest, PicturesAreDrawnOnceAndCachedByEverythingThatDecidesThem)
{
    AddObj(1, WithModel(110));
    AddObj(2, WithModel(900));
    OpenWithModels();

    const vmk::shared_ptr<Sprite32> plain = ObjType::GetPicture(1, 1, 0, 0, 0, false, {});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->GetWidth(), 36);
    EXPECT_EQ(plain->GetHeight(), 32);
    const std::vector<uint32_t> pixels = Pixels(*plain);
    const int blank = Count(pixels, 0);
    EXPECT_GT(blank, 0);
    EXPECT_LT(blank, 36 * 32) << "the model is drawn";
    for (uint32_t pixel : pixels) {
        ASSERT_TRUE(pixel == 0 || (pixel >> 24) == 0xFF) << "drawn pixels are opaque";
    }
    EXPECT_EQ(ObjType::GetPicture(1, 1, 0, 0, 0, false, {}).get(), plain.get());
    const vmk::shared_ptr<Sprite32> two = ObjType::GetPicture(1, 2, 0, 0, 0, false, {});
    ASSERT_TRUE(two);
    EXPECT_NE(two.get(), plain.get()) << "the count is part of the key";
    EXPECT_EQ(Pixels(*two), pixels);
    EXPECT_EQ(Pixels(*ObjType::GetPicture(1, 1, 0, 0, 2, false, {})), pixels) << "an empty label draws nothing";

    const std::vector<uint32_t> outlined = Pixels(*ObjType::GetPicture(1, 1, 2, 0, 0, false, {}));
    EXPECT_GT(Count(outlined, 0xFF000000), 0);
    EXPECT_GT(Count(outlined, 0xFFFFFFFF), 0);
    const std::vector<uint32_t> shadowed = Pixels(*ObjType::GetPicture(1, 1, 0, 0xFF302020, 0, false, {}));
    EXPECT_GT(Count(shadowed, 0xFF302020), 0);
    const std::vector<uint32_t> clearShadow = Pixels(*ObjType::GetPicture(1, 1, 0, 0x00302020, 0, false, {}));
    EXPECT_EQ(Count(clearShadow, 0xFF000000), Count(shadowed, 0xFF302020)) << "no alpha: opaque black";

    EXPECT_FALSE(ObjType::GetPicture(2, 1, 0, 0, 0, false, {}));
    ObjType::ClearPictureCache();
    EXPECT_NE(ObjType::GetPicture(1, 1, 0, 0, 0, false, {}).get(), plain.get());
}

TEST_F(ObjTypeModelsTest, TemplatePicturesDrawTheirLinksAndChainsEnd)
{
    AddObj(1, WithModel(110));
    AddObj(5, WithModel(900));
    ObjFields noteTemplate = WithModel(110);
    noteTemplate.viewZoom = 4000;
    AddObj(10, noteTemplate);
    ObjFields note;
    note.noteTemplateId = 10;
    note.noteLinkId = 1;
    AddObj(20, note);
    ObjFields brokenNote;
    brokenNote.noteTemplateId = 10;
    brokenNote.noteLinkId = 5;
    AddObj(21, brokenNote);
    ObjFields selfNote;
    selfNote.noteTemplateId = 10;
    selfNote.noteLinkId = 22;
    AddObj(22, selfNote);
    ObjFields far = WithModel(110);
    far.viewZoom = 65535;
    far.viewAngleX = 4000;
    AddObj(23, far);
    OpenWithModels();

    const vmk::shared_ptr<Sprite32> template10 = ObjType::GetPicture(10, 1, 0, 0, 0, false, {});
    const vmk::shared_ptr<Sprite32> noted = ObjType::GetPicture(20, 1, 0, 0, 0, false, {});
    ASSERT_TRUE(template10);
    ASSERT_TRUE(noted);
    EXPECT_NE(Pixels(*noted), Pixels(*template10)) << "the linked object is drawn over the template";
    EXPECT_GT(Count(Pixels(*noted), 0xFF000000), 0) << "the inner picture has its black outline";
    EXPECT_FALSE(ObjType::GetPicture(21, 1, 0, 0, 0, false, {})) << "the linked model has not arrived";

    // A note that links itself: its inner picture is drawn without an inner
    // of its own, once, with a warning.
    const size_t before = Warnings().size();
    EXPECT_TRUE(ObjType::GetPicture(22, 1, 0, 0, 0, false, {}));
    EXPECT_GT(Warnings().size(), before);
    // Content angles and zooms past the tables' and 32 bits' reach.
    EXPECT_TRUE(ObjType::GetPicture(23, 1, 2, 0, 0, false, {}));
}

// The project's test font, as the client's count font.
vmk::shared_ptr<PixFont> CountFont()
{
    auto font = vmk::make_shared<PixFont>();
    zun::SpriteSheet sheet;
    if (!sheet.Decode(zun::testcontent::TestFontSheet()) || !font->DecodeMetrics(zun::testcontent::TestFontMetrics()) ||
        !font->SetGlyphs(sheet)) {
        return nullptr;
    }
    return font;
}

zun::golden::Image PictureImage(const Sprite32& sprite)
{
    zun::golden::Image image;
    image.m_width = uint32_t(sprite.GetWidth());
    image.m_height = uint32_t(sprite.GetHeight());
    const uint32_t* pPixels = sprite.GetPixels();
    for (int32_t i = 0; i < sprite.GetWidth() * sprite.GetHeight(); ++i) {
        const uint32_t argb = pPixels[i];
        image.m_rgba.insert(image.m_rgba.end(), {uint8_t(argb >> 16), uint8_t(argb >> 8), uint8_t(argb), uint8_t(argb >> 24)});
    }
    return image;
}

TEST_F(ObjTypeModelsTest, PicturesMatchTheirReferences)
{
    // The note's template: a red sheet behind the whole picture.
    ModelDesc sheet;
    sheet.vertices = {{-70, 0, 0}, {70, 0, 0}, {70, -110, 0}, {-70, -110, 0}};
    sheet.faces = {{0, 1, 2, 976}, {0, 2, 3, 976}, {0, 2, 1, 976}, {0, 3, 2, 976}};
    AddModel(111, sheet);
    AddObj(1, WithModel(110));
    AddObj(10, WithModel(111));
    ObjFields note;
    note.noteTemplateId = 10;
    note.noteLinkId = 1;
    AddObj(20, note);
    OpenWithModels();
    const vmk::shared_ptr<PixFont> font = CountFont();
    ASSERT_TRUE(font);
    ObjType::SetProvider(m_pConfig, m_pModels, true, font);

    struct Case {
        const char* name;
        int32_t id;
        int32_t count;
        int32_t outline;
        uint32_t shadow;
        int32_t textMode;
    };
    const Case cases[] = {
        {"plain", 1, 1, 0, 0, 0},
        {"outlined", 1, 1, 2, 0, 0},
        {"shadowed", 1, 1, 0, 0xFF302020, 0},
        {"count", 1, 12345, 0, 0, ObjType::TEXT_COUNT},
        {"note", 20, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const vmk::shared_ptr<Sprite32> picture = ObjType::GetPicture(c.id, c.count, c.outline, c.shadow, c.textMode, false, {});
        ASSERT_TRUE(picture) << c.name;
        EXPECT_TRUE(zun::golden::MatchesGolden(std::string("objpictures/") + c.name, PictureImage(*picture), 0));
    }
}

} // namespace
