// Prints the input events the platform layer delivers: touches, key presses
// and text entry, with the window's size, scale, safe area and GL driver.
// In a real window (where a desktop exists) it runs until the window is
// closed or --frames have passed; with --synthetic it plays a script of
// made-up events instead and exits, which works headless
// (SDL_VIDEODRIVER=offscreen).
//
//   input_probe [--synthetic] [--frames N] [--size WxH] [--scale S]
//               [--text-input TYPE] [--whole-text] [--screen-keyboard H]

#include "libs/framework/baseapp/BaseApp.h"
#include "libs/framework/sysinitparams/AppInitParams.h"
#include "libs/hal/input/InputBase.h"
#include "libs/hal/input/InputHAL.h"
#include "libs/hal/input/TextInputListener.h"
#include "libs/hal/thread/ThisThread.h"
#include "libs/hal/windowing/ios/OpenGLView.h"
#include "libs/hal/windowing/ios/Window.h"
#include "libs/vmk/managed_ptr/make_unique.h"
#include "platform/opengles/eagl/GLContext.h"
#include "platform/uikit/app/Application.h"
#include "platform/uikit/app/ApplicationDelegate.h"
#include "platform/uikit/app/DisplayLink.h"
#include "platform/uikit/app/Keyboard.h"
#include "platform/uikit/app/NativeWindow.h"
#include "platform/uikit/app/Screen.h"
#include "platform/uikit/app/SyntheticEvents.h"
#include "platform/uikit/app/Video.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>

namespace {

using namespace zun;

struct Options {
    bool synthetic = false;
    int64_t frames = -1;
    double width = 256.0;
    double height = 128.0;
    double scale = 1.0;
    int32_t textInputType = -1;
    bool wholeText = false;
    double screenKeyboard = 0.0;
};

class ProbeApp final : public BaseApp {
public:
    void Update() override {}
};

// Prints every key, touch and text event of a hub as one line.
class EventPrinter final : public TextInputListener {
public:
    explicit EventPrinter(InputBase& input) : m_input(input)
    {
        m_keyDown = [](const int32_t& code) { return Key("keyDown", code); };
        m_keyUp = [](const int32_t& code) { return Key("keyUp", code); };
        m_keyChar = [](const int32_t& code) { return Key("keyChar", code); };
        m_touchDown = [](const uint64_t& id, const float& x, const float& y) { return Touch("touchDown", id, x, y); };
        m_touchMove = [](const uint64_t& id, const float& x, const float& y) { return Touch("touchMove", id, x, y); };
        m_touchUp = [](const uint64_t& id, const float& x, const float& y) { return Touch("touchUp", id, x, y); };
        m_touchCanceled = [](const uint64_t& id, const float& x, const float& y) {
            return Touch("touchCanceled", id, x, y);
        };
        m_input.keyDown.Subscribe(&m_keyDown);
        m_input.keyUp.Subscribe(&m_keyUp);
        m_input.keyChar.Subscribe(&m_keyChar);
        m_input.touchDown.Subscribe(&m_touchDown);
        m_input.touchMove.Subscribe(&m_touchMove);
        m_input.touchUp.Subscribe(&m_touchUp);
        m_input.touchCanceled.Subscribe(&m_touchCanceled);
    }
    ~EventPrinter() override
    {
        m_input.keyDown.Unsubscribe(&m_keyDown);
        m_input.keyUp.Unsubscribe(&m_keyUp);
        m_input.keyChar.Unsubscribe(&m_keyChar);
        m_input.touchDown.Unsubscribe(&m_touchDown);
        m_input.touchMove.Unsubscribe(&m_touchMove);
        m_input.touchUp.Unsubscribe(&m_touchUp);
        m_input.touchCanceled.Unsubscribe(&m_touchCanceled);
    }

    void OnTextChanged(const vmk::string& text, int32_t cursor) override
    {
        printf("text \"%s\" cursor %d\n", text.c_str(), cursor);
        fflush(stdout);
    }

private:
    static bool Key(const char* name, int32_t code)
    {
        printf("%s %d\n", name, code);
        fflush(stdout);
        return false;
    }
    static bool Touch(const char* name, uint64_t id, float x, float y)
    {
        printf("%s %llu %g %g\n", name, static_cast<unsigned long long>(id), x, y);
        fflush(stdout);
        return false;
    }

    InputBase& m_input;
    InputBase::KeyEvent::Callback m_keyDown;
    InputBase::KeyEvent::Callback m_keyUp;
    InputBase::KeyEvent::Callback m_keyChar;
    InputBase::TouchEvent::Callback m_touchDown;
    InputBase::TouchEvent::Callback m_touchMove;
    InputBase::TouchEvent::Callback m_touchUp;
    InputBase::TouchEvent::Callback m_touchCanceled;
};

class ProbeDelegate final : public platform::ApplicationDelegate {
public:
    explicit ProbeDelegate(const Options& options) : m_options(options) {}

    bool ApplicationDidFinishLaunching() override
    {
        AppInitParams params;
        params.m_Scale = static_cast<float>(1.0 / m_options.scale);
        WindowDesc desc;
        desc.m_Width = static_cast<uint32_t>(std::lround(m_options.width * m_options.scale));
        desc.m_Height = static_cast<uint32_t>(std::lround(m_options.height * m_options.scale));
        m_hal.AddInputBase(m_input);
        m_printer = vmk::make_shared<EventPrinter>(m_input);
        m_input.SetTextListener(m_printer);
        m_window = vmk::make_unique<Window>(m_app, params, desc);
        m_view = vmk::make_shared<OpenGLView>(m_window.get(), &m_hal, 0.0f, 0.0f, m_window->GetWidth(),
                                              m_window->GetHeight());
        m_window->SetView(m_view);
        m_onQuit = [] {
            platform::Application::Shared().TerminateWithSuccess();
            return true;
        };
        m_window->quit.Subscribe(&m_onQuit);

        m_context = platform::GLContext::Create(platform::GLContext::Api::OPENGLES2);
        if (!m_context || !platform::GLContext::SetCurrent(m_context.get()) ||
            !m_context->RenderbufferStorageFromDrawable(m_view->GetLayer())) {
            fprintf(stderr, "input_probe: no GL context for the view\n");
            return false;
        }
        PrintHeader();
        platform::Keyboard::Shared().SetScreenKeyboardHeight(m_options.screenKeyboard);
        if (m_options.textInputType >= 0) {
            m_hal.StartTextInput(m_options.textInputType, "", 0, m_options.wholeText);
        }
        if (m_options.synthetic) {
            BuildScript();
        }
        m_link = std::make_unique<platform::DisplayLink>([this](platform::DisplayLink&) { Frame(); });
        m_link->AddToRunLoop();
        return true;
    }

    void ApplicationWillResignActive() override
    {
        printf("resign active\n");
        m_hal.ReleaseAll();
    }
    void ApplicationDidBecomeActive() override { printf("become active\n"); }

    void ApplicationWillTerminate() override
    {
        printf("done\n");
        m_link.reset();
        m_hal.StopTextInput();
        m_hal.ReleaseAll();
        platform::GLContext::SetCurrent(nullptr);
        m_context.reset();
        if (m_window) {
            m_window->quit.Unsubscribe(&m_onQuit);
        }
        m_window.reset();
        m_view.reset();
        SetWindow(nullptr);
        m_input.SetTextListener(vmk::weak_ptr<TextInputListener>());
        m_printer.reset();
    }

private:
    void PrintHeader()
    {
        float width = 0.0f;
        float height = 0.0f;
        m_view->GetSize(&width, &height);
        int32_t drawableWidth = 0;
        int32_t drawableHeight = 0;
        m_context->GetDrawableSize(drawableWidth, drawableHeight);
        int32_t left = 0;
        int32_t top = 0;
        int32_t right = 0;
        int32_t bottom = 0;
        m_window->GetSafeAreaInsets(left, top, right, bottom);
        printf("driver:    %s\n", platform::GetVideoDriverName());
        printf("gl:        %s\n", platform::GLContext::GetDriverDescription().c_str());
        printf("view:      %g x %g at scale %g, drawable %d x %d pixels\n", width, height,
               m_window->GetNativeWindow().GetContentScaleFactor(), drawableWidth, drawableHeight);
        printf("safe area: left %d top %d right %d bottom %d\n", left, top, right, bottom);
        fflush(stdout);
    }

    // Frame by frame: each step queues made-up events, which the next
    // turn delivers.
    void BuildScript()
    {
        namespace synthetic = platform::synthetic;
        platform::NativeWindow& native = m_window->GetNativeWindow();
        const double scale = m_options.scale;
        const auto step = [this](const char* title, std::function<void()> action) {
            m_script.push_back([title, action] {
                printf("-- %s\n", title);
                action();
            });
        };
        step("two fingers, the first lifted, a third down", [&native] {
            synthetic::FingerDown(native, 1, 10.5f / 256.0f, 20.25f / 128.0f);
            synthetic::FingerDown(native, 2, 0.5f, 0.5f);
            synthetic::FingerUp(native, 1, 0.25f, 0.25f);
            synthetic::FingerDown(native, 3, 0.75f, 0.75f);
            synthetic::FingerUp(native, 2, 0.5f, 0.5f);
            synthetic::FingerUp(native, 3, 0.75f, 0.75f);
        });
        step("the mouse as a touch", [&native, scale] {
            const auto px = [scale](double units) { return static_cast<int32_t>(units * scale); };
            synthetic::MouseButton(native, true, px(30), px(40));
            synthetic::MouseMove(native, px(35), px(45), true);
            synthetic::MouseButton(native, false, px(40), px(50));
        });
        step("keys a, A, Backspace, Delete, keypad Enter, e acute", [&native] {
            synthetic::TypeKey(native, 4, "a");
            synthetic::TypeKey(native, 4, "A");
            synthetic::TypeKey(native, 42, "");
            synthetic::TypeKey(native, 76, "");
            synthetic::TypeKey(native, 88, "");
            synthetic::TypeKey(native, 8, "\xC3\xA9");
        });
        step("whole-text entry on an on-screen keyboard", [this, &native] {
            platform::Keyboard::Shared().SetScreenKeyboardHeight(260.0);
            m_hal.StartTextInput(0, "abc", 0, true);
            synthetic::TypeKey(native, 7, "d");
        });
        step("key-mode entry: a letter and two Backspaces", [this, &native] {
            m_hal.StartTextInput(0, "", 0, false);
            synthetic::TypeKey(native, 4, "A");
            synthetic::TypeKey(native, 42, "");
            synthetic::TypeKey(native, 42, "");
            synthetic::TypeKey(native, 40, "");
        });
        step("end", [this] {
            m_hal.StopTextInput();
            platform::Keyboard::Shared().SetScreenKeyboardHeight(m_options.screenKeyboard);
        });
    }

    void Frame()
    {
        ++m_frameCount;
        // Something to see in a real window: the colour follows the frames.
        const float phase = static_cast<float>(m_frameCount % 120) / 120.0f;
        int32_t width = 0;
        int32_t height = 0;
        m_context->GetDrawableSize(width, height);
        platform::GLContext::ClearDrawable(width, height, 0.1f, 0.2f + 0.6f * phase, 0.4f, 1.0f);
        m_context->PresentRenderbuffer();

        if (m_options.synthetic) {
            if (m_nextStep < m_script.size()) {
                m_script[m_nextStep++]();
            } else {
                platform::Application::Shared().TerminateWithSuccess();
            }
        } else if (m_options.frames >= 0 && m_frameCount >= m_options.frames) {
            platform::Application::Shared().TerminateWithSuccess();
        }
    }

    Options m_options;
    ProbeApp m_app;
    InputHAL m_hal;
    InputBase m_input;
    vmk::shared_ptr<EventPrinter> m_printer;
    vmk::unique_ptr<Window> m_window;
    vmk::shared_ptr<OpenGLView> m_view;
    vmk::shared_ptr<platform::GLContext> m_context;
    std::unique_ptr<platform::DisplayLink> m_link;
    Window::QuitEvent::Callback m_onQuit;
    vmk::vector<std::function<void()>> m_script;
    size_t m_nextStep = 0;
    int64_t m_frameCount = 0;
};

bool ParseNumber(const char* text, double& value)
{
    char* pEnd = nullptr;
    value = strtod(text, &pEnd);
    return pEnd != text && *pEnd == '\0' && std::isfinite(value);
}

bool ParseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const bool hasValue = i + 1 < argc;
        double value = 0.0;
        if (strcmp(argument, "--synthetic") == 0) {
            options.synthetic = true;
        } else if (strcmp(argument, "--whole-text") == 0) {
            options.wholeText = true;
        } else if (strcmp(argument, "--frames") == 0 && hasValue && ParseNumber(argv[++i], value) && value >= 0) {
            options.frames = static_cast<int64_t>(value);
        } else if (strcmp(argument, "--scale") == 0 && hasValue && ParseNumber(argv[++i], value) && value >= 0.25 &&
                   value <= 8.0) {
            options.scale = value;
        } else if (strcmp(argument, "--text-input") == 0 && hasValue && ParseNumber(argv[++i], value) &&
                   value >= 0 && value <= 100) {
            options.textInputType = static_cast<int32_t>(value);
        } else if (strcmp(argument, "--screen-keyboard") == 0 && hasValue && ParseNumber(argv[++i], value) &&
                   value >= 0 && value <= 2000) {
            options.screenKeyboard = value;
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
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    this_thread::RegisterMainThread(false);
    Options options;
    if (!ParseArguments(argc, argv, options)) {
        fprintf(stderr,
                "usage: %s [--synthetic] [--frames N] [--size WxH] [--scale S] [--text-input TYPE] [--whole-text] "
                "[--screen-keyboard H]\n",
                argv[0]);
        return 2;
    }
    if (!options.synthetic && !platform::HasDesktop()) {
        printf("no desktop: playing the script of made-up events\n");
        options.synthetic = true;
    }
    platform::Screen::Main().Configure(options.width, options.height, options.scale);
    ProbeDelegate delegate(options);
    return platform::Application::Shared().Run(delegate);
}
