#pragma once
// The label of a map element: its type's text, measured in the font of its
// text size, and the smallest zoom at which it shows.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun::tidemark {

// A text size's font key and minimum zoom: 0 -> (0, 4), 1 -> (1, 2),
// 2 -> (2, 0); any other size has none (-1, -1).
struct MapLabelSize {
    int32_t fontKey = -1;
    int32_t minimumZoom = -1;

    static MapLabelSize ForTextSize(int32_t textSize);
    bool IsNone() const { return fontKey < 0; }
};

struct MapLabel {
    vmk::string text;
    int32_t width = 0;
    int32_t height = 0;
    MapLabelSize size;
};

} // namespace zun::tidemark
