#include "libs/tidemark/quorl3/client/input/KeyboardInputAdapter.h"

#include "libs/hal/input/InputTime.h"
#include "libs/tidemark/quorl3/client/input/InputListener.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/StringRoutines.h"

namespace zun::tidemark {

namespace {

struct KeyMapping {
    int32_t m_platformCode; // -1: the client key has no platform key
    int32_t m_clientCode;
};

// Platform codes are USB HID keyboard usages.
constexpr KeyMapping KEY_MAPPINGS[] = {
    // F1 to F12
    {58, 1}, {59, 2}, {60, 3}, {61, 4}, {62, 5}, {63, 6}, {64, 7}, {65, 8}, {66, 9}, {67, 10}, {68, 11}, {69, 12},
    {41, 13}, // Escape
    // 1 to 9, 0
    {30, 16}, {31, 17}, {32, 18}, {33, 19}, {34, 20}, {35, 21}, {36, 22}, {37, 23}, {38, 24}, {39, 25},
    {45, 26}, // minus
    {-1, 27},
    // Q W E R T Y U I O P [ ]
    {20, 32}, {26, 33}, {8, 34}, {21, 35}, {23, 36}, {28, 37}, {24, 38}, {12, 39}, {18, 40}, {19, 41}, {47, 42},
    {48, 43},
    // A S D F G H J K L ; '
    {4, 48}, {22, 49}, {7, 50}, {9, 51}, {10, 52}, {11, 53}, {13, 54}, {14, 55}, {15, 56}, {51, 57}, {52, 58},
    {-1, 59},
    // Z X C V B N M , . /
    {29, 64}, {27, 65}, {6, 66}, {25, 67}, {5, 68}, {17, 69}, {16, 70}, {54, 71}, {55, 72}, {56, 73},
    {49, 74},              // backslash
    {43, 80},              // Tab
    {225, 81}, {229, 81},  // Shift
    {224, 82}, {228, 82},  // Control
    {44, 83},              // space
    {40, 84},              // Return
    {42, 85},              // Backspace
    {227, 86}, {231, 86},  // Command
    // keypad + - * / 5
    {87, 87}, {86, 88}, {85, 89}, {84, 90}, {93, 91},
    // arrows left, right, up, down
    {80, 96}, {79, 97}, {82, 98}, {81, 99},
    {-1, 100},
    {76, 101},  // forward delete
    {74, 102},  // Home
    {77, 103},  // End
    {75, 104},  // Page Up
    {78, 105},  // Page Down
    {7331, 106}, // no key of the usage tables
    {226, 107}, {230, 107}, // Alt
};
static_assert(sizeof(KEY_MAPPINGS) / sizeof(KEY_MAPPINGS[0]) == 88);

const vmk::unordered_map<int32_t, int32_t>& KeyMap()
{
    static const vmk::unordered_map<int32_t, int32_t> s_map = [] {
        vmk::unordered_map<int32_t, int32_t> map;
        for (const KeyMapping& mapping : KEY_MAPPINGS) {
            if (mapping.m_platformCode != -1) {
                map.emplace(mapping.m_platformCode, mapping.m_clientCode); // the first entry of a code stays
            }
        }
        return map;
    }();
    return s_map;
}

} // namespace

KeyboardInputAdapter::KeyboardInputAdapter(InputBase& input) : m_input(input)
{
    KeyMap();
    m_onKeyDown = [this](const int32_t& code) { return OnKeyDown(code); };
    m_onKeyUp = [this](const int32_t& code) { return OnKeyUp(code); };
    m_onKeyChar = [this](const int32_t& code) { return OnKeyChar(code); };
    m_input.keyDown.Subscribe(&m_onKeyDown);
    m_input.keyUp.Subscribe(&m_onKeyUp);
    m_input.keyChar.Subscribe(&m_onKeyChar);
}

KeyboardInputAdapter::~KeyboardInputAdapter()
{
    m_input.keyDown.Unsubscribe(&m_onKeyDown);
    m_input.keyUp.Unsubscribe(&m_onKeyUp);
    m_input.keyChar.Unsubscribe(&m_onKeyChar);
}

void KeyboardInputAdapter::SetListener(InputHandler* handler)
{
    m_pListener.store(RequireHandler(handler), std::memory_order_release);
}

int32_t KeyboardInputAdapter::MapKeyCode(int32_t platformCode)
{
    const auto& map = KeyMap();
    const auto found = map.find(platformCode);
    return found != map.end() ? found->second : 0;
}

bool KeyboardInputAdapter::IsPressed(int32_t clientCode) const
{
    return clientCode > 0 && clientCode < NUM_CLIENT_KEYS && m_pressed[clientCode] != 0;
}

bool KeyboardInputAdapter::OnKeyDown(int32_t platformCode)
{
    const int32_t key = MapKeyCode(platformCode);
    InputHandler* pListener = m_pListener.load(std::memory_order_acquire);
    if (key <= 0 || pListener == nullptr) {
        return true;
    }
    const int64_t timeMs = SteadyClockMs();
    if (m_pressed[key] != 0) {
        pListener->KeyPressed(key, timeMs);
    } else {
        m_pressed[key] = 1;
        pListener->KeyDown(key, timeMs);
    }
    return true;
}

bool KeyboardInputAdapter::OnKeyUp(int32_t platformCode)
{
    const int32_t key = MapKeyCode(platformCode);
    InputHandler* pListener = m_pListener.load(std::memory_order_acquire);
    if (key > 0 && m_pressed[key] != 0 && pListener != nullptr) {
        m_pressed[key] = 0;
        pListener->KeyReleased(key, SteadyClockMs());
    }
    return true;
}

bool KeyboardInputAdapter::OnKeyChar(int32_t codePoint)
{
    const bool accepted = (codePoint >= 1 && codePoint <= 127) || (codePoint >= 160 && codePoint <= 255) ||
                          (codePoint > 0 && codePoint < 65536 &&
                           UnicodeToCp1252(static_cast<uint32_t>(codePoint)) != '?');
    if (!accepted) {
        return false;
    }
    InputHandler* pListener = m_pListener.load(std::memory_order_acquire);
    if (pListener != nullptr) {
        pListener->KeyTyped(static_cast<uint16_t>(codePoint), SteadyClockMs());
    }
    return true;
}

} // namespace zun::tidemark
