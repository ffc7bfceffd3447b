#include "tests/support/golden/GoldenImage.h"

#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/image/DecodePNG.h"
#include "tests/support/content/PngWriter.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace zun::golden {

namespace {

std::string ReferencePath(const std::string& name)
{
    return std::string(ZUN_FIXTURES_DIR) + "/" + name + ".png";
}

bool WritePng(const std::string& path, const Image& image)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    const testcontent::Bytes png = testcontent::WriteRgbaPng(image.m_width, image.m_height, image.m_rgba);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    return static_cast<bool>(out);
}

bool ReadPng(const std::string& path, Image& image)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return false;
    }
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    RGBAImage decoded;
    if (!DecodePNG(decoded, std::span<const uint8_t>(bytes.data(), bytes.size()))) {
        return false;
    }
    image.m_width = decoded.GetWidth();
    image.m_height = decoded.GetHeight();
    image.m_rgba.assign(decoded.GetPixels(), decoded.GetPixels() + decoded.GetByteSize());
    return true;
}

// Where a failed comparison leaves its images.
std::string FailurePath(const std::string& name, const char* suffix)
{
    return std::string(ZUN_GOLDEN_OUTPUT_DIR) + "/" + name + suffix;
}

} // namespace

Image ReadFramebuffer(int32_t x, int32_t y, uint32_t width, uint32_t height)
{
    Image image;
    image.m_width = width;
    image.m_height = height;
    std::vector<uint8_t> bottomUp(size_t(width) * height * 4);
    RenderDevice& device = RenderDevice::Instance();
    RenderContext* pContext = device.GetCurrentThreadRenderContext();
    if (pContext == nullptr) {
        pContext = device.GetRenderThreadRenderContext();
    }
    pContext->ReadPixels(x, y, width, height, bottomUp.data());
    image.m_rgba.resize(bottomUp.size());
    const size_t row = size_t(width) * 4;
    for (uint32_t line = 0; line < height; ++line) {
        std::copy_n(bottomUp.data() + (height - 1 - line) * row, row, image.m_rgba.data() + line * row);
    }
    return image;
}

::testing::AssertionResult MatchesGolden(const std::string& name, const Image& actual, uint8_t tolerance,
                                         uint32_t allowedPixels)
{
    const char* update = std::getenv("ZUN_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        if (!WritePng(ReferencePath(name), actual)) {
            return ::testing::AssertionFailure() << "could not write " << ReferencePath(name);
        }
        return ::testing::AssertionSuccess();
    }
    Image reference;
    const bool loaded = ReadPng(ReferencePath(name), reference);
    std::string problem;
    Image diff;
    if (!loaded) {
        problem = "no reference image " + ReferencePath(name);
    } else if (reference.m_width != actual.m_width || reference.m_height != actual.m_height) {
        problem = "size " + std::to_string(actual.m_width) + " x " + std::to_string(actual.m_height) +
                  ", reference " + std::to_string(reference.m_width) + " x " + std::to_string(reference.m_height);
    } else {
        diff = actual;
        uint32_t mismatches = 0;
        for (size_t i = 0; i < actual.m_rgba.size(); i += 4) {
            bool bad = false;
            for (size_t c = 0; c < 4; ++c) {
                const int delta = std::abs(int(actual.m_rgba[i + c]) - int(reference.m_rgba[i + c]));
                bad |= delta > tolerance;
                // Differences made visible: eight times brighter, opaque.
                diff.m_rgba[i + c] = c == 3 ? 255 : static_cast<uint8_t>(std::min(255, delta * 8));
            }
            mismatches += bad ? 1 : 0;
        }
        if (mismatches <= allowedPixels) {
            return ::testing::AssertionSuccess();
        }
        problem = std::to_string(mismatches) + " pixels differ by more than " + std::to_string(tolerance) +
                  " (allowed: " + std::to_string(allowedPixels) + ")";
    }
    WritePng(FailurePath(name, ".actual.png"), actual);
    if (!diff.m_rgba.empty()) {
        WritePng(FailurePath(name, ".diff.png"), diff);
    }
    return ::testing::AssertionFailure() << name << ": " << problem << "; actual image in "
                                         << FailurePath(name, ".actual.png");
}

} // namespace zun::golden
