// Component graphics from their shared cache: ready, not ready and missing
// answers; every effect recipe its own entry (outline, flips and shadow
// never alias); slot backgrounds share the plain graphic; script options
// capped.

#include "libs/tidemark/quorl3/dash3d/ModelLit.h"
#include "libs/tidemark/quorl3/dash3d/ModelUnlit.h"
#include "libs/tidemark/quorl3/graphics/Sprite32.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/util/CRMViewHandler.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "libs/tidemark/sv2lib/util/InterfaceLog.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/ModelWriter.h"
#include "tests/support/content/SpriteSheetWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zun::tidemark {
namespace {

constexpr int32_t PICTURE = 3;
constexpr int32_t WAITING = 4;
constexpr int32_t ABSENT = 90;
// A 4 x 2 graphic: row 0 opaque, row 1 with a transparent span inside.
constexpr int32_t BANDED = 5;

testcontent::Bytes Banded()
{
    testcontent::SheetLayout layout;
    layout.fullWidth = 4;
    layout.fullHeight = 2;
    std::vector<uint32_t> argb = {0xFF102030, 0xFF102030, 0xFF102030, 0xFF102030,
                                  0xFF102030, 0, 0, 0xFF102030};
    layout.sprites.push_back(testcontent::SpriteFromArgb(layout.palette, 4, 2, argb, false));
    return testcontent::WriteSpriteSheet(layout);
}

testcontent::Bytes Triangle(uint16_t colour)
{
    testcontent::ModelDesc desc;
    desc.vertices = {{0, 0, 0}, {32, 0, 0}, {0, -64, 32}};
    desc.faces = {{0, 1, 2, colour}};
    return testcontent::WriteModel(desc, testcontent::ModelFileFormat::BASIC);
}

// A chat head standing in for the player's appearance.
class FixedHead final : public ComponentHeadSource {
public:
    vmk::shared_ptr<ModelUnlit> GetComponentHead() const override { return m_pHead; }
    vmk::shared_ptr<ModelUnlit> m_pHead;
};

testcontent::Bytes Picture()
{
    testcontent::SheetLayout layout;
    layout.fullWidth = 8;
    layout.fullHeight = 8;
    std::vector<uint32_t> argb(16, 0xFFC08040);
    testcontent::SheetSprite sprite = testcontent::SpriteFromArgb(layout.palette, 4, 4, argb, false);
    sprite.x = 2;
    sprite.y = 2;
    layout.sprites.push_back(std::move(sprite));
    return testcontent::WriteSpriteSheet(layout);
}

void QuietLog(const char*) {}

class IfTypeResourcesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_previousSink = SetInterfaceLogSink(QuietLog);
        IfType::ClearResourceCaches();
        testcontent::ArchiveBuilder sprites;
        sprites.AddFile(PICTURE, 0, Picture());
        sprites.AddFile(WAITING, 0, Picture());
        sprites.AddFile(BANDED, 0, Banded());
        m_loader.AddArchive(8, sprites);
        testcontent::ArchiveBuilder models;
        models.AddFile(PICTURE, 0, Triangle(100));
        models.AddFile(WAITING, 0, Triangle(200));
        m_loader.AddArchive(7, models);
        // The group table keeps the archives only beside an interface one.
        testcontent::ArchiveBuilder interfaces;
        interfaces.AddFile(0, 0, testcontent::Bytes{0});
        m_loader.AddArchive(3, interfaces);
        m_loader.SetMasterIndexFromIndexes();
        int32_t error = 0;
        vmk::shared_ptr<Xr4>* pInterfaces = m_loader.OpenArchive(3, false, false, false, &error);
        vmk::shared_ptr<Xr4>* pSprites = m_loader.OpenArchive(8, false, false, false, &error);
        vmk::shared_ptr<Xr4>* pModels = m_loader.OpenArchive(7, false, false, false, &error);
        ASSERT_NE(pInterfaces, nullptr);
        ASSERT_NE(pSprites, nullptr);
        ASSERT_NE(pModels, nullptr);
        for (int i = 0; i < 3 && !((*pSprites)->HasIndex() && (*pInterfaces)->HasIndex() && (*pModels)->HasIndex());
             ++i) {
            m_loader.Update();
        }
        // The picture is here; the other group is listed but not yet.
        for (int i = 0; i < 3 && !((*pSprites)->IsGroupHeld(PICTURE) && (*pSprites)->IsGroupHeld(BANDED) &&
                                   (*pModels)->IsGroupHeld(PICTURE));
             ++i) {
            (*pSprites)->RequestGroup(PICTURE);
            (*pSprites)->RequestGroup(BANDED);
            (*pModels)->RequestGroup(PICTURE);
            m_loader.Update();
        }
        ASSERT_TRUE((*pSprites)->IsGroupHeld(PICTURE));
        ASSERT_TRUE((*pModels)->IsGroupHeld(PICTURE));
        m_loader.SetImmediate(false);
        m_loader.RemoveContainer(8, WAITING);
        m_loader.RemoveContainer(7, WAITING);
        IfType::SetArchives(*pInterfaces, *pModels, *pSprites, nullptr);
    }
    void TearDown() override
    {
        IfType::ClearResourceCaches();
        IfType::DropArchives();
        SetInterfaceLogSink(m_previousSink);
    }

    testcontent::MemoryLoader m_loader;
    InterfaceLogSink m_previousSink = nullptr;
};

TEST_F(IfTypeResourcesTest, GraphicsAnswerReadyNotReadyOrMissing)
{
    IfType component(1 << 16);
    struct Case {
        int32_t graphic;
        bool ready;
        bool missing;
    };
    for (const Case c : {Case{PICTURE, true, false}, Case{WAITING, false, false}, Case{ABSENT, false, true},
                         Case{-1, false, true}}) {
        component.m_graphic = c.graphic;
        bool missing = !c.missing;
        const vmk::shared_ptr<Sprite32> pSprite = IfType::GetGraphic(component, false, &missing);
        EXPECT_EQ(pSprite != nullptr, c.ready) << c.graphic;
        EXPECT_EQ(missing, c.missing) << c.graphic;
    }
    // A font id below 0 names no font.
    bool missing = false;
    component.m_font = -1;
    EXPECT_EQ(IfType::GetFont(component, &missing), nullptr);
    EXPECT_TRUE(missing);
}

TEST_F(IfTypeResourcesTest, EachEffectRecipeHasItsOwnEntryAndSlotBackgroundsShareThePlainOne)
{
    IfType component(1 << 16);
    component.m_graphic = PICTURE;
    const vmk::shared_ptr<Sprite32> pPlain = IfType::GetGraphic(component, false, nullptr);
    ASSERT_NE(pPlain, nullptr);
    EXPECT_EQ(IfType::GetGraphic(component, false, nullptr), pPlain);

    // Recipes that a packed 64-bit key would mix up: outline 4 reaching
    // the flip bits, a shadow colour with its top byte set.
    std::vector<vmk::shared_ptr<Sprite32>> seen{pPlain};
    const auto expectNew = [&](const char* what) {
        const vmk::shared_ptr<Sprite32> pSprite = IfType::GetGraphic(component, false, nullptr);
        ASSERT_NE(pSprite, nullptr) << what;
        for (const auto& pOther : seen) {
            EXPECT_NE(pSprite, pOther) << what;
        }
        seen.push_back(pSprite);
    };
    component.m_outline = 1;
    expectNew("outline 1");
    component.m_outline = 4;
    expectNew("outline 4");
    component.m_outline = 0;
    component.m_verticalFlip = true;
    expectNew("vertical flip");
    component.m_verticalFlip = false;
    component.m_shadowColour = int32_t(0xFF302020u);
    expectNew("shadow with a top byte");
    component.m_shadowColour = 0x302020;
    expectNew("shadow");

    // Outline 1 is near-black only; outline 2 adds white outside it.
    component.m_shadowColour = 0;
    component.m_outline = 1;
    const vmk::shared_ptr<Sprite32> pOne = IfType::GetGraphic(component, false, nullptr);
    component.m_outline = 2;
    const vmk::shared_ptr<Sprite32> pTwo = IfType::GetGraphic(component, false, nullptr);
    ASSERT_NE(pOne, nullptr);
    ASSERT_NE(pTwo, nullptr);
    pOne->ToFullSize();
    pTwo->ToFullSize();
    EXPECT_EQ(pOne->GetPixels()[1 * 8 + 3] & 0xFFFFFF, 1u);
    EXPECT_EQ(pTwo->GetPixels()[1 * 8 + 3] & 0xFFFFFF, 1u);
    EXPECT_EQ(pTwo->GetPixels()[0 * 8 + 3] & 0xFFFFFF, 0xFFFFFFu);

    IfType grid(2 << 16);
    grid.m_slotGraphics = {-1, PICTURE};
    bool missing = false;
    EXPECT_EQ(IfType::GetSlotGraphic(grid, 1, &missing), pPlain);
    EXPECT_EQ(IfType::GetSlotGraphic(grid, 0, &missing), nullptr);
    EXPECT_TRUE(missing);
    EXPECT_EQ(IfType::GetSlotGraphic(grid, 7, &missing), nullptr);
    EXPECT_TRUE(missing);
}

TEST_F(IfTypeResourcesTest, ModelsAnswerReadyNotReadyOrMissingAndKeyByTheWholePair)
{
    IfType component(1 << 16);
    struct Case {
        int32_t type;
        int32_t id;
        bool ready;
        bool missing;
    };
    // Type 3 without an appearance waits; type 5 is the client's own.
    for (const Case c : {Case{1, PICTURE, true, false}, Case{1, WAITING, false, false}, Case{1, ABSENT, false, true},
                         Case{1, -1, false, true}, Case{0, PICTURE, false, true}, Case{5, 1, false, true},
                         Case{6, PICTURE, false, true}, Case{3, 77, false, false}}) {
        component.m_modelType = c.type;
        component.m_modelId = c.id;
        bool missing = !c.missing;
        const vmk::shared_ptr<ModelLit> pModel = IfType::GetModel(component, nullptr, -1, false, nullptr, &missing);
        EXPECT_EQ(pModel != nullptr, c.ready) << c.type << " " << c.id;
        EXPECT_EQ(missing, c.missing) << c.type << " " << c.id;
    }

    // Lit once, then the cached model; the second pair with `second`.
    component.m_modelType = 1;
    component.m_modelId = PICTURE;
    const vmk::shared_ptr<ModelLit> pFile = IfType::GetModel(component, nullptr, -1, false, nullptr, nullptr);
    ASSERT_NE(pFile, nullptr);
    EXPECT_EQ(IfType::GetModel(component, nullptr, -1, false, nullptr, nullptr), pFile);
    component.m_secondModelType = 3;
    component.m_secondModelId = PICTURE;
    FixedHead head;
    head.m_pHead = vmk::make_shared<ModelUnlit>();
    const vmk::shared_ptr<ModelLit> pHead = IfType::GetModel(component, nullptr, -1, true, &head, nullptr);
    ASSERT_NE(pHead, nullptr);
    // The same id under another type is another model.
    EXPECT_NE(pHead, pFile);
    EXPECT_EQ(IfType::GetModel(component, nullptr, -1, false, &head, nullptr), pFile);
    // A packed id + type x 65536 key would make these two one entry.
    component.m_modelId = PICTURE + 2 * 65536;
    bool missing = false;
    EXPECT_EQ(IfType::GetModel(component, nullptr, -1, false, nullptr, &missing), nullptr);
    EXPECT_TRUE(missing);
}

TEST_F(IfTypeResourcesTest, GraphicMasksHoldEachRowsTransparentSpan)
{
    IfType component(1 << 16);
    component.m_graphic = BANDED;
    bool missing = true;
    const vmk::shared_ptr<GraphicMask> pMask = IfType::GetGraphicMask(component, false, &missing);
    ASSERT_NE(pMask, nullptr);
    EXPECT_FALSE(missing);
    EXPECT_EQ(pMask->m_width, 4);
    EXPECT_EQ(pMask->m_height, 2);
    // A row without a transparent pixel spans the whole row.
    EXPECT_EQ(pMask->m_rowStarts, (vmk::vector<int32_t>{0, 1}));
    EXPECT_EQ(pMask->m_rowWidths, (vmk::vector<int32_t>{4, 2}));
    EXPECT_EQ(IfType::GetGraphicMask(component, false, nullptr), pMask);

    // No second graphic: the first one's mask, under the first one's key.
    EXPECT_EQ(IfType::GetGraphicMask(component, true, nullptr), pMask);
    component.m_graphic = -1;
    EXPECT_EQ(IfType::GetGraphicMask(component, false, &missing), nullptr);
    EXPECT_TRUE(missing);
    component.m_graphic = WAITING;
    EXPECT_EQ(IfType::GetGraphicMask(component, false, &missing), nullptr);
    EXPECT_FALSE(missing);
}

// Fills a cache through `get`, one recipe per shadow colour from `first`
// on: the plain recipe is kept beside capacity - 1 others and gone after
// `capacity` more (it was the least recently used).
template <class Get>
void ExpectCacheHoldsExactly(uint32_t capacity, int32_t graphic, int32_t& first, Get get)
{
    IfType component(1 << 16);
    component.m_graphic = graphic;
    const auto pPlain = get(component);
    ASSERT_NE(pPlain, nullptr);
    const auto fill = [&](uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            component.m_shadowColour = first++;
            ASSERT_NE(get(component), nullptr);
        }
        component.m_shadowColour = 0;
    };
    fill(capacity - 1);
    EXPECT_EQ(get(component), pPlain) << "capacity " << capacity;
    fill(capacity);
    EXPECT_NE(get(component), pPlain) << "capacity " << capacity;
}

TEST_F(IfTypeResourcesTest, GraphicAndMaskCachesHoldTheirStartUpCapacities)
{
    int32_t shadow = 1;
    ExpectCacheHoldsExactly(200, PICTURE, shadow,
                            [](const IfType& component) { return IfType::GetGraphic(component, false, nullptr); });
    ExpectCacheHoldsExactly(8, BANDED, shadow,
                            [](const IfType& component) { return IfType::GetGraphicMask(component, false, nullptr); });
}

TEST_F(IfTypeResourcesTest, ScriptOptionsGrowUpToTheCap)
{
    IfType component(1 << 16);
    EXPECT_TRUE(IfType::SetOp(component, 3, "Use"));
    ASSERT_EQ(component.m_options.size(), 4u);
    EXPECT_EQ(component.m_options[3], "Use");
    EXPECT_TRUE(IfType::SetOp(component, IfType::MAX_OPTIONS - 1, "Last"));
    EXPECT_FALSE(IfType::SetOp(component, IfType::MAX_OPTIONS, "Too far"));
    EXPECT_FALSE(IfType::SetOp(component, -1, "Before"));
    EXPECT_EQ(component.m_options.size(), size_t(IfType::MAX_OPTIONS));
}

// A CRM view component 200 x 100 whose handler has read the document.
IfType::Ptr CrmView(const std::string& message)
{
    IfType::Ptr pView = vmk::make_shared<IfType>(7 << 16 | 3);
    pView->m_type = IfTypes::CRMVIEW;
    pView->m_resolvedWidth = 200;
    pView->m_resolvedHeight = 100;
    pView->m_pCrmView = vmk::make_unique<CRMViewHandler>();
    const std::string json = R"({"message":)" + message + "}";
    pView->m_pCrmView->ReadDocument(json.data(), json.size());
    return pView;
}

TEST_F(IfTypeResourcesTest, ACrmViewBuildsAGraphicPerPictureThenATextPerLabel)
{
    // Pictures are listed but not fetched (their requests never start).
    const IfType::Ptr pView = CrmView(R"({
        "images":[{"src":"http://127.0.0.1:1/a.png","placement":[0.1,0.2,0.5,0.25]},
                  {"src":"http://127.0.0.1:1/b.png"}],
        "labels":[{"text":"Offer","font":2,"align_x":"right","align_y":"bottom","placement":[0.5,0.5,0.5,0.5]},
                  {"text":"Plain","font":9}],
        "behaviour":{"endpoint":"e","clickbounds":[0.5,0.5,0.25,0.5]}})");
    pView->m_pCrmView->SetFont(2, 495);
    IfType::RebuildCrmChildren(*pView);
    EXPECT_TRUE(pView->m_noClickThrough);
    struct Expected {
        int32_t type;
        int32_t x, y, width, height;
        const char* text;
        int32_t font;
    };
    const Expected expected[] = {
        {IfTypes::GRAPHIC, 20, 20, 100, 25, "", -1},
        {IfTypes::GRAPHIC, 0, 0, 200, 100, "", -1},
        {IfTypes::TEXT, 100, 50, 100, 50, "Offer", 495},
        // A font number the view does not map has no font.
        {IfTypes::TEXT, 0, 0, 200, 100, "Plain", -1},
    };
    ASSERT_EQ(pView->m_dynamicChildren.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const IfType& child = *pView->m_dynamicChildren[i];
        const Expected& e = expected[i];
        EXPECT_EQ(child.m_type, e.type) << i;
        EXPECT_EQ(child.m_subId, int32_t(i));
        EXPECT_EQ(child.m_id, pView->m_id);
        EXPECT_EQ(child.m_layer, pView->m_id);
        EXPECT_TRUE(child.m_isNewFormat);
        EXPECT_EQ(child.m_resolvedX, e.x) << i;
        EXPECT_EQ(child.m_resolvedY, e.y) << i;
        EXPECT_EQ(child.m_resolvedWidth, e.width) << i;
        EXPECT_EQ(child.m_resolvedHeight, e.height) << i;
        EXPECT_EQ(child.m_text, e.text) << i;
        EXPECT_EQ(child.m_font, e.font) << i;
    }
    EXPECT_EQ(pView->m_dynamicChildren[0]->m_spriteUrl, "http://127.0.0.1:1/a.png");
    EXPECT_EQ(pView->m_dynamicChildren[2]->m_xAlignment, 2);
    EXPECT_EQ(pView->m_dynamicChildren[2]->m_yAlignment, 2);
    // A rebuild replaces the children rather than adding to them.
    IfType::RebuildCrmChildren(*pView);
    EXPECT_EQ(pView->m_dynamicChildren.size(), std::size(expected));

    // The click area: left 100, top 50, 50 x 50.
    struct Point {
        int32_t x, y;
        bool inside;
    };
    for (const Point p : {Point{100, 50, true}, Point{149, 99, true}, Point{150, 50, false}, Point{99, 50, false},
                          Point{120, 49, false}, Point{120, 100, false}}) {
        EXPECT_EQ(IfType::CrmViewContains(*pView, p.x, p.y), p.inside) << p.x << "," << p.y;
    }
    pView->m_pCrmView = nullptr;
    EXPECT_FALSE(IfType::CrmViewContains(*pView, 120, 60));
}

TEST_F(IfTypeResourcesTest, ACrmViewWaitsForItsDocumentAndOtherTypesAreRefused)
{
    // A document read but never fetched does not turn ready: no children.
    const IfType::Ptr pView = CrmView(R"({"labels":[{"text":"Hi"}],"behaviour":{"endpoint":"e"}})");
    EXPECT_FALSE(IfType::UpdateCrmView(*pView));
    EXPECT_TRUE(pView->m_dynamicChildren.empty());

    std::vector<std::string> warnings;
    static std::vector<std::string>* s_pWarnings = nullptr;
    s_pWarnings = &warnings;
    const auto previous = SetInterfaceLogSink([](const char* pMessage) { s_pWarnings->emplace_back(pMessage); });
    IfType layer(9 << 16);
    layer.m_pCrmView = vmk::make_unique<CRMViewHandler>();
    IfType::RebuildCrmChildren(layer);
    EXPECT_FALSE(IfType::UpdateCrmView(layer));
    EXPECT_FALSE(IfType::CrmViewContains(layer, 0, 0));
    IfType::CreateCrmView(layer, {'x'}, nullptr);
    EXPECT_TRUE(layer.m_dynamicChildren.empty());
    EXPECT_FALSE(layer.m_noClickThrough);
    EXPECT_EQ(warnings.size(), 4u);
    // Without an address builder the view is left without a handler.
    IfType::CreateCrmView(*pView, {'x'}, nullptr);
    EXPECT_EQ(pView->m_pCrmView, nullptr);
    SetInterfaceLogSink(previous);
}

} // namespace
} // namespace zun::tidemark
