// The client's component layout over small trees: modes against the
// parent's content size, scroll clamps, resize hooks, the debug minimum,
// redraw marking, tree walks that reach themselves, animations, drag
// parents and the value scripts of older-format components.

#include "libs/tidemark/quorl3/graphics/Pix2D.h"
#include "libs/tidemark/quorl3/graphics/PixelBuffer.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/VarPlayerType.h"
#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/OptionStoreService.h"
#include "projects/etclient/script/ClientScripts.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/IfTypeWriter.h"
#include "tests/support/content/MemoryLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <climits>
#include <iterator>
#include <map>
#include <string>
#include <memory>
#include <vector>

namespace zun {
namespace {

using tidemark::IfType;
using tidemark::IfTypes;
using Ptr = vmk::shared_ptr<IfType>;

constexpr int32_t LAYOUT_GROUP = 5;
constexpr int32_t LAYOUT_MOUNTED = 6;

class ClientComponentLayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testcontent::ArchiveBuilder interfaces;
        // Group 5: a full-size root layer and a centred child; group 6: one
        // layer that fills its parent.
        testcontent::IfNewerFields root;
        root.type = 0;
        root.widthMode = 1;
        root.heightMode = 1;
        interfaces.AddFile(LAYOUT_GROUP, 0, testcontent::WriteIfNewer(root));
        testcontent::IfNewerFields child;
        child.type = 3;
        child.width = 40;
        child.height = 20;
        child.xMode = 1;
        child.yMode = 1;
        child.parent = 0;
        interfaces.AddFile(LAYOUT_GROUP, 1, testcontent::WriteIfNewer(child));
        interfaces.AddFile(LAYOUT_MOUNTED, 0, testcontent::WriteIfNewer(root));
        m_loader.AddArchive(3, interfaces);
        m_loader.SetMasterIndexFromIndexes();
        int32_t error = 0;
        vmk::shared_ptr<tidemark::Xr4>* pInterfaces = m_loader.OpenArchive(3, false, false, false, &error);
        ASSERT_NE(pInterfaces, nullptr);
        for (int i = 0; i < 3 && !(*pInterfaces)->HasIndex(); ++i) {
            m_loader.Update();
        }
        IfType::SetArchives(*pInterfaces, nullptr, nullptr, nullptr);
        m_pClient = std::make_unique<Client>(nullptr, ClientServices{});
    }
    void TearDown() override
    {
        m_pClient = nullptr;
        IfType::DropArchives();
    }

    // A newer-format component of the in-memory list.
    Ptr Add(int32_t type, int32_t parent, int32_t width, int32_t height)
    {
        auto pComponent = vmk::make_shared<IfType>(int32_t(LAYOUT_GROUP << 16 | int32_t(100 + m_list.size())));
        pComponent->m_isNewFormat = true;
        pComponent->m_type = type;
        pComponent->m_layer = parent;
        pComponent->m_width = width;
        pComponent->m_height = height;
        m_list.push_back(pComponent);
        return pComponent;
    }

    // An interface draw of the root at the current cycle.
    void DrawOnce()
    {
        m_pClient->GetInterfaceMounts().OpenTopInterface(LAYOUT_GROUP);
        tidemark::SharedPixels pixels = tidemark::MakeSharedPixels(16);
        tidemark::Pix2D surface;
        surface.SetBuffer(pixels, 4, 4);
        m_pClient->DrawRootInterface(surface);
    }

    size_t PendingHooks() { return m_pClient->GetScripts().GetComponents().GetPendingHookCount(); }

    testcontent::MemoryLoader m_loader;
    std::unique_ptr<Client> m_pClient;
    Client::ComponentList m_list;
};

TEST_F(ClientComponentLayoutTest, ChildrenResolveAgainstTheScrollSizeAndScrollPositionsAreClamped)
{
    struct Case {
        const char* name;
        int32_t scrollHeight;
        int32_t scrollY;
        int32_t expectedScrollY;
        int32_t childHeight;
    };
    const std::vector<Case> cases = {
        {"inside the range", 500, 100, 100, 250},
        {"past the end", 500, 400, 300, 250},
        {"negative", 500, -7, 0, 250},
        {"scroll size below the height", 150, 20, 0, 75},
        {"no scrolling: the height", 0, 0, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_list.clear();
        Ptr layer = Add(IfTypes::LAYER, -1, 300, 200);
        layer->m_scrollHeight = c.scrollHeight;
        layer->m_scrollY = c.scrollY;
        Ptr child = Add(IfTypes::RECTANGLE, layer->m_id, 0, 8192);
        child->m_heightMode = 2;
        m_pClient->LayoutComponentList(m_list, -1, 800, 600, false, false);
        EXPECT_EQ(layer->m_resolvedHeight, 200);
        EXPECT_EQ(layer->m_scrollY, c.expectedScrollY);
        EXPECT_EQ(child->m_resolvedHeight, c.childHeight);
    }
    // The script operation clamps the same way.
    Ptr layer = m_list[0];
    layer->m_scrollHeight = 500;
    m_pClient->SetComponentScroll(*layer, 3, 400);
    EXPECT_EQ(layer->m_scrollX, 0);
    EXPECT_EQ(layer->m_scrollY, 300);
}

TEST_F(ClientComponentLayoutTest, AspectSizesFollowTheOtherDimension)
{
    Ptr wide = Add(IfTypes::RECTANGLE, -1, 0, 90);
    wide->m_widthMode = 4;
    wide->m_aspectWidth = 16;
    wide->m_aspectHeight = 9;
    Ptr none = Add(IfTypes::RECTANGLE, -1, 0, 90);
    none->m_widthMode = 4;
    none->m_aspectWidth = 16;
    none->m_aspectHeight = 0;
    Ptr huge = Add(IfTypes::RECTANGLE, -1, INT_MAX, 0);
    huge->m_heightMode = 4;
    huge->m_aspectWidth = 1;
    huge->m_aspectHeight = INT_MAX;
    m_pClient->LayoutComponentList(m_list, -1, 800, 600, false, false);
    EXPECT_EQ(wide->m_resolvedWidth, 160);
    EXPECT_EQ(none->m_resolvedWidth, 0);
    EXPECT_EQ(huge->m_resolvedHeight, INT_MAX);
}

TEST_F(ClientComponentLayoutTest, TheResizeHookIsQueuedOnlyWhenTheSizeChangesOrWhenForced)
{
    Ptr layer = Add(IfTypes::LAYER, -1, 10, 10);
    layer->m_widthMode = 1;
    layer->GetHook(Client::HOOK_OP_RESIZE).push_back(tidemark::HookArg::Integer(77));
    m_pClient->LayoutComponentList(m_list, -1, 100, 100, true, false);
    EXPECT_EQ(PendingHooks(), 1u);
    m_pClient->LayoutComponentList(m_list, -1, 100, 100, true, false);
    EXPECT_EQ(PendingHooks(), 1u) << "same size: no hook";
    m_pClient->LayoutComponentList(m_list, -1, 100, 100, false, true);
    EXPECT_EQ(PendingHooks(), 1u) << "hooks not fired";
    m_pClient->LayoutComponentList(m_list, -1, 100, 100, true, true);
    EXPECT_EQ(PendingHooks(), 2u) << "forced";
    m_pClient->LayoutComponentList(m_list, -1, 120, 100, true, false);
    EXPECT_EQ(PendingHooks(), 3u) << "wider parent";
}

TEST_F(ClientComponentLayoutTest, TheDebugFlagGivesLayersALeastSizeAndPullsThemInside)
{
    Ptr tiny = Add(IfTypes::LAYER, -1, 2, 3);
    Ptr flat = Add(IfTypes::LAYER, -1, 50, 0);
    Ptr outside = Add(IfTypes::LAYER, -1, 30, 30);
    outside->m_x = 90;
    outside->m_y = -5;
    Ptr rectangle = Add(IfTypes::RECTANGLE, -1, 1, 1);
    m_pClient->LayoutComponentList(m_list, -1, 100, 100, false, false);
    EXPECT_EQ(outside->m_resolvedX, 90) << "may extend past its parent without the flag";
    m_pClient->GetInterfaceDraw().m_showInteractive = true;
    m_pClient->LayoutComponentList(m_list, -1, 100, 100, false, false);
    EXPECT_EQ(tiny->m_resolvedWidth, 5);
    EXPECT_EQ(tiny->m_resolvedHeight, 5);
    EXPECT_EQ(flat->m_resolvedWidth, 50);
    EXPECT_EQ(flat->m_resolvedHeight, 5);
    EXPECT_EQ(outside->m_resolvedX, 70);
    EXPECT_EQ(outside->m_resolvedY, 0);
    EXPECT_EQ(rectangle->m_resolvedWidth, 1) << "only layers";

    // A single component laid out again (as a script's setter does) keeps
    // to the same rules.
    for (const Ptr& pComponent : {tiny, flat, rectangle}) {
        pComponent->m_resolvedWidth = 0;
        pComponent->m_resolvedHeight = 0;
        m_pClient->LayoutComponent(*pComponent);
    }
    EXPECT_EQ(tiny->m_resolvedWidth, 5);
    EXPECT_EQ(tiny->m_resolvedHeight, 5);
    EXPECT_EQ(flat->m_resolvedWidth, 50);
    EXPECT_EQ(flat->m_resolvedHeight, 5);
    EXPECT_EQ(rectangle->m_resolvedWidth, 1);
}

TEST_F(ClientComponentLayoutTest, OnlyComponentsDrawnInTheLastDrawAreMarkedForRedraw)
{
    Ptr drawn = Add(IfTypes::RECTANGLE, -1, 1, 1);
    drawn->m_rectangleIndex = 3;
    Ptr earlier = Add(IfTypes::RECTANGLE, -1, 1, 1);
    earlier->m_rectangleIndex = 4;
    // A draw at cycle 0 records the cycle; the components say when they
    // were drawn.
    DrawOnce();
    std::fill(std::begin(m_pClient->GetScreenRects().m_redrawRequested),
              std::end(m_pClient->GetScreenRects().m_redrawRequested), uint8_t(0));
    drawn->m_lastDrawnCycle = 0;
    earlier->m_lastDrawnCycle = -2;
    m_pClient->InvalidateComponent(*drawn);
    m_pClient->InvalidateComponent(*earlier);
    const Client::ScreenRects& rects = m_pClient->GetScreenRects();
    EXPECT_EQ(rects.m_redrawRequested[3], 1);
    EXPECT_EQ(rects.m_redrawRequested[4], 0);
}

TEST_F(ClientComponentLayoutTest, TreesThatReachThemselvesAreLaidOutOnce)
{
    // A script-made layer has its parent's combined id: its own dynamic
    // list must not find it again.
    Ptr layer = Add(IfTypes::LAYER, -1, 100, 100);
    auto pDynamic = vmk::make_shared<IfType>(layer->m_id);
    pDynamic->m_isNewFormat = true;
    pDynamic->m_type = IfTypes::LAYER;
    pDynamic->m_subId = 0;
    pDynamic->m_layer = layer->m_id;
    pDynamic->m_width = 10;
    pDynamic->m_height = 10;
    layer->m_dynamicChildren.push_back(pDynamic);
    pDynamic->m_dynamicChildren.push_back(pDynamic);
    m_pClient->LayoutComponentList(m_list, -1, 100, 100, true, false);
    m_pClient->RunComponentTreeHooks(m_list, Client::TREE_HOOK_REFRESH);
    m_pClient->AnimateInterfaceModels(m_list, -1);
    EXPECT_EQ(pDynamic->m_resolvedWidth, 10);
    pDynamic->m_dynamicChildren.clear();

    // A group mounted inside itself.
    const Ptr pRoot = IfType::Get(LAYOUT_GROUP << 16);
    ASSERT_NE(pRoot, nullptr);
    m_pClient->GetInterfaceMounts().OpenSubInterface(LAYOUT_GROUP << 16, LAYOUT_GROUP, 0);
    m_pClient->GetInterfaceMounts().OpenTopInterface(LAYOUT_GROUP);
    m_pClient->LayoutRootInterface(640, 480);
    EXPECT_EQ(pRoot->m_resolvedWidth, 640);
}

TEST_F(ClientComponentLayoutTest, TheRootInterfaceAndItsMountedInterfacesLayOutAgainstTheCanvas)
{
    m_pClient->GetInterfaceMounts().OpenTopInterface(LAYOUT_GROUP);
    m_pClient->GetInterfaceMounts().OpenSubInterface(LAYOUT_GROUP << 16 | 1, LAYOUT_MOUNTED, 0);
    m_pClient->LayoutRootInterface(640, 480);
    const Ptr pRoot = IfType::Get(LAYOUT_GROUP << 16);
    const Ptr pChild = IfType::Get(LAYOUT_GROUP << 16 | 1);
    const Ptr pMounted = IfType::Get(LAYOUT_MOUNTED << 16);
    ASSERT_TRUE(pRoot != nullptr && pChild != nullptr && pMounted != nullptr);
    EXPECT_EQ(pRoot->m_resolvedWidth, 640);
    EXPECT_EQ(pRoot->m_resolvedHeight, 480);
    EXPECT_EQ(pChild->m_resolvedX, 300);
    EXPECT_EQ(pChild->m_resolvedY, 230);
    // Opening lays it out in its mounting component, a 40 x 20 rectangle.
    EXPECT_EQ(pMounted->m_resolvedWidth, 40);
    EXPECT_EQ(pMounted->m_resolvedHeight, 20);
    // Mounted in the root layer, it fills it.
    m_pClient->GetInterfaceMounts().OpenSubInterface(LAYOUT_GROUP << 16, LAYOUT_MOUNTED, 0);
    m_pClient->LayoutRootInterface(320, 200);
    EXPECT_EQ(pMounted->m_resolvedWidth, 320);
    EXPECT_EQ(pMounted->m_resolvedHeight, 200);
}

TEST_F(ClientComponentLayoutTest, DragParentsWalkUpByTheEventMaskAndStopAtTheTop)
{
    const Ptr pRoot = IfType::Get(LAYOUT_GROUP << 16);
    const Ptr pChild = IfType::Get(LAYOUT_GROUP << 16 | 1);
    ASSERT_TRUE(pRoot != nullptr && pChild != nullptr);
    struct Case {
        int32_t depth;
        const Ptr* pExpected;
    };
    const std::vector<Case> cases = {{0, &pChild}, {1, &pRoot}, {5, &pRoot}};
    for (const Case& c : cases) {
        pChild->m_flags = c.depth << 17;
        EXPECT_EQ(m_pClient->GetDragParent(pChild), *c.pExpected) << "depth " << c.depth;
    }
    pChild->m_layer = (LAYOUT_GROUP << 16) | 200;
    pChild->m_flags = 1 << 17;
    EXPECT_EQ(m_pClient->GetDragParent(pChild), pChild) << "a missing parent gives the component itself";
}

TEST_F(ClientComponentLayoutTest, LegacyRotationsAdvanceByTheTicksSinceTheLastDraw)
{
    Ptr model = Add(IfTypes::MODEL, -1, 10, 10);
    model->m_isNewFormat = false;
    model->m_rotationSpeeds = uint32_t(3) << 16 | 2000u;
    model->m_xAngle = 2040;
    DrawOnce();
    m_pClient->SetCycle(m_pClient->GetCycle() + (4));
    m_pClient->AnimateInterfaceModels(m_list, -1);
    EXPECT_EQ(model->m_xAngle, (2040 + 12) & 2047);
    EXPECT_EQ(model->m_yAngle, (8000) & 2047);
}

TEST_F(ClientComponentLayoutTest, TargetVerbsNeedATargetMaskAndAWord)
{
    struct Case {
        int32_t mask;
        const char* verb;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {1 << 11, " Use ", " Use "}, {1 << 16, "Cast", "Cast"}, {1 << 11, " \t ", ""},
        {1 << 10, "Use", ""},         {1 << 17, "Use", ""},
    };
    for (const Case& c : cases) {
        IfType component(LAYOUT_GROUP << 16);
        component.m_flags = c.mask;
        component.m_targetVerb = c.verb;
        EXPECT_EQ(m_pClient->GetTargetVerb(component), c.expected) << "mask " << c.mask << " verb '" << c.verb << "'";
    }
}

struct ValueCase {
    const char* name;
    std::vector<int32_t> words;
    int32_t expected;
};

TEST_F(ClientComponentLayoutTest, ValueScriptsComputeTheirResult)
{
    m_pClient->GetVarpValues()[7] = 93750;
    m_pClient->GetVarpValues()[9] = 0b1010;
    const std::vector<ValueCase> cases = {
        {"a variable", {5, 7, 0}, 93750},
        {"subtract", {20, 7, 15, 20, 3, 0}, 4},
        {"divide by zero skipped", {20, 7, 16, 20, 0, 0}, 7},
        {"the operator applies to one value", {20, 2, 17, 20, 3, 20, 4, 0}, 10},
        {"variable scaled", {7, 7, 0}, 200},
        {"variable bit", {13, 9, 3, 13, 9, 2, 0}, 1},
        {"bit index masked", {13, 9, 33, 0}, 1},
        {"INT_MIN / -1", {20, INT_MIN, 16, 20, -1, 0}, INT_MIN},
        {"wraps", {20, INT_MAX, 20, 1, 0}, INT_MIN},
        {"unknown opcode adds 0", {99, 20, 5, 0}, 5},
        {"reads past the end", {20, 5}, 0},
        {"operand past the end", {20}, 0},
        {"variable outside", {5, 1 << 20, 0}, 0},
        {"stat outside", {1, 25, 0}, 0},
        {"no local player", {8, 0}, 0},
        {"missing inventory", {4, 900, 1, 5, 0}, 0},
        {"inventory id past 32 bits", {4, 0x7FFF0000, 0x7FFFFFFF, 5, 0}, 0},
        {"base level 0 reads the first entry", {6, 0, 0}, 83},
    };
    for (const ValueCase& c : cases) {
        IfType component(LAYOUT_GROUP << 16);
        component.m_conditionScripts.push_back({c.words.begin(), c.words.end()});
        EXPECT_EQ(m_pClient->RunComponentValueScript(component, 0), c.expected) << c.name;
    }
    IfType component(LAYOUT_GROUP << 16);
    component.m_conditionScripts.push_back({20, 1, 0});
    EXPECT_EQ(m_pClient->RunComponentValueScript(component, 1), -2);
    EXPECT_EQ(m_pClient->RunComponentValueScript(component, -1), -2);
}

// Options that keep what is set, between 0 and 100.
class RecordingOptions final : public OptionStoreService {
public:
    int32_t GetValue(std::string_view name, int32_t defaultValue) const override
    {
        const auto it = m_values.find(std::string(name));
        return it != m_values.end() ? it->second : defaultValue;
    }
    bool SetValue(std::string_view name, int32_t value) override
    {
        if (value < 0 || value > 100) {
            return false;
        }
        m_values[std::string(name)] = value;
        return true;
    }
    std::map<std::string, int32_t> m_values;
};

TEST(ClientVarpEffects, VariablesWithAClientCodeChangeTheClientsSettings)
{
    // Variable i has client code CODES[i].
    constexpr std::array<int32_t, 9> CODES = {0, 1, 3, 4, 10, 19, 18, 22, 17};
    testcontent::ArchiveBuilder config;
    for (size_t i = 0; i < CODES.size(); ++i) {
        config.AddFile(tidemark::ConfigGroups::VAR_PLAYER, int32_t(i),
                       {5, uint8_t(CODES[i] >> 8), uint8_t(CODES[i]), 0});
    }
    testcontent::MemoryLoader loader;
    loader.AddArchive(2, config);
    loader.SetMasterIndexFromIndexes();
    int32_t error = 0;
    vmk::shared_ptr<tidemark::Xr4>* pConfig = loader.OpenArchive(2, false, false, false, &error);
    ASSERT_NE(pConfig, nullptr);
    for (int i = 0; i < 3 && !(*pConfig)->HasIndex(); ++i) {
        loader.Update();
    }
    tidemark::VarPlayerType::SetProvider(*pConfig);
    ClientServices services;
    services.m_pDeviceOptions = vmk::make_unique<RecordingOptions>();
    services.m_pGameOptions = vmk::make_unique<RecordingOptions>();
    auto pClient = std::make_unique<Client>(nullptr, std::move(services));
    auto& device = static_cast<RecordingOptions&>(*pClient->GetServices().m_pDeviceOptions);
    auto& game = static_cast<RecordingOptions&>(*pClient->GetServices().m_pGameOptions);
    struct Case {
        int32_t variable;
        int32_t value;
        const char* option; // null: a setting
        bool device;
        int32_t expected;
    };
    const std::vector<Case> cases = {
        {1, 0, "Brightness", true, 80},   {1, 4, "Brightness", true, 80},   {1, 2, "Brightness", true, 40},
        {2, 4, "MidiVolume", false, 0},   {2, 5, "MidiVolume", false, 0},   {2, 1, "MidiVolume", false, 75},
        {3, 0, "WaveVolume", false, 100}, {4, 3, "AmbientVolume", false, 25},
    };
    for (const Case& c : cases) {
        pClient->GetVarpValues()[size_t(c.variable)] = c.value;
        pClient->OnVarpChanged(c.variable);
        RecordingOptions& options = c.device ? device : game;
        EXPECT_EQ(options.GetValue(c.option, -1), c.expected) << c.option << " from " << c.value;
    }
    // No client code: nothing.
    pClient->GetVarpValues()[0] = 3;
    pClient->OnVarpChanged(0);
    EXPECT_EQ(device.m_values.size(), 1u);

    const Client::VarpClientSettings& settings = pClient->GetVarpSettings();
    struct SettingCase {
        int32_t variable;
        int32_t value;
        const int32_t* pSetting;
        int32_t expected;
    };
    const std::vector<SettingCase> settingCases = {
        {5, 2049, &settings.m_priorityPlayerIndex, 1}, {5, -1, &settings.m_priorityPlayerIndex, -1},
        {6, 7, &settings.m_playerAttackOption, 0},     {6, 3, &settings.m_playerAttackOption, 3},
        {7, 4, &settings.m_npcAttackOption, 0},        {8, 0x12345, &settings.m_followerNpcIndex, 0x2345},
    };
    for (const SettingCase& c : settingCases) {
        pClient->GetVarpValues()[size_t(c.variable)] = c.value;
        pClient->OnVarpChanged(c.variable);
        EXPECT_EQ(*c.pSetting, c.expected) << "variable " << c.variable << " = " << c.value;
    }
    // Outside the variables: ignored.
    pClient->OnVarpChanged(-1);
    pClient->OnVarpChanged(1 << 20);
    pClient = nullptr;
    tidemark::VarPlayerType::SetProvider(nullptr);
}

} // namespace
} // namespace zun
