#pragma once
// The layout of one interface component: its size in pixels from its width
// and height values by the size modes, then its position in its parent by
// the position modes, against the parent's size. Values come from content
// and scripts, so every step runs in 64 bits and the results are clamped to
// 32 bits.
//
// Size modes: 0 the value, 1 the parent minus the value, 2 the parent times
// the value / 16384, 4 the other dimension times the aspect ratio (width
// first, then the height from that width when both are 4); 3 and above 4
// keep the size already resolved. Position modes: 0 the value, 1 centred
// plus the value, 2 from the far edge, 3 the parent times the value /
// 16384, 4 centred plus that, 5 and above from the far edge by that;
// negative modes take the value.

#include <cstdint>

namespace zun {

namespace tidemark {
class IfType;
}

// The resolved width and height.
void ResolveLayoutSize(tidemark::IfType& component, int32_t parentWidth, int32_t parentHeight);
// The resolved x and y, from the resolved size.
void ResolveLayoutPosition(tidemark::IfType& component, int32_t parentWidth, int32_t parentHeight);
// Both, size first.
void LayoutComponentIn(tidemark::IfType& component, int32_t parentWidth, int32_t parentHeight);

} // namespace zun
