#pragma once
// A 32-bit RGBA image in memory: width x height pixels of four bytes (red,
// green, blue, alpha), rows top-down with no padding.

#include "libs/vmk/Array.h"

#include <cstdint>

namespace zun {

class RGBAImage {
public:
    RGBAImage() = default;

    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint64_t GetByteSize() const { return m_pixels.size(); }
    uint8_t* GetPixels() { return m_pixels.data(); }
    const uint8_t* GetPixels() const { return m_pixels.data(); }
    bool IsEmpty() const { return m_pixels.empty(); }

    // Storage for width x height pixels whose bytes the caller fills.
    void Reset(uint32_t width, uint32_t height)
    {
        m_pixels = vmk::Array<uint8_t>();
        m_pixels.Resize(uint64_t(width) * height * 4, vmk::Array<uint8_t>::UNINITIALISED);
        m_width = width;
        m_height = height;
    }
    void Clear()
    {
        m_pixels = vmk::Array<uint8_t>();
        m_width = 0;
        m_height = 0;
    }

private:
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    vmk::Array<uint8_t> m_pixels;
};

} // namespace zun
