#pragma once
// One hardware key press with its key: the key code is a USB HID keyboard
// usage, and the characters are the UTF-8 text the key typed (empty for keys
// that type nothing).

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun::platform {

class Press {
public:
    Press(int32_t keyCode, std::string_view characters) : m_keyCode(keyCode), m_characters(characters) {}

    int32_t GetKeyCode() const { return m_keyCode; }
    const vmk::string& GetCharacters() const { return m_characters; }

private:
    int32_t m_keyCode;
    vmk::string m_characters;
};

using PressSet = vmk::vector<Press>;

} // namespace zun::platform
