#include "libs/hal/windowing/ios/OpenGLViewBacking.h"

#include "libs/hal/input/InputHAL.h"
#include "libs/hal/input/TouchState.h"
#include "libs/hal/windowing/ios/OpenGLView.h"
#include "libs/vmk/StringRoutines.h"
#include "platform/opengles/eagl/GLLayer.h"

#include <algorithm>

namespace zun {

const uint32_t OpenGLViewBacking::MAX_TOUCHES = TouchState::NUM_TOUCH_RECORDS;

namespace {

// HID usages with a fixed key-char.
constexpr int32_t KEY_BACKSPACE = 42;
constexpr int32_t KEY_DELETE_FORWARD = 76;
constexpr int32_t KEY_KEYPAD_ENTER = 88;

constexpr uint32_t MAX_KEY_CHAR = 59999;

// The index of a touch is its id while it lasts; a null entry is free.
vmk::vector<vmk::shared_ptr<platform::Touch>> g_touchTable;

int64_t FindTouch(const platform::Touch* pTouch)
{
    for (size_t i = 0; i < g_touchTable.size(); ++i) {
        if (g_touchTable[i].get() == pTouch) {
            return static_cast<int64_t>(i);
        }
    }
    return -1;
}

} // namespace

vmk::shared_ptr<OpenGLViewBacking> OpenGLViewBacking::Create(const platform::Rect& frame, OpenGLView* pView)
{
    auto backing = vmk::make_shared<OpenGLViewBacking>(frame, pView);
    backing->SetupLayer();
    backing->SetMultipleTouchEnabled(true);
    if (pView != nullptr && pView->GetInput() != nullptr) {
        pView->GetInput()->SetParentView(backing);
    }
    return backing;
}

OpenGLViewBacking::OpenGLViewBacking(const platform::Rect& frame, OpenGLView* pView)
    : platform::View(frame)
    , m_ZunOpenGLView(pView)
{
}

vmk::unique_ptr<platform::Layer> OpenGLViewBacking::CreateLayer()
{
    return vmk::make_unique<platform::GLLayer>(*this);
}

void OpenGLViewBacking::SetupLayer()
{
    m_pEaglLayer = &static_cast<platform::GLLayer&>(GetLayer());
    m_pEaglLayer->SetDrawableProperties(false, platform::DrawableColorFormat::RGBA8);
    m_pEaglLayer->SetOpaque(true);
}

platform::GLLayer& OpenGLViewBacking::GetEaglLayer()
{
    if (m_pEaglLayer == nullptr) {
        SetupLayer();
    }
    return *m_pEaglLayer;
}

platform::Point OpenGLViewBacking::GetTouchInBackingCoords(platform::Point point) const
{
    const double scale = GetContentScaleFactor();
    return platform::Point{point.x * scale, point.y * scale};
}

void OpenGLViewBacking::TouchesBegan(const platform::TouchSet& touches)
{
    InputHAL* pInput = m_ZunOpenGLView != nullptr ? m_ZunOpenGLView->GetInput() : nullptr;
    if (pInput == nullptr) {
        return;
    }
    for (const vmk::shared_ptr<platform::Touch>& touch : touches) {
        const auto freeEntry = std::find_if(g_touchTable.begin(), g_touchTable.end(),
                                             [](const vmk::shared_ptr<platform::Touch>& entry) { return !entry; });
        size_t id = static_cast<size_t>(freeEntry - g_touchTable.begin());
        if (freeEntry != g_touchTable.end()) {
            *freeEntry = touch;
        } else if (g_touchTable.size() < MAX_TOUCHES) {
            g_touchTable.push_back(touch);
        } else {
            // Every id is taken: the touch is dropped, and so are its moves
            // and its release, which find no entry.
            continue;
        }
        const platform::Point position = GetTouchInBackingCoords(touch->LocationInView(*this));
        pInput->OnTouchDown(id, static_cast<float>(position.x), static_cast<float>(position.y));
    }
}

void OpenGLViewBacking::TouchesMoved(const platform::TouchSet& touches)
{
    InputHAL* pInput = m_ZunOpenGLView != nullptr ? m_ZunOpenGLView->GetInput() : nullptr;
    if (pInput == nullptr) {
        return;
    }
    for (const vmk::shared_ptr<platform::Touch>& touch : touches) {
        const int64_t id = FindTouch(touch.get());
        if (id < 0) {
            continue;
        }
        const platform::Point position = GetTouchInBackingCoords(touch->LocationInView(*this));
        pInput->OnTouchMove(static_cast<uint64_t>(id), static_cast<float>(position.x), static_cast<float>(position.y));
    }
}

void OpenGLViewBacking::TouchesEnded(const platform::TouchSet& touches)
{
    ReleaseTouches(touches, false);
}

void OpenGLViewBacking::TouchesCancelled(const platform::TouchSet& touches)
{
    ReleaseTouches(touches, true);
}

void OpenGLViewBacking::ReleaseTouches(const platform::TouchSet& touches, bool cancelled)
{
    InputHAL* pInput = m_ZunOpenGLView != nullptr ? m_ZunOpenGLView->GetInput() : nullptr;
    if (pInput == nullptr) {
        return;
    }
    for (const vmk::shared_ptr<platform::Touch>& touch : touches) {
        const int64_t id = FindTouch(touch.get());
        if (id < 0) {
            continue;
        }
        g_touchTable[static_cast<size_t>(id)].reset();
        const platform::Point position = GetTouchInBackingCoords(touch->LocationInView(*this));
        const auto x = static_cast<float>(position.x);
        const auto y = static_cast<float>(position.y);
        if (cancelled) {
            pInput->OnTouchCancel(static_cast<uint64_t>(id), x, y);
        } else {
            pInput->OnTouchUp(static_cast<uint64_t>(id), x, y);
        }
    }
}

void OpenGLViewBacking::PressesBegan(const platform::PressSet& presses)
{
    InputHAL* pInput = m_ZunOpenGLView != nullptr ? m_ZunOpenGLView->GetInput() : nullptr;
    if (pInput == nullptr) {
        return;
    }
    vmk::vector<int32_t> codes;
    for (const platform::Press& press : presses) {
        const int32_t code = press.GetKeyCode();
        pInput->KeyDown(code);
        switch (code) {
        case KEY_BACKSPACE:
            pInput->KeyChar(8);
            break;
        case KEY_DELETE_FORWARD:
            pInput->KeyChar(127);
            break;
        case KEY_KEYPAD_ENTER:
            pInput->KeyChar(13);
            break;
        default:
            codes.clear();
            KeyCharsOf(press.GetCharacters(), codes);
            for (const int32_t character : codes) {
                pInput->KeyChar(character);
            }
            break;
        }
    }
}

void OpenGLViewBacking::PressesEnded(const platform::PressSet& presses)
{
    InputHAL* pInput = m_ZunOpenGLView != nullptr ? m_ZunOpenGLView->GetInput() : nullptr;
    if (pInput == nullptr) {
        return;
    }
    for (const platform::Press& press : presses) {
        pInput->KeyUp(press.GetKeyCode());
    }
}

void OpenGLViewBacking::KeyCharsOf(std::string_view characters, vmk::vector<int32_t>& codes)
{
    const char* text = characters.data();
    const auto* bytes = reinterpret_cast<const uint8_t*>(text);
    const uint32_t length = static_cast<uint32_t>(characters.size());
    uint32_t position = 0;
    while (position < length) {
        if (bytes[position] >= 0xF0) {
            // Its value is above U+FFFF, beyond what a key-char carries.
            ++position;
            while (position < length && (bytes[position] & 0xC0) == 0x80) {
                ++position;
            }
            continue;
        }
        const uint32_t value = std::min<uint32_t>(Utf8DecodeNextBounded(text, position, length), 65535);
        if (value >= 1 && value <= MAX_KEY_CHAR) {
            codes.push_back(static_cast<int32_t>(value));
        }
    }
}

size_t OpenGLViewBacking::GetTouchTableSize()
{
    return g_touchTable.size();
}

} // namespace zun
