#pragma once
// Stand-in for the device's main screen. A desktop has no phone screen, so
// the screen is a size in points and a native scale that the process
// chooses: by default 1280 x 720 points at scale 1; tests and probes
// configure phone-like screens. Main thread only.

#include "platform/uikit/app/Geometry.h"

#include <cstdint>

namespace zun::platform {

// The kind of device the interface is laid out for.
enum class UserInterfaceIdiom { PHONE, PAD };

class Screen {
public:
    static constexpr double DEFAULT_WIDTH = 1280.0;
    static constexpr double DEFAULT_HEIGHT = 720.0;
    static constexpr int32_t DEFAULT_FRAMES_PER_SECOND = 60;

    static Screen& Main();

    // Origin (0, 0), size in points.
    Rect GetBounds() const { return Rect{Point{}, m_size}; }
    // Pixels per point.
    double GetNativeScale() const { return m_nativeScale; }
    // The display's refresh rate, or 60 when the system does not say.
    int32_t GetMaximumFramesPerSecond() const;

    // A scale of 0 or less, or an empty size, is a broken invariant of the
    // caller.
    void Configure(double widthPoints, double heightPoints, double nativeScale);

    // A phone unless configured otherwise.
    UserInterfaceIdiom GetIdiom() const { return m_idiom; }
    void SetIdiom(UserInterfaceIdiom idiom) { m_idiom = idiom; }

private:
    Size m_size{DEFAULT_WIDTH, DEFAULT_HEIGHT};
    double m_nativeScale = 1.0;
    UserInterfaceIdiom m_idiom = UserInterfaceIdiom::PHONE;
};

} // namespace zun::platform
