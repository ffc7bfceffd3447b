#include "libs/hal/input/InputHAL.h"

#include "libs/hal/input/InputBase.h"
#include "libs/hal/input/InputDelegate.h"
#include "libs/vmk/SmallContainers.h"
#include "platform/uikit/app/View.h"

#include <boost/container/flat_map.hpp>

#include <utility>

namespace zun {

namespace {

constexpr size_t HELD_KEY_POOL = 512;

using HeldKeyStorage = vmk::small_vector<std::pair<int32_t, bool>, HELD_KEY_POOL>;
using HeldKeyTable = boost::container::flat_map<int32_t, bool, std::less<int32_t>, HeldKeyStorage>;

struct TouchSlot {
    bool m_down = false;
    float m_x = 0.0f;
    float m_y = 0.0f;
};

// Process-wide, as the platform has one keyboard and one screen: the held
// keys (entries inside the table up to HELD_KEY_POOL, then on the heap) and
// the last state of touches 0 to 9. Main thread only.
struct InputLayerState {
    HeldKeyTable m_heldKeys;
    TouchSlot m_touchSlots[InputHAL::NUM_TOUCH_SLOTS];
};

InputLayerState g_inputLayerState;

void SetHeld(int32_t code, bool held)
{
    g_inputLayerState.m_heldKeys[code] = held;
}

void RecordTouchSlot(uint64_t id, bool down, float x, float y)
{
    if (id < InputHAL::NUM_TOUCH_SLOTS) {
        g_inputLayerState.m_touchSlots[id] = TouchSlot{down, x, y};
    }
}

} // namespace

InputHAL::~InputHAL() = default;

bool InputHAL::Init()
{
    return true;
}

void InputHAL::AddInputBase(InputBase& input)
{
    input.SetOwner(this);
    m_pLatest = &input;
    if (m_pPrimary == nullptr) {
        m_pPrimary = &input;
    }
}

void InputHAL::AddNamedContext(const char* name, InputBase& input)
{
    m_namedContexts[vmk::string(name)] = &input;
}

void InputHAL::RemoveNamedContext(const char* name)
{
    m_namedContexts.erase(vmk::string(name));
}

void InputHAL::KeyDown(int32_t code)
{
    for (const auto& [name, pContext] : m_namedContexts) {
        if (pContext->keyDown.Raise(code)) {
            return;
        }
    }
    if (m_pPrimary != nullptr) {
        m_pPrimary->keyDown.Raise(code);
    }
    SetHeld(code, true);
}

void InputHAL::KeyUp(int32_t code)
{
    SetHeld(code, false);
    for (const auto& [name, pContext] : m_namedContexts) {
        if (pContext->keyUp.Raise(code)) {
            return;
        }
    }
    if (m_pPrimary != nullptr) {
        m_pPrimary->keyUp.Raise(code);
    }
}

void InputHAL::KeyChar(int32_t code)
{
    for (const auto& [name, pContext] : m_namedContexts) {
        if (pContext->keyChar.Raise(code)) {
            return;
        }
    }
    if (m_pPrimary != nullptr) {
        m_pPrimary->keyChar.Raise(code);
    }
}

void InputHAL::OnTouchDown(uint64_t id, float x, float y)
{
    RecordTouchSlot(id, true, x, y);
    if (m_pPrimary != nullptr) {
        m_pPrimary->OnTouchDown(id, x, y);
    }
}

void InputHAL::OnTouchMove(uint64_t id, float x, float y)
{
    RecordTouchSlot(id, true, x, y);
    if (m_pPrimary != nullptr) {
        m_pPrimary->OnTouchMove(id, x, y);
    }
}

void InputHAL::OnTouchUp(uint64_t id, float x, float y)
{
    RecordTouchSlot(id, false, x, y);
    if (m_pPrimary != nullptr) {
        m_pPrimary->OnTouchUp(id, x, y);
    }
}

void InputHAL::OnTouchCancel(uint64_t id, float x, float y)
{
    if (m_pPrimary != nullptr) {
        m_pPrimary->OnTouchCancel(id, x, y);
    }
}

void InputHAL::Update(float seconds)
{
    if (m_pPrimary == nullptr) {
        return;
    }
    for (TouchProcessor* pProcessor : m_pPrimary->GetTouchProcessors()) {
        pProcessor->Update(seconds);
    }
}

void InputHAL::ReleaseAll()
{
    // Collected first: a key-up subscriber may press keys of its own.
    vmk::small_vector<int32_t, 32> held;
    for (const auto& [code, isHeld] : g_inputLayerState.m_heldKeys) {
        if (isHeld) {
            held.push_back(code);
        }
    }
    for (const int32_t code : held) {
        KeyUp(code);
    }
    ClearHeldKeys();
    for (uint64_t id = 0; id < NUM_TOUCH_SLOTS; ++id) {
        TouchSlot& slot = g_inputLayerState.m_touchSlots[id];
        if (slot.m_down) {
            slot.m_down = false;
            if (m_pPrimary != nullptr) {
                m_pPrimary->OnTouchUp(id, slot.m_x, slot.m_y);
            }
        }
    }
    ClearHeldKeys();
}

void InputHAL::ClearHeldKeys()
{
    g_inputLayerState.m_heldKeys.clear();
}

bool IsKeyDown(int32_t code)
{
    const auto found = g_inputLayerState.m_heldKeys.find(code);
    return found != g_inputLayerState.m_heldKeys.end() && found->second;
}

} // namespace zun
