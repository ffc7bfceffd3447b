#pragma once
// The platform view behind an OpenGLView: its layer is a GL layer (the
// drawable), and it turns the platform's touches and key presses into input
// calls. Touches get ids by the lowest free entry of a process-wide table,
// positions in drawable pixels; the table has at most one entry per touch
// record of the input hub, and a touch that finds no free entry is dropped
// (its moves and release with it). Main thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"
#include "platform/uikit/app/View.h"

#include <cstdint>
#include <string_view>

namespace zun {

namespace platform {
class GLLayer;
}

class OpenGLView;

class OpenGLViewBacking final : public platform::View {
public:
    // The most touches with ids at once; ids stay below it.
    static const uint32_t MAX_TOUCHES;

    // Makes the view for `pView` with its GL layer set up and multiple
    // touch enabled; when the OpenGLView has an input object, the view
    // becomes that object's parent view (the host of the keyboard's text
    // field).
    static vmk::shared_ptr<OpenGLViewBacking> Create(const platform::Rect& frame, OpenGLView* pView);

    OpenGLViewBacking(const platform::Rect& frame, OpenGLView* pView);

    // The layer keeps no backing between frames, is RGBA8 and opaque.
    void SetupLayer();
    platform::GLLayer& GetEaglLayer();
    // Points to drawable pixels.
    platform::Point GetTouchInBackingCoords(platform::Point point) const;
    OpenGLView* GetOpenGLView() const { return m_ZunOpenGLView; }
    void DetachOpenGLView() { m_ZunOpenGLView = nullptr; }

    void TouchesBegan(const platform::TouchSet& touches) override;
    void TouchesMoved(const platform::TouchSet& touches) override;
    void TouchesEnded(const platform::TouchSet& touches) override;
    void TouchesCancelled(const platform::TouchSet& touches) override;
    void PressesBegan(const platform::PressSet& presses) override;
    void PressesEnded(const platform::PressSet& presses) override;

    // The characters a key typed as key-char codes: UTF-8 sequences of one
    // to three bytes decoded one at a time, values from 1 to 59999 kept;
    // characters above U+FFFF (four-byte sequences) are dropped whole.
    static void KeyCharsOf(std::string_view characters, vmk::vector<int32_t>& codes);
    // Entries of the touch table, free ones included.
    static size_t GetTouchTableSize();

protected:
    vmk::unique_ptr<platform::Layer> CreateLayer() override;

private:
    // Frees the touches' entries and raises up (or cancel) for each.
    void ReleaseTouches(const platform::TouchSet& touches, bool cancelled);

    platform::GLLayer* m_pEaglLayer = nullptr;
    OpenGLView* m_ZunOpenGLView;
};

} // namespace zun
