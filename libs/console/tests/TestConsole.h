#pragma once
// A console for the tests: a fixed output area, a measuring rule of
// CHARACTERS_PER_ROW characters per row (at least one row), and every hook
// call recorded.

#include "libs/console/Console.h"
#include "libs/framework/frametiming/FrameClock.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zun::console_test {

// Sets the frame clock to a time in milliseconds.
inline void SetFrameTimeMs(int64_t ms)
{
    FrameClock::Get().TickAt(ms * 1000000);
}

inline std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A text that the test console measures as `rows` rows.
inline std::string TextOfRows(int32_t rows, char fill = 'x');

class TestConsole : public Console {
public:
    static constexpr int32_t CHARACTERS_PER_ROW = 10;

    struct PileCall {
        int32_t x;
        int32_t y;
        int32_t height;
        bool operator==(const PileCall&) const = default;
    };

    int32_t GetOutputAreaTop() override { return m_areaTop; }
    int32_t GetRowHeight() override { return m_rowHeight; }
    int32_t GetOutputAreaBottom() override { return m_areaBottom; }
    int32_t GetHistorySaveCount() override { return m_historySaveCount; }
    const char* GetArgumentDelimiters() override { return m_delimiters.c_str(); }
    void OnOpen() override
    {
        m_calls.push_back("open");
        Console::OnOpen();
    }
    void OnClose() override
    {
        m_calls.push_back("close");
        Console::OnClose();
    }
    void BeginDraw() override { m_calls.push_back("begin"); }
    void EndDraw() override { m_calls.push_back("end"); }
    void MeasureOutputLine(int32_t& height, int32_t& rows, const char* text) override
    {
        const auto length = static_cast<int32_t>(std::char_traits<char>::length(text));
        rows = std::max(1, (length + m_charactersPerRow - 1) / m_charactersPerRow);
        height = rows * 8;
    }
    void OnScrollChanged() override { ++m_scrollChanges; }
    ConsoleEffectArea GetEffectArea() override { return m_area; }
    void DrawEffectParticle(const ConsoleParticle& particle, int32_t areaX, int32_t areaY) override
    {
        m_particleCalls.push_back({particle.m_x, areaX, areaY});
    }
    void DrawEffectPile(int32_t x, int32_t y, int32_t height) override { m_pileCalls.push_back({x, y, height}); }

    // The output as (kind, text), newest first.
    std::vector<std::pair<int32_t, std::string>> Output() const
    {
        std::vector<std::pair<int32_t, std::string>> lines;
        for (const ConsoleOutputLine& line : GetOutputLines()) {
            lines.emplace_back(line.m_kind, std::string(line.m_text));
        }
        return lines;
    }
    std::string NewestText() const { return GetOutputLines().empty() ? "" : std::string(GetOutputLines().front().m_text); }

    struct ParticleCall {
        float x;
        int32_t areaX;
        int32_t areaY;
    };

    int32_t m_areaTop = 0;
    int32_t m_areaBottom = 80;
    int32_t m_rowHeight = 8;
    int32_t m_charactersPerRow = CHARACTERS_PER_ROW;
    int32_t m_historySaveCount = 20;
    std::string m_delimiters = " \t";
    ConsoleEffectArea m_area{10, 20, 200, 100};
    std::vector<std::string> m_calls;
    int32_t m_scrollChanges = 0;
    std::vector<ParticleCall> m_particleCalls;
    std::vector<PileCall> m_pileCalls;
};

inline std::string TextOfRows(int32_t rows, char fill)
{
    return std::string(static_cast<size_t>(rows * TestConsole::CHARACTERS_PER_ROW), fill);
}

} // namespace zun::console_test
