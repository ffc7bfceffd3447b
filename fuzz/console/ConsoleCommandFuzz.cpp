// Runs the input as a command file and as a history file through a console:
// the queue, pauses, includes (of the file itself), the parser with the
// game's delimiters, masking and the history. The console's own invariants
// are checked after every update, and every echoed login must be masked.

#include "fuzz/FuzzFolder.h"
#include "libs/console/Console.h"
#include "libs/framework/frametiming/FrameClock.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class FuzzConsole : public zun::Console {
public:
    FuzzConsole()
    {
        ClearCommands();
        RegisterCommand("say", [this](const vmk::vector<vmk::string>& arguments) {
            Print("%zu", arguments.size());
        }, -1);
        RegisterCommand("login", [](const vmk::vector<vmk::string>&) {}, -1);
        RegisterCommand("empty", nullptr, -1);
        GetSensitiveCommands().Add("login", 1);
    }
    int32_t GetOutputAreaTop() override { return 0; }
    int32_t GetRowHeight() override { return 10; }
    int32_t GetOutputAreaBottom() override { return 100; }
    int32_t GetHistorySaveCount() override { return 20; }
    const char* GetArgumentDelimiters() override { return " \t,"; }
    void BeginDraw() override {}
    void EndDraw() override {}
    void MeasureOutputLine(int32_t& height, int32_t& rows, const char* text) override
    {
        rows = 1 + static_cast<int32_t>(strlen(text) / 80);
        height = rows * 10;
    }
    zun::ConsoleEffectArea GetEffectArea() override { return {0, 0, 100, 100}; }
    void DrawEffectParticle(const zun::ConsoleParticle&, int32_t, int32_t) override {}
    void DrawEffectPile(int32_t, int32_t, int32_t) override {}
};

// A folder of its own for the run.
const std::string& Folder()
{
    static const zun::fuzz::RunFolder s_folder("console-fuzz");
    return s_folder.Path();
}

void WriteFile(const std::string& path, const uint8_t* pData, size_t size)
{
    FILE* pFile = fopen(path.c_str(), "wb");
    if (pFile == nullptr) {
        abort();
    }
    if (size > 0 && fwrite(pData, 1, size, pFile) != size) {
        abort();
    }
    fclose(pFile);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* pData, size_t size)
{
    WriteFile(Folder() + "/f.txt", pData, size);
    WriteFile(Folder() + "/h.txt", pData, size);
    int64_t nowMs = 1000000;
    zun::FrameClock::Get().TickAt(nowMs * 1000000);

    FuzzConsole console;
    console.m_fallbackHandler = [](const vmk::string&, bool, bool) {};
    console.m_commandFileRoot = zun::FilePath(Folder());
    console.m_historyDirectory = zun::FilePath(Folder());
    console.m_historyFileName = zun::FilePath("h.txt");
    console.LoadHistory();
    // Rewriting the file after every command would only slow the run down.
    console.m_historyDirectory.clear();
    console.QueueCommand("include f.txt", "", -1);
    for (int32_t update = 0; update < 256 && !console.GetCommandQueue().empty(); ++update) {
        // A minute per update: every pause is over by the next one.
        nowMs += 60000;
        zun::FrameClock::Get().TickAt(nowMs * 1000000);
        console.Update();
        if (console.GetTotalTextBytes() > zun::Console::MAX_OUTPUT_TEXT_BYTES ||
            console.GetCommandQueue().size() > 2 * size * zun::Console::MAX_INCLUDE_DEPTH + 2) {
            abort();
        }
        console.HistoryPrevious();
        console.ScrollPageUp();
    }
    // Every echo of a login shows its first argument and nothing after it.
    for (const zun::ConsoleOutputLine& line : console.GetOutputLines()) {
        vmk::string name;
        vmk::string argumentText;
        vmk::vector<vmk::string> arguments;
        if (line.m_kind != zun::Console::KIND_ECHO ||
            !console.ParseCommandLine(line.m_text, name, argumentText, arguments) || name != "login") {
            continue;
        }
        for (size_t i = 1; i < arguments.size(); ++i) {
            if (arguments[i].find_first_not_of('*') != vmk::string::npos) {
                abort();
            }
        }
    }
    return 0;
}
