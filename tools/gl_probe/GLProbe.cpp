// Prints what the render device finds out about the GPU (identity,
// capabilities, memory classes) and writes one frame cleared to a colour,
// as read back from the drawable, to a PNG file.
//
//   gl_probe [--out PATH] [--size WxH] [--colour RRGGBBAA]
//
// Without SDL_VIDEODRIVER it runs headless (offscreen).

#include "libs/framework/baseapp/BaseApp.h"
#include "libs/framework/sysinitparams/AppInitParams.h"
#include "libs/hal/render/CommonRenderStates.h"
#include "libs/hal/render/RenderContext.h"
#include "libs/hal/render/RenderDevice.h"
#include "libs/hal/system/DeviceInfo.h"
#include "libs/hal/windowing/ios/OpenGLView.h"
#include "libs/hal/windowing/ios/Window.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/make_unique.h"

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using namespace zun;

struct Options {
    const char* out = "gl_probe.png";
    uint32_t width = 256;
    uint32_t height = 128;
    uint8_t colour[4] = {0x20, 0x40, 0x80, 0xFF};
};

class ProbeApp final : public BaseApp {
public:
    void Update() override {}
};

bool ParseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (strcmp(argument, "--out") == 0 && hasValue) {
            options.out = argv[++i];
        } else if (strcmp(argument, "--size") == 0 && hasValue) {
            unsigned width = 0;
            unsigned height = 0;
            char tail = 0;
            if (sscanf(argv[++i], "%ux%u%c", &width, &height, &tail) != 2 || width == 0 || height == 0 ||
                width > 4096 || height > 4096) {
                return false;
            }
            options.width = width;
            options.height = height;
        } else if (strcmp(argument, "--colour") == 0 && hasValue) {
            const char* text = argv[++i];
            if (strlen(text) != 8 || strspn(text, "0123456789abcdefABCDEF") != 8) {
                return false;
            }
            const unsigned long value = strtoul(text, nullptr, 16);
            for (int c = 0; c < 4; ++c) {
                options.colour[c] = static_cast<uint8_t>(value >> (24 - 8 * c));
            }
        } else {
            return false;
        }
    }
    return true;
}

// RGBA8 rows, top row first.
bool WritePng(const char* path, uint32_t width, uint32_t height, const vmk::vector<uint8_t>& pixels)
{
    FILE* pFile = fopen(path, "wb");
    if (pFile == nullptr) {
        return false;
    }
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = pPng != nullptr ? png_create_info_struct(pPng) : nullptr;
    bool written = false;
    if (pInfo != nullptr && setjmp(png_jmpbuf(pPng)) == 0) {
        png_init_io(pPng, pFile);
        png_set_IHDR(pPng, pInfo, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(pPng, pInfo);
        for (uint32_t row = 0; row < height; ++row) {
            png_write_row(pPng, pixels.data() + static_cast<size_t>(row) * width * 4);
        }
        png_write_end(pPng, nullptr);
        written = true;
    }
    png_destroy_write_struct(&pPng, pInfo != nullptr ? &pInfo : nullptr);
    return fclose(pFile) == 0 && written;
}

int Run(const Options& options)
{
    ProbeApp app;
    DeviceInfo::Create();
    CommonRenderStates states;
    AppInitParams params;
    WindowDesc windowDesc;
    windowDesc.m_Width = options.width;
    windowDesc.m_Height = options.height;
    Window window(app, params, windowDesc);
    auto view = vmk::make_shared<OpenGLView>(&window, nullptr, 0.0f, 0.0f, window.GetWidth(), window.GetHeight());
    window.SetView(view);

    RenderDevice device;
    RenderContextDesc desc;
    desc.m_DeferredContext = false;
    view->UpdateDrawableSize(desc);
    if (!device.CreateRenderContexts(desc)) {
        fprintf(stderr, "gl_probe: no render context (is a video driver available?)\n");
        return 1;
    }
    printf("renderer %s\nvendor %s (code %d)\nversion %s\n", device.GetGLRenderer().c_str(),
           device.GetGLVendor().c_str(), device.GetGPUVendor(), device.GetGLVersion().c_str());
    printf("%s", device.GetDeviceCaps().Describe().c_str());
    printf("physical memory %u MiB, GPU budget %u MiB (class %d), system budget %u MiB (class %d)%s\n",
           device.GetPhysicalMemoryMB(), device.GetGPUMemoryBudgetMB(), device.GetGPUMemoryClass(),
           device.GetSystemMemoryBudgetMB(), device.GetSystemMemoryClass(),
           device.IsLowMemoryDevice() ? ", low-memory device" : "");

    RenderContext& context = *device.GetRenderThreadRenderContext();
    const uint32_t width = context.GetDesc().m_Width;
    const uint32_t height = context.GetDesc().m_Height;
    vmk::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4);
    context.Lock();
    if (context.BeginFrame()) {
        const Viewport viewport{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height), 0.0f, 1.0f};
        context.SetViewports(&viewport, 1);
        context.SetRenderTargets(nullptr);
        const Vector4 colour(options.colour[0] / 255.0f, options.colour[1] / 255.0f, options.colour[2] / 255.0f,
                             options.colour[3] / 255.0f);
        context.ClearColour(&colour, 1);
        context.ClearDepthStencil(0, CLEAR_DEPTH | CLEAR_STENCIL, 1.0f);
        // The context's rows run bottom-up; the PNG's top-down.
        for (uint32_t row = 0; row < height; ++row) {
            context.ReadPixels(0, static_cast<int32_t>(height - 1 - row), width, 1,
                               pixels.data() + static_cast<size_t>(row) * width * 4);
        }
        context.EndFrame();
    }
    context.Present();
    context.Unlock();
    device.CallEndFrameCallbacks();
    device.DestroyRenderContexts();

    if (!WritePng(options.out, width, height, pixels)) {
        fprintf(stderr, "gl_probe: cannot write %s\n", options.out);
        return 1;
    }
    printf("wrote %s: %u x %u, pixel %02x %02x %02x %02x\n", options.out, width, height, pixels[0], pixels[1],
           pixels[2], pixels[3]);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        fprintf(stderr, "usage: %s [--out PATH] [--size WxH] [--colour RRGGBBAA]\n", argv[0]);
        return 2;
    }
    // A probe needs no visible window.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const int status = Run(options);
    DeviceInfo::Destroy();
    return status;
}
