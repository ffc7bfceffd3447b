#pragma once
// An input handler that writes every call as a line ("KeyDown 5 @12") and
// answers with a chosen result.

#include "libs/tidemark/quorl3/client/input/InputHandler.h"

#include <mutex>
#include <string>
#include <vector>

namespace zun::testing_input {

class RecordingHandler : public tidemark::InputHandler {
public:
    explicit RecordingHandler(bool result = true) : m_result(result) {}

    bool KeyDown(int32_t key, int64_t t) override { return Add("KeyDown " + N(key), t); }
    bool KeyPressed(int32_t key, int64_t t) override { return Add("KeyPressed " + N(key), t); }
    bool KeyReleased(int32_t key, int64_t t) override { return Add("KeyReleased " + N(key), t); }
    bool KeyTyped(uint16_t c, int64_t t) override { return Add("KeyTyped " + N(c), t); }
    bool PointerPressed(int32_t id, int32_t buttons, int32_t x, int32_t y, int64_t t) override
    {
        return Add("PointerPressed " + N(id) + " " + N(buttons) + " " + N(x) + " " + N(y), t);
    }
    bool PointerReleased(int32_t id, int32_t buttons, int32_t x, int32_t y, int64_t t) override
    {
        return Add("PointerReleased " + N(id) + " " + N(buttons) + " " + N(x) + " " + N(y), t);
    }
    bool PointerDragged(int32_t id, int32_t x, int32_t y, int64_t t) override
    {
        return Add("PointerDragged " + N(id) + " " + N(x) + " " + N(y), t);
    }
    bool PointerMoved(int32_t x, int32_t y, int64_t t) override { return Add("PointerMoved " + N(x) + " " + N(y), t); }
    bool PositionEvent(int32_t x, int32_t y, int64_t t) override { return Add("PositionEvent " + N(x) + " " + N(y), t); }
    bool ValueEventA(int32_t v, int64_t t) override { return Add("ValueEventA " + N(v), t); }
    bool ValueEventB(int32_t v, int64_t t) override { return Add("ValueEventB " + N(v), t); }
    void Reset() override { Add("Reset", -1); }

    // Lines without their times.
    std::vector<std::string> Take()
    {
        std::lock_guard lock(m_mutex);
        std::vector<std::string> lines;
        lines.swap(m_lines);
        m_times.clear();
        return lines;
    }
    std::vector<int64_t> TakeTimes()
    {
        std::lock_guard lock(m_mutex);
        std::vector<int64_t> times;
        times.swap(m_times);
        m_lines.clear();
        return times;
    }
    void SetResult(bool result) { m_result = result; }

protected:
    static std::string N(int64_t value) { return std::to_string(value); }

    virtual bool Add(const std::string& line, int64_t time)
    {
        std::lock_guard lock(m_mutex);
        m_lines.push_back(line);
        m_times.push_back(time);
        return m_result;
    }

    std::mutex m_mutex;
    std::vector<std::string> m_lines;
    std::vector<int64_t> m_times;
    bool m_result;
};

} // namespace zun::testing_input
