#pragma once
// Comparing rendered images with reference PNGs under tests/fixtures.
//
// A mismatch (or a missing reference) fails the test and writes the actual
// image and a difference image next to the build, under golden-failures/,
// named after the reference. With ZUN_UPDATE_GOLDEN=1 in the environment the
// actual image becomes the reference instead (review it before committing).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace zun::golden {

// An 8-bit RGBA image, rows top-down.
struct Image {
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    std::vector<uint8_t> m_rgba;
};

// The pixels of the rectangle of the framebuffer bound on the calling
// thread's render context, rows top-down.
Image ReadFramebuffer(int32_t x, int32_t y, uint32_t width, uint32_t height);

// Every channel of every pixel within `tolerance` of the reference
// "tests/fixtures/<name>.png", but for at most `allowedPixels` pixels (for
// frames with parts that move on their own clock).
::testing::AssertionResult MatchesGolden(const std::string& name, const Image& actual, uint8_t tolerance = 2,
                                         uint32_t allowedPixels = 0);

} // namespace zun::golden
