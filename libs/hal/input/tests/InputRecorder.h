#pragma once
// Subscribes to the key and touch events of an input hub and writes each
// raise as a line, e.g. "keyDown 4" or "touchUp 3 10 20".

#include "libs/hal/input/InputBase.h"

#include <cstdio>
#include <string>
#include <vector>

namespace zun::testing_input {

class InputRecorder {
public:
    // Key events answer `keyResult` (true: handled).
    explicit InputRecorder(InputBase& input, bool keyResult = false, const char* prefix = "")
        : m_input(input)
        , m_prefix(prefix)
        , m_keyResult(keyResult)
    {
        m_keyDown = [this](const int32_t& code) { return Key("keyDown", code); };
        m_keyUp = [this](const int32_t& code) { return Key("keyUp", code); };
        m_keyChar = [this](const int32_t& code) { return Key("keyChar", code); };
        m_touchDown = [this](const uint64_t& id, const float& x, const float& y) { return Touch("touchDown", id, x, y); };
        m_touchMove = [this](const uint64_t& id, const float& x, const float& y) { return Touch("touchMove", id, x, y); };
        m_touchUp = [this](const uint64_t& id, const float& x, const float& y) { return Touch("touchUp", id, x, y); };
        m_touchCanceled = [this](const uint64_t& id, const float& x, const float& y) {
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
    ~InputRecorder()
    {
        m_input.keyDown.Unsubscribe(&m_keyDown);
        m_input.keyUp.Unsubscribe(&m_keyUp);
        m_input.keyChar.Unsubscribe(&m_keyChar);
        m_input.touchDown.Unsubscribe(&m_touchDown);
        m_input.touchMove.Unsubscribe(&m_touchMove);
        m_input.touchUp.Unsubscribe(&m_touchUp);
        m_input.touchCanceled.Unsubscribe(&m_touchCanceled);
    }

    std::vector<std::string> Take()
    {
        std::vector<std::string> lines;
        lines.swap(m_lines);
        return lines;
    }

private:
    bool Key(const char* name, int32_t code)
    {
        m_lines.push_back(m_prefix + name + " " + std::to_string(code));
        return m_keyResult;
    }
    bool Touch(const char* name, uint64_t id, float x, float y)
    {
        char line[96];
        snprintf(line, sizeof(line), "%s %llu %g %g", name, static_cast<unsigned long long>(id), x, y);
        m_lines.push_back(m_prefix + line);
        return false;
    }

    InputBase& m_input;
    std::string m_prefix;
    bool m_keyResult;
    std::vector<std::string> m_lines;
    InputBase::KeyEvent::Callback m_keyDown;
    InputBase::KeyEvent::Callback m_keyUp;
    InputBase::KeyEvent::Callback m_keyChar;
    InputBase::TouchEvent::Callback m_touchDown;
    InputBase::TouchEvent::Callback m_touchMove;
    InputBase::TouchEvent::Callback m_touchUp;
    InputBase::TouchEvent::Callback m_touchCanceled;
};

} // namespace zun::testing_input
