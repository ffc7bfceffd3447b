#pragma once
// The platform input object: the view and the keyboard call it, and it
// forwards to the input hub registered with it (and, for keys, to named
// contexts first). Main thread only.

#include "libs/vmk/Containers.h"

#include <cstdint>

namespace zun {

class InputBase;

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

private:
    InputBase* m_pPrimary = nullptr;
    InputBase* m_pLatest = nullptr;
    vmk::map<vmk::string, InputBase*> m_namedContexts;
};

// True while the key is held (down seen by the primary, up not yet).
bool IsKeyDown(int32_t code);

} // namespace zun
