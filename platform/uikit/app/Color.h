#pragma once
// A colour of the window system: red, green, blue and alpha from 0 to 1.

namespace zun::platform {

struct Color {
    double red = 0.0;
    double green = 0.0;
    double blue = 0.0;
    double alpha = 1.0;

    static constexpr Color White() { return Color{1.0, 1.0, 1.0, 1.0}; }
    static constexpr Color Black() { return Color{0.0, 0.0, 0.0, 1.0}; }
    static constexpr Color DarkGray() { return Color{1.0 / 3.0, 1.0 / 3.0, 1.0 / 3.0, 1.0}; }
    static constexpr Color Clear() { return Color{0.0, 0.0, 0.0, 0.0}; }

    bool operator==(const Color& other) const = default;
};

} // namespace zun::platform
