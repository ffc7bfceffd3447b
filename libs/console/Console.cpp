#include "libs/console/Console.h"

#include "libs/console/ConsoleParticleEffect.h"
#include "libs/hal/system/Clipboard.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/SmallString.h"
#include "libs/vmk/StringRoutines.h"

#include <algorithm>

namespace zun {

Console::Console() = default;

// Members go in reverse order: the effect first, the commands last.
Console::~Console() = default;

void Console::Update()
{
    RunCommandQueue();
}

void Console::ClearCommands()
{
    m_commands.clear();
    m_fallbackHandler = nullptr;
}

void Console::ToggleOpen()
{
    const bool wasOpen = m_isOpen;
    m_isOpen = !m_isOpen;
    if (wasOpen) {
        OnClose();
    } else {
        OnOpen();
    }
}

int32_t Console::GetHistorySaveCount()
{
    return 0;
}

const char* Console::GetArgumentDelimiters()
{
    return " \t";
}

// Console texts are UTF-8, like the clipboard and the keyboard's text.
const char* Console::GetOutputString(int32_t id)
{
    switch (id) {
    case 0:
        return "This is the developer console. To close, press the ALT-`, ALT-\xC2\xB2 or ALT-\xC2\xA7 keys on "
               "your keyboard.";
    case 1:
        return "The developer console can be accessed with ALT-`, ALT-\xC2\xB2 or ALT-\xC2\xA7.";
    case 2:
        return "There was an error executing the command.";
    case 3:
        return "Unknown developer command : ";
    default:
        ZUN_FAIL("Unimplemented OutputString ID %d", id);
    }
}

void Console::OnOpen()
{
}

void Console::OnClose()
{
    m_effect.reset();
}

void Console::OnScrollChanged()
{
}

void Console::Draw()
{
    if (!m_isOpen) {
        return;
    }
    BeginDraw();
    if (!m_effect) {
        m_effect = std::make_unique<ConsoleParticleEffect>();
    }
    const ConsoleEffectArea area = GetEffectArea();
    m_effect->Step(area);
    for (int32_t i = 0; i < m_effect->GetParticleCount(); ++i) {
        DrawEffectParticle(m_effect->GetParticle(i), area.x, area.y);
    }
    const vmk::vector<uint16_t>& piles = m_effect->GetPileHeights();
    for (size_t i = 0; i < piles.size(); ++i) {
        const int32_t height = piles[i];
        if (height != 0) {
            DrawEffectPile(area.x + static_cast<int32_t>(i), area.y + area.height - height, height);
        }
    }
    EndDraw();
}

void Console::Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintV(KIND_PLAIN, format, args);
    va_end(args);
}

void Console::PrintInfo(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintV(KIND_INFO, format, args);
    va_end(args);
}

void Console::PrintError(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintV(KIND_ERROR, format, args);
    va_end(args);
}

void Console::PrintType(int32_t kind, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintV(kind, format, args);
    va_end(args);
}

void Console::PrintV(int32_t kind, const char* format, va_list args)
{
    vmk::SmallString<1024> text;
    text.AppendFormatV(format, args);
    AddOutputLine(text.view(), kind);
}

void Console::AddOutputLine(std::string_view text, int32_t kind)
{
    ConsoleOutputLine line;
    line.m_text.assign(text);
    line.m_kind = kind;
    MeasureOutputLine(line.m_height, line.m_rows, line.m_text.c_str());
    const int32_t rows = line.m_rows;
    m_totalRows += rows;
    m_totalHeight += line.m_height;
    m_outputLines.push_front(std::move(line));
    if (m_scrollPosition > 0) {
        // Keep the lines the reader scrolled back to in view.
        ScrollBy(rows);
    }
    // A text over the cap is dropped below anyway; counting it as cap + 1
    // keeps the 32-bit total from overflowing.
    const auto bytes = static_cast<int32_t>(std::min<size_t>(text.size(), MAX_OUTPUT_TEXT_BYTES + 1));
    m_totalTextBytes += bytes;
    while (m_totalTextBytes > MAX_OUTPUT_TEXT_BYTES && !m_outputLines.empty()) {
        const ConsoleOutputLine& oldest = m_outputLines.back();
        m_totalTextBytes -= static_cast<int32_t>(std::min<size_t>(oldest.m_text.size(), MAX_OUTPUT_TEXT_BYTES + 1));
        m_totalRows -= oldest.m_rows;
        m_totalHeight -= oldest.m_height;
        m_outputLines.pop_back();
    }
}

void Console::ClearOutput()
{
    m_outputLines.clear();
    m_totalRows = 0;
    m_totalHeight = 0;
    m_totalTextBytes = 0;
}

void Console::RemeasureOutput()
{
    int32_t rows = 0;
    int32_t height = 0;
    for (ConsoleOutputLine& line : m_outputLines) {
        MeasureOutputLine(line.m_height, line.m_rows, line.m_text.c_str());
        rows += line.m_rows;
        height += line.m_height;
    }
    m_totalRows = rows;
    m_totalHeight = height;
}

int32_t Console::GetVisibleRows()
{
    const int32_t rowHeight = GetRowHeight();
    if (rowHeight == 0) {
        return 0;
    }
    return (GetOutputAreaBottom() - GetOutputAreaTop()) / rowHeight;
}

void Console::SetScrollPosition(int32_t candidate)
{
    const int32_t maximum = m_totalRows - GetVisibleRows();
    // With every row in view the maximum is negative, and so is the result.
    const int32_t position = std::min(std::max(candidate, 0), maximum);
    if (position != m_scrollPosition) {
        m_scrollPosition = position;
        OnScrollChanged();
    }
}

void Console::ScrollPageUp()
{
    SetScrollPosition(m_scrollPosition + GetVisibleRows());
}

void Console::ScrollPageDown()
{
    SetScrollPosition(m_scrollPosition - GetVisibleRows());
}

void Console::ScrollToOldest()
{
    SetScrollPosition(m_totalRows);
}

void Console::ScrollToNewest()
{
    SetScrollPosition(0);
}

void Console::ScrollBy(int32_t rows)
{
    SetScrollPosition(m_scrollPosition + rows);
}

void Console::CopyOutputToClipboard()
{
    vmk::string text;
    text.reserve(1024);
    for (auto it = m_outputLines.rbegin(); it != m_outputLines.rend(); ++it) {
        const vmk::string& line = it->m_text;
        for (size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            if (c == 8) {
                text.push_back('\n');
            } else if (c == '<') {
                // Markup runs to the next '>'; without one, to the end.
                const size_t close = line.find('>', i + 1);
                if (close == vmk::string::npos) {
                    break;
                }
                i = close;
            } else {
                text.push_back(c);
            }
        }
        text.push_back('\n');
    }
    if (!text.empty()) {
        Clipboard().SetText(text.c_str());
    }
}

void Console::HistoryPrevious()
{
    m_history.Previous(m_inputLine);
}

void Console::HistoryNext()
{
    m_history.Next(m_inputLine);
}

void Console::LoadHistory()
{
    m_history.Load(m_historyDirectory, m_historyFileName);
}

void Console::PasteFromClipboard()
{
    vmk::string text;
    if (!Clipboard().GetText(text)) {
        return;
    }
    if (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    if (!text.empty() && text.back() == '\r') {
        text.pop_back();
    }
    if (text.find_first_of("\r\n") != vmk::string::npos) {
        vmk::vector<vmk::string> lines;
        Tokenize(lines, text, "\r\n");
        for (size_t i = 0; i < lines.size(); ++i) {
            QueueCommand(lines[i], "Clipboard", static_cast<int32_t>(i + 1));
        }
        return;
    }
    m_inputLine.InsertText(text);
}

} // namespace zun
