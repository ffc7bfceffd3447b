#pragma once
// The platform input object: the view and the keyboard call it, and it
// forwards to the input hub registered with it (and, for keys, to named
// contexts first). Main thread only.

#include "libs/vmk/Containers.h"
#include "libs/vmk/managed_ptr/shared_ptr.h"

#include <cstdint>
#include <string_view>

namespace zun {

namespace platform {
class View;
}

class InputBase;
class InputDelegate;

class InputHAL {
public:
    // Tracked touch ids for the release on resign.
    static constexpr uint64_t NUM_TOUCH_SLOTS = 10;

    InputHAL() = default;
    virtual ~InputHAL();

    InputHAL(const InputHAL&) = delete;
    InputHAL& operator=(const InputHAL&) = delete;

    // Nothing to set up on this platform.
    bool Init();
    // The first hub registered becomes the primary; every one becomes the
    // latest.
    void AddInputBase(InputBase& input);
    // Named contexts see key input before the primary, in name order.
    void AddNamedContext(const char* name, InputBase& input);
    void RemoveNamedContext(const char* name);

    // A key-down handled by a named context is not recorded as held.
    virtual void KeyDown(int32_t code);
    virtual void KeyUp(int32_t code);
    virtual void KeyChar(int32_t code);

    void OnTouchDown(uint64_t id, float x, float y);
    void OnTouchMove(uint64_t id, float x, float y);
    void OnTouchUp(uint64_t id, float x, float y);
    void OnTouchCancel(uint64_t id, float x, float y);

    // Runs the primary's touch processors' per-frame update.
    void Update(float seconds);
    // On resign: key-up for every held key in ascending order, then touch-up
    // for every tracked touch still down, leaving nothing held.
    void ReleaseAll();
    // What ReleaseAll leaves of the held keys, for an application without an
    // input object.
    static void ClearHeldKeys();

    InputBase* GetPrimary() const { return m_pPrimary; }
    InputBase* GetLatest() const { return m_pLatest; }

    // The view that hosts the keyboard's text field; the GL view's backing
    // view sets itself when it is made.
    void SetParentView(const vmk::shared_ptr<platform::View>& view) { m_parentView = view; }
    const vmk::shared_ptr<platform::View>& GetParentView() const { return m_parentView; }

    // Text entry, main thread only (other threads post it there). Starting
    // makes a new keyboard field with the settings of the input type (any
    // unknown type takes the default settings), replacing a field that is
    // up. In key mode every edit becomes key events and the field keeps the
    // sentinel text ". " ahead of what is typed; in whole-text mode every
    // edit delivers the whole text and the cursor to the primary hub. The
    // initial text is in the game's code page. The integer is not used on
    // this platform.
    void StartTextInput(int32_t inputType, std::string_view initialText, int32_t unused, bool wholeTextMode);
    void StopTextInput();
    // True from a start until a stop, even after the field gave up the
    // keyboard (a hardware keyboard types through the GL view).
    bool IsTextInputActive() const;
    // Replaces the field's text, without the sentinel; the integers are not
    // used on this platform.
    void SetTextInputText(std::string_view text, int32_t unused1, int32_t unused2);
    InputDelegate* GetInputDelegate() const { return m_inputDelegate.get(); }

private:
    InputBase* m_pPrimary = nullptr;
    InputBase* m_pLatest = nullptr;
    vmk::map<vmk::string, InputBase*> m_namedContexts;
    // Released in this order before the named contexts: the field's
    // delegate, then its host.
    vmk::shared_ptr<platform::View> m_parentView;
    vmk::shared_ptr<InputDelegate> m_inputDelegate;
};

// True while the key is held (down seen by the primary, up not yet).
bool IsKeyDown(int32_t code);

} // namespace zun
