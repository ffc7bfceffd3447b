#pragma once
// Geometry of the window system in points, in the platform's double
// precision. Pixels are points times a content scale factor.

namespace zun::platform {

struct Point {
    double x = 0.0;
    double y = 0.0;
};

struct Size {
    double width = 0.0;
    double height = 0.0;
};

struct Rect {
    Point origin;
    Size size;
};

struct EdgeInsets {
    double top = 0.0;
    double left = 0.0;
    double bottom = 0.0;
    double right = 0.0;
};

} // namespace zun::platform
