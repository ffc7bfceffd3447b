// A component's layout from its values and modes against its parent's
// size, including the extremes scripts can store.

#include "libs/tidemark/sv2lib/util/IfType.h"
#include "projects/etclient/interfaces/ComponentLayout.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace zun {
namespace {

struct LayoutCase {
    const char* name;
    int32_t x, y, width, height;
    int32_t xMode, yMode, widthMode, heightMode;
    int32_t parentWidth, parentHeight;
    int32_t layoutX, layoutY, layoutWidth, layoutHeight;
};

TEST(ComponentLayout, ModesPlaceAndSizeAgainstTheParent)
{
    const std::vector<LayoutCase> cases = {
        {"plain", 5, 6, 30, 40, 0, 0, 0, 0, 200, 100, 5, 6, 30, 40},
        {"parent minus", 0, 0, 10, 20, 0, 0, 1, 1, 200, 100, 0, 0, 190, 80},
        {"fractions of 16384", 0, 0, 8192, 4096, 0, 0, 2, 2, 200, 100, 0, 0, 100, 25},
        {"centred", 3, -3, 50, 20, 1, 1, 0, 0, 200, 100, 78, 37, 50, 20},
        {"far edge", 3, 4, 50, 20, 2, 2, 0, 0, 200, 100, 147, 76, 50, 20},
        {"position fractions", 8192, 16384, 10, 10, 3, 3, 0, 0, 200, 100, 100, 100, 10, 10},
        {"centred fraction", 8192, 0, 100, 10, 4, 4, 0, 0, 200, 100, 150, 45, 100, 10},
        {"far edge fraction", 8192, 0, 50, 10, 5, 5, 0, 0, 200, 100, 50, 90, 50, 10},
        {"size modes above 4 keep the size, x modes above 5 place from the far edge, negative modes the value", 7, 8,
         9, 10, 9, -1, 7, -3, 200, 100, 200, 8, 0, 10},
        {"huge fractions do not wrap", INT_MAX, INT_MIN, INT_MAX, INT_MAX, 3, 3, 2, 2, INT_MAX, INT_MAX, INT_MAX,
         INT_MIN, INT_MAX, INT_MAX},
        {"parent minus a negative", 0, 0, INT_MIN, INT_MIN, 0, 0, 1, 1, INT_MAX, 0, 0, 0, INT_MAX, INT_MAX},
        {"far edge of a huge size", INT_MIN, INT_MAX, 0, 0, 2, 2, 0, 0, INT_MAX, INT_MIN, INT_MAX, INT_MIN, 0, 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        tidemark::IfType component(1);
        component.m_x = c.x;
        component.m_y = c.y;
        component.m_width = c.width;
        component.m_height = c.height;
        component.m_xMode = c.xMode;
        component.m_yMode = c.yMode;
        component.m_widthMode = c.widthMode;
        component.m_heightMode = c.heightMode;
        LayoutComponentIn(component, c.parentWidth, c.parentHeight);
        EXPECT_EQ(component.m_resolvedX, c.layoutX);
        EXPECT_EQ(component.m_resolvedY, c.layoutY);
        EXPECT_EQ(component.m_resolvedWidth, c.layoutWidth);
        EXPECT_EQ(component.m_resolvedHeight, c.layoutHeight);
    }
}

TEST(ComponentLayout, AspectModesFollowTheOtherDimension)
{
    tidemark::IfType component(1);
    component.m_aspectWidth = 16;
    component.m_aspectHeight = 9;
    component.m_height = 90;
    component.m_widthMode = 4;
    LayoutComponentIn(component, 500, 500);
    EXPECT_EQ(component.m_resolvedWidth, 160);
    EXPECT_EQ(component.m_resolvedHeight, 90);

    // A zero ratio and extreme sizes stay defined.
    component.m_aspectHeight = 0;
    LayoutComponentIn(component, 500, 500);
    EXPECT_EQ(component.m_resolvedWidth, 0);
    component.m_aspectWidth = INT_MAX;
    component.m_aspectHeight = 1;
    component.m_height = INT_MAX;
    LayoutComponentIn(component, 500, 500);
    EXPECT_EQ(component.m_resolvedWidth, INT_MAX);
}

} // namespace
} // namespace zun
