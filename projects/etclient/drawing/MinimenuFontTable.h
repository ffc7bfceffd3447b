#pragma once
// What the client holds of the font service's work.

namespace zun {

// The font table of the minimenu and the interfaces, made by the font
// service over the sprite and font-metrics archives; the client holds it.
class MinimenuFontTable {
public:
    virtual ~MinimenuFontTable() = default;
};

} // namespace zun
