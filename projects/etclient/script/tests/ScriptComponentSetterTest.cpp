// The layout, look and model setters: one row per op with the fields it
// changes and whether it invalidates; the by-id forms; scrolling, objects,
// the continue message and the CRM view.

#include "libs/tidemark/sv2lib/util/CRMViewHandler.h"
#include "projects/etclient/script/tests/ComponentTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace zun {
namespace {

using namespace scripttest;
using tidemark::IfType;
using F = InterfaceFixture;

struct SetterCase {
    const char* name;
    int32_t component;
    std::string operands; // pushed before the op
    int32_t op;
    std::function<bool(const IfType&)> check;
    size_t invalidations;
};

TEST(ScriptComponentSetters, EachOpSetsItsFieldsAndInvalidatesAsItShould)
{
    const std::vector<SetterCase> cases = {
        {"position", F::RECTANGLE, Ints({5, -6, 1, 2}), 1000,
         [](const IfType& c) { return c.m_x == 5 && c.m_y == -6 && c.m_xMode == 1 && c.m_yMode == 2; }, 1},
        {"size", F::RECTANGLE, Ints({50, 60, 2, 4}), 1001,
         [](const IfType& c) { return c.m_width == 50 && c.m_height == 60 && c.m_widthMode == 2 && c.m_heightMode == 4; }, 1},
        {"hidden", F::RECTANGLE, Ints({1}), 1003, [](const IfType& c) { return c.m_hidden; }, 1},
        {"hidden unchanged", F::RECTANGLE, Ints({0}), 1003, [](const IfType& c) { return !c.m_hidden; }, 0},
        {"only 1 sets a flag", F::RECTANGLE, Ints({2}), 1003, [](const IfType& c) { return !c.m_hidden; }, 0},
        {"no click-through", F::RECTANGLE, Ints({1}), 1005, [](const IfType& c) { return c.m_noClickThrough; }, 0},
        {"no scroll-through", F::RECTANGLE, Ints({1}), 1006, [](const IfType& c) { return c.m_blocksWheel; }, 0},
        {"colour", F::RECTANGLE, Ints({0xFF00FF}), 1101, [](const IfType& c) { return c.m_colour == 0xFF00FF; }, 1},
        {"filled", F::RECTANGLE, Ints({1}), 1102, [](const IfType& c) { return c.m_filled; }, 1},
        {"transparency", F::RECTANGLE, Ints({128}), 1103, [](const IfType& c) { return c.m_transparency == 128; }, 1},
        {"line width", F::RECTANGLE, Ints({3}), 1104, [](const IfType& c) { return c.m_lineWidth == 3; }, 1},
        {"graphic", F::GRAPHIC, Ints({99}), 1105, [](const IfType& c) { return c.m_graphic == 99; }, 1},
        {"graphic angle", F::GRAPHIC, Ints({512}), 1106, [](const IfType& c) { return c.m_graphicAngle == 512; }, 1},
        {"tiled", F::GRAPHIC, Ints({1}), 1107, [](const IfType& c) { return c.m_tiling; }, 1},
        {"model", F::MODEL, Ints({77}), 1108, [](const IfType& c) { return c.m_modelType == 1 && c.m_modelId == 77; }, 1},
        {"model view", F::MODEL, Ints({1, 2, 3, 4, 5, 6}), 1109,
         [](const IfType& c) {
             return c.m_modelXOffset == 1 && c.m_modelYOffset == 2 && c.m_xAngle == 3 && c.m_yAngle == 4 &&
                    c.m_zAngle == 5 && c.m_zoom == 6;
         },
         1},
        {"orthographic", F::MODEL, Ints({1}), 1111, [](const IfType& c) { return c.m_orthographic; }, 1},
        {"text", F::TEXT, Str("bye"), 1112, [](const IfType& c) { return c.m_text == "bye"; }, 1},
        {"same text", F::TEXT, Str("hello"), 1112, [](const IfType& c) { return c.m_text == "hello"; }, 0},
        {"font", F::TEXT, Ints({12}), 1113, [](const IfType& c) { return c.m_font == 12; }, 1},
        {"alignment", F::TEXT, Ints({1, 2, 3}), 1114,
         [](const IfType& c) { return c.m_xAlignment == 1 && c.m_yAlignment == 2 && c.m_lineHeight == 3; }, 1},
        {"text shadow", F::TEXT, Ints({1}), 1115, [](const IfType& c) { return c.m_textShadow; }, 1},
        {"outline", F::GRAPHIC, Ints({2}), 1116, [](const IfType& c) { return c.m_outline == 2; }, 1},
        {"shadow colour", F::GRAPHIC, Ints({0x123}), 1117, [](const IfType& c) { return c.m_shadowColour == 0x123; }, 1},
        {"vertical flip", F::GRAPHIC, Ints({1}), 1118, [](const IfType& c) { return c.m_verticalFlip; }, 1},
        {"horizontal flip", F::GRAPHIC, Ints({1}), 1119, [](const IfType& c) { return c.m_horizontalFlip; }, 1},
        {"scroll size", F::LAYER, Ints({10, 20}), 1120,
         [](const IfType& c) { return c.m_scrollWidth == 10 && c.m_scrollHeight == 20; }, 1},
        {"second graphic", F::GRAPHIC, Ints({5}), 1122, [](const IfType& c) { return c.m_secondGraphic == 5; }, 1},
        {"second colour", F::RECTANGLE, Ints({7}), 1123, [](const IfType& c) { return c.m_secondColour == 7; }, 1},
        {"second transparency", F::RECTANGLE, Ints({9}), 1124,
         [](const IfType& c) { return c.m_secondTransparency == 9; }, 1},
        {"fill mode", F::RECTANGLE, Ints({2}), 1125, [](const IfType& c) { return c.m_fillMode == 2; }, 1},
        {"fill mode 3 is refused", F::RECTANGLE, Ints({3}), 1125, [](const IfType& c) { return c.m_fillMode == 0; }, 0},
        {"fill mode -1 is refused", F::RECTANGLE, Ints({-1}), 1125, [](const IfType& c) { return c.m_fillMode == 0; }, 0},
        {"line direction", F::RECTANGLE, Ints({1}), 1126, [](const IfType& c) { return c.m_lineDirection; }, 0},
        {"own viewport", F::MODEL, Ints({1}), 1127, [](const IfType& c) { return c.m_modelTransparency; }, 0},
        {"arc", F::RECTANGLE, Ints({100, 200}), 1128, [](const IfType& c) { return c.m_arcStart == 100 && c.m_arcEnd == 200; }, 0},
        {"url", F::GRAPHIC, Str("https://a/b.png"), 1129, [](const IfType& c) { return c.m_spriteUrl == "https://a/b.png"; }, 1},
        {"same url", F::GRAPHIC, Str(""), 1129, [](const IfType& c) { return c.m_spriteUrl.empty(); }, 0},
        {"CRM font without a view", F::CRM, Ints({1, 2}), 1131, [](const IfType& c) { return c.m_pCrmView == nullptr; }, 0},
        {"CRM target without a view", F::CRM, Ints({5}) + Str("t"), 1132,
         [](const IfType& c) { return c.m_pCrmView == nullptr; }, 0},
        {"npc", F::MODEL, Ints({321}), 1201, [](const IfType& c) { return c.m_modelType == 2 && c.m_modelId == 321; }, 1},
    };
    for (const bool byId : {false, true}) {
        for (const SetterCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (byId ? " by id" : ""));
            F fixture;
            const std::string script = byId ? c.operands + Ints({c.component}) + std::to_string(c.op + 1000) + "\n"
                                            : Select(c.component) + c.operands + std::to_string(c.op) + "\n";
            ComponentMachine machine({script});
            EXPECT_EQ(machine.Run(), 0);
            EXPECT_TRUE(c.check(*F::Get(c.component)));
            EXPECT_EQ(machine.m_components.m_invalidated.size(), c.invalidations);
            // Every operand was taken.
            EXPECT_TRUE(machine.IntStack().empty());
            EXPECT_TRUE(machine.StringStack().empty());
        }
    }
}

TEST(ScriptComponentSetters, OnlyTheByIdFormsLayOutALayersChildren)
{
    for (const int32_t op : {1000, 1001, 1120}) {
        SCOPED_TRACE(op);
        const size_t operands = op == 1120 ? 2 : 4;
        const std::vector<int32_t> values(operands, 1);
        F fixture;
        ComponentMachine machine({Select(F::LAYER) + Ints(values) + std::to_string(op) + "\n",
                                  Ints(values) + Ints({F::LAYER}) + std::to_string(op + 1000) + "\n",
                                  Ints(values) + Ints({F::TEXT}) + std::to_string(op + 1000) + "\n"});
        ASSERT_EQ(machine.Run(1), 0);
        EXPECT_TRUE(machine.m_components.m_childrenLaidOut.empty());
        ASSERT_EQ(machine.Run(2), 0);
        EXPECT_EQ(machine.m_components.m_childrenLaidOut, (std::vector<std::pair<int32_t, int32_t>>{{F::LAYER, -1}}));
        // Not a layer: nothing under it to lay out.
        ASSERT_EQ(machine.Run(3), 0);
        EXPECT_EQ(machine.m_components.m_childrenLaidOut.size(), 1u);
        if (op != 1120) {
            EXPECT_EQ(machine.m_components.m_laidOut.size(), 3u);
        }
    }
}

TEST(ScriptComponentSetters, ATargetThatIsNotThereStopsWithStatusOne)
{
    const std::vector<std::string> scripts = {
        Ints({1}) + "1101 0\n",                       // no active component
        Ints({1, -1}) + "2101 0\n",                   // -1 names none
        Ints({1, F::GROUP << 16 | 300}) + "2101 0\n", // not in the group
        Ints({1, INT_MIN}) + "2101 0\n",              // negative
        Ints({1, INT_MAX}) + "2101 0\n",              // beyond the table
        Select(F::TEXT) + "1101 1\n",                 // the other slot is empty
    };
    for (const std::string& script : scripts) {
        SCOPED_TRACE(script);
        F fixture;
        ComponentMachine machine({script});
        EXPECT_EQ(machine.Run(), 1);
        EXPECT_TRUE(machine.m_machine.m_host.m_reports.empty());
    }
}

TEST(ScriptComponentSetters, ScrollingClampsToTheScrollRange)
{
    struct Case {
        int32_t x, y, scrollWidth, layoutWidth;
        int32_t scrollX, scrollY;
    };
    // The layer scrolls 500 high; its layout height is set to 100.
    const std::vector<Case> cases = {
        {40, 70, 300, 200, 40, 70},  {INT_MAX, INT_MAX, 300, 200, 100, 400}, {-5, INT_MIN, 300, 200, 0, 0},
        {INT_MAX, 10, 100, 200, 0, 10}, {INT_MAX, 0, INT_MIN, INT_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        F fixture;
        IfType& layer = *F::Get(F::LAYER);
        layer.m_scrollWidth = c.scrollWidth;
        layer.m_resolvedWidth = c.layoutWidth;
        layer.m_resolvedHeight = 100;
        ComponentMachine machine({Ints({c.x, c.y, F::LAYER}) + "2100 0\n"});
        ASSERT_EQ(machine.Run(), 0);
        EXPECT_EQ(layer.m_scrollX, c.scrollX);
        EXPECT_EQ(layer.m_scrollY, c.scrollY);
        EXPECT_TRUE(machine.m_components.m_invalidated.empty());
        EXPECT_EQ(machine.m_components.m_scrolled.size(), 1u);
    }
}

TEST(ScriptComponentSetters, TheSameAnimationKeepsItsFrame)
{
    F fixture;
    IfType& model = *F::Get(F::MODEL);
    model.m_animation = 40;
    model.m_animationFrame = 3;
    model.m_frameTime = 2;
    ComponentMachine machine({Ints({40, F::MODEL}) + "2110 0\n", Ints({41, F::MODEL}) + "2110 0\n"});
    ASSERT_EQ(machine.Run(1), 0);
    EXPECT_EQ(model.m_animationFrame, 3);
    EXPECT_EQ(model.m_frameTime, 2);
    EXPECT_TRUE(machine.m_components.m_invalidated.empty());
    ASSERT_EQ(machine.Run(2), 0);
    EXPECT_EQ(model.m_animation, 41);
    EXPECT_EQ(model.m_animationFrame, 0);
    EXPECT_EQ(model.m_frameTime, 0);
    EXPECT_EQ(machine.m_components.m_invalidated.size(), 1u);
}

TEST(ScriptComponentSetters, ObjectsTakeTheirIconViewScaledToTheComponent)
{
    struct Case {
        const char* name;
        int32_t op;
        std::vector<int32_t> operands;
        int32_t width, referenceWidth;
        int32_t numberMode, zoom;
    };
    // Object 10 is stackable, 11 is not; both have zoom 1000.
    const std::vector<Case> cases = {
        {"stackable", 1200, {10, 5}, 32, 0, 3, 1000},
        {"not stackable", 1200, {11, 5}, 32, 0, 1, 1000},
        {"width 64 halves the zoom", 1200, {11, 5}, 64, 0, 1, 500},
        {"the reference width wins", 1200, {11, 5}, 64, 16, 1, 2000},
        {"no size keeps the zoom", 1200, {11, 5}, 0, 0, 1, 1000},
        {"never a number", 1205, {10, 5}, 32, 0, 0, 1000},
        {"always a number", 1212, {11, 5}, 32, 0, 3, 1000},
        {"the mode given", 1213, {11, 5, 2}, 32, 0, 2, 1000},
        {"truncated toward zero", 1200, {11, 5}, 3, 0, 1, 10666},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        F fixture;
        IfType& model = *F::Get(F::MODEL);
        model.m_width = c.width;
        model.m_modelReferenceWidth = c.referenceWidth;
        ComponentMachine machine({Select(F::MODEL) + Ints(c.operands) + std::to_string(c.op) + "\n"});
        machine.m_components.m_objects[10] = {1, 2, 3, 4, 5, 1000, true};
        machine.m_components.m_objects[11] = {1, 2, 3, 4, 5, 1000, false};
        ASSERT_EQ(machine.Run(), 0);
        EXPECT_EQ(model.m_objectId, c.operands[0]);
        EXPECT_EQ(model.m_objectCount, 5);
        EXPECT_EQ(model.m_quantityMode, c.numberMode);
        EXPECT_EQ(model.m_zoom, c.zoom);
        EXPECT_EQ(model.m_xAngle, 1);
        EXPECT_EQ(model.m_zAngle, 3);
        EXPECT_EQ(model.m_modelYOffset, 5);
        EXPECT_EQ(machine.m_components.m_invalidated.size(), 1u);
    }
}

TEST(ScriptComponentSetters, MissingRecordsStopTheScript)
{
    F fixture;
    // An object without a record; the local player's head without one.
    ComponentMachine machine({Select(F::MODEL) + Ints({12, 1}) + "1200 0\n", Select(F::MODEL) + "1202 0\n",
                              Select(F::RECTANGLE) + Str("key") + "1130 0\n"});
    EXPECT_EQ(machine.Run(1), 1);
    EXPECT_EQ(F::Get(F::MODEL)->m_objectId, -1);
    EXPECT_EQ(machine.Run(2), 1);
    EXPECT_EQ(F::Get(F::MODEL)->m_modelType, 1);
    machine.m_components.m_hasHead = true;
    machine.m_components.m_headKey = 0x12345;
    EXPECT_EQ(machine.Run(2), 0);
    EXPECT_EQ(F::Get(F::MODEL)->m_modelType, 3);
    EXPECT_EQ(F::Get(F::MODEL)->m_modelId, 0x12345);
    // A CRM view only on a CRM view component.
    EXPECT_EQ(machine.Run(3), 1);
    EXPECT_EQ(F::Get(F::RECTANGLE)->m_pCrmView, nullptr);
    EXPECT_TRUE(machine.m_machine.m_host.m_reports.empty());
}

TEST(ScriptComponentSetters, AViewWithoutAnAddressIsDropped)
{
    F fixture;
    IfType& crm = *F::Get(F::CRM);
    crm.m_pCrmView = vmk::make_unique<tidemark::CRMViewHandler>();
    ComponentMachine machine({Select(F::CRM) + Str("key") + "1130 0\n"});
    // The client gives no address builder here: the view goes.
    ASSERT_EQ(machine.Run(), 0);
    EXPECT_EQ(crm.m_pCrmView, nullptr);
}

TEST(ScriptComponentSetters, ContinueSendsAndInvalidates)
{
    F fixture;
    ComponentMachine machine({Ints({F::LAYER, 3, 0}) + "100 0\n1121 0\n"});
    ASSERT_EQ(machine.Run(), 0);
    EXPECT_EQ(machine.m_components.m_continues, (std::vector<std::pair<int32_t, int32_t>>{{F::LAYER, 0}}));
    EXPECT_EQ(machine.m_components.m_invalidated.back(), std::make_pair(F::LAYER, 0));
}

TEST(ScriptComponentSetters, UnknownCodesOfTheseRangesAreReported)
{
    for (const int32_t code : {1002, 1004, 1007, 1099, 1133, 1199, 1203, 1204, 1206, 1211, 1214, 1299, 2002, 2133}) {
        SCOPED_TRACE(code);
        F fixture;
        ComponentMachine machine({Select(F::TEXT) + Ints({F::TEXT}) + std::to_string(code) + "\n"});
        EXPECT_EQ(machine.Run(), 2);
        EXPECT_EQ(machine.m_machine.m_host.m_reports.size(), 1u);
    }
}

} // namespace
} // namespace zun
