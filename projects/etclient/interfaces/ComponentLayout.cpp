#include "projects/etclient/interfaces/ComponentLayout.h"

#include "libs/tidemark/sv2lib/util/IfType.h"

#include <algorithm>
#include <limits>

namespace zun {

namespace {

constexpr int32_t MODE_ASPECT = 4;

int32_t ClampLayout(int64_t value)
{
    return int32_t(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int64_t Fraction(int64_t parent, int64_t value)
{
    return (parent * value) >> 14;
}

int64_t SizeByMode(int32_t mode, int64_t value, int64_t parent, int64_t current)
{
    switch (mode) {
    case 0:
    case MODE_ASPECT: return value;
    case 1: return parent - value;
    case 2: return Fraction(parent, value);
    default: return mode < 0 ? value : current;
    }
}

int64_t PositionByMode(int32_t mode, int64_t value, int64_t parent, int64_t size)
{
    switch (mode) {
    case 1: return (parent - size) / 2 + value;
    case 2: return parent - size - value;
    case 3: return Fraction(parent, value);
    case 4: return (parent - size) / 2 + Fraction(parent, value);
    default: return mode >= 5 ? parent - size - Fraction(parent, value) : value;
    }
}

int64_t ByAspect(int64_t other, int64_t numerator, int64_t denominator)
{
    return denominator == 0 ? 0 : other * numerator / denominator;
}

} // namespace

void ResolveLayoutSize(tidemark::IfType& c, int32_t parentWidth, int32_t parentHeight)
{
    // Clamped before the aspect product, which then stays inside 64 bits.
    int64_t width = ClampLayout(SizeByMode(c.m_widthMode, c.m_width, parentWidth, c.m_resolvedWidth));
    int64_t height = ClampLayout(SizeByMode(c.m_heightMode, c.m_height, parentHeight, c.m_resolvedHeight));
    if (c.m_widthMode == MODE_ASPECT) {
        width = ClampLayout(ByAspect(height, c.m_aspectWidth, c.m_aspectHeight));
    }
    if (c.m_heightMode == MODE_ASPECT) {
        height = ClampLayout(ByAspect(width, c.m_aspectHeight, c.m_aspectWidth));
    }
    c.m_resolvedWidth = ClampLayout(width);
    c.m_resolvedHeight = ClampLayout(height);
}

void ResolveLayoutPosition(tidemark::IfType& c, int32_t parentWidth, int32_t parentHeight)
{
    c.m_resolvedX = ClampLayout(PositionByMode(c.m_xMode, c.m_x, parentWidth, c.m_resolvedWidth));
    c.m_resolvedY = ClampLayout(PositionByMode(c.m_yMode, c.m_y, parentHeight, c.m_resolvedHeight));
}

void LayoutComponentIn(tidemark::IfType& c, int32_t parentWidth, int32_t parentHeight)
{
    ResolveLayoutSize(c, parentWidth, parentHeight);
    ResolveLayoutPosition(c, parentWidth, parentHeight);
}

} // namespace zun
