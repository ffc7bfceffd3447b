#pragma once
// The engine's text console model: output lines with their kinds and a
// scroll position, the editable input line and the command history, a table
// of named commands with a fallback for unknown names, a queue of commands
// that run one per update (with "pause" and "include" for command files),
// and a falling particle effect drawn while the console is open.
//
// It draws nothing and knows no font: a deriving class supplies the layout,
// the measuring of text and all drawing through the pure hooks below, and
// decides how each output kind looks. The game client's developer console
// derives from it, registers its commands, binds keys to the editing,
// history and scrolling operations, sets the history file and command
// folders, and calls Update once per logic tick and Draw once per drawn
// frame. Everything runs on the thread that owns the console (the logic
// thread), hooks included.
//
// Typed lines may carry a secret (a login command with its password): the
// owner lists such commands in GetSensitiveCommands(), and only the masked
// form of a line is echoed, kept in the history and written to its file.

#include "libs/console/ConsoleEffectArea.h"
#include "libs/console/ConsoleHistory.h"
#include "libs/console/ConsoleInputLine.h"
#include "libs/console/ConsoleOutputLine.h"
#include "libs/console/ConsoleParticle.h"
#include "libs/console/QueuedCommand.h"
#include "libs/console/SensitiveCommandTable.h"
#include "libs/hal/file/FilePath.h"
#include "libs/vmk/Containers.h"

#include <cstdarg>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace zun {

class ConsoleParticleEffect;

// A registered command: receives the line's arguments.
using ConsoleCommandHandler = std::function<void(const vmk::vector<vmk::string>& arguments)>;
// Receives a line whose command name is not registered, whole and as given.
// The console passes false for both flags.
using ConsoleFallbackHandler = std::function<void(const vmk::string& line, bool, bool)>;

class Console {
public:
    // Output kinds.
    static constexpr int32_t KIND_PLAIN = 1;
    static constexpr int32_t KIND_INFO = 2;
    static constexpr int32_t KIND_FILE_ERROR = 3;
    static constexpr int32_t KIND_ERROR = 4;
    static constexpr int32_t KIND_ECHO = 5;

    // The stored output text is kept at or below this; the oldest lines go.
    static constexpr int32_t MAX_OUTPUT_TEXT_BYTES = 1048576;
    // A command line is cut to this before parsing; a longer name fails.
    static constexpr size_t MAX_COMMAND_LINE = 256;
    static constexpr size_t MAX_COMMAND_NAME = 127;
    static constexpr int64_t MAX_COMMAND_FILE_BYTES = 1048576;
    // Command files may include command files this deep; an include below
    // that is refused (a file that includes itself would grow the queue for
    // ever).
    static constexpr int32_t MAX_INCLUDE_DEPTH = 8;

    Console();
    virtual ~Console();
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // One step of the command queue.
    virtual void Update();
    virtual int32_t GetOutputAreaTop() = 0;
    virtual int32_t GetRowHeight() = 0;
    virtual int32_t GetOutputAreaBottom() = 0;
    // Removes every command and the fallback. A deriving console overrides
    // it to call this and register its own set, and calls it once from its
    // constructor.
    virtual void ClearCommands();
    virtual void ToggleOpen();
    // How many of the newest history lines the history file keeps; 0 here,
    // so the base writes none.
    virtual int32_t GetHistorySaveCount();
    // Runs one command line; `source` (may be null) and `line` name where it
    // came from in error messages.
    virtual void ExecuteCommandLine(std::string_view text, const char* source, int32_t line);
    // Adds the input line to the history (and its file), echoes it, runs it,
    // and optionally clears it.
    virtual void SubmitInputLine(bool addToHistory, bool clearLine, const char* source, int32_t line);
    // The characters that separate arguments; never empty.
    virtual const char* GetArgumentDelimiters();
    // The console's fixed texts 0 to 3; any other id is a broken invariant.
    virtual const char* GetOutputString(int32_t id);
    virtual void OnOpen();
    // Discards the particle effect; an override calls this.
    virtual void OnClose();
    virtual void BeginDraw() = 0;
    virtual void EndDraw() = 0;
    // The pixel height and the rows (after wrapping) that `text` takes.
    virtual void MeasureOutputLine(int32_t& height, int32_t& rows, const char* text) = 0;
    virtual void OnScrollChanged();
    virtual ConsoleEffectArea GetEffectArea() = 0;
    // Draws one particle, positioned relative to the area's corner.
    virtual void DrawEffectParticle(const ConsoleParticle& particle, int32_t areaX, int32_t areaY) = 0;
    // Draws one pile column as a vertical stroke from (x, y) down `height`
    // pixels.
    virtual void DrawEffectPile(int32_t x, int32_t y, int32_t height) = 0;

    // Nothing while closed; else BeginDraw, the particle effect, EndDraw.
    void Draw();

    void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintInfo(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintError(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void PrintType(int32_t kind, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void PrintV(int32_t kind, const char* format, va_list args);
    void AddOutputLine(std::string_view text, int32_t kind);
    void ClearOutput();
    // Measures every line again (after a layout or font change).
    void RemeasureOutput();

    void ScrollPageUp();
    void ScrollPageDown();
    void ScrollToOldest();
    void ScrollToNewest();
    void ScrollBy(int32_t rows);

    // The output, oldest first, without markup, one line per output line.
    void CopyOutputToClipboard();

    void HistoryPrevious();
    void HistoryNext();
    // Reads m_historyFileName in m_historyDirectory; the owner calls it once
    // after setting both.
    void LoadHistory();
    // A clipboard text of several lines is queued as commands; one line is
    // inserted at the cursor.
    void PasteFromClipboard();

    // `visibleArguments` is not used (every caller passes -1).
    void RegisterCommand(std::string_view name, ConsoleCommandHandler handler, int32_t visibleArguments);
    // Splits a line into its command name, the text after the name and the
    // arguments; false when the name is too long.
    bool ParseCommandLine(std::string_view text, vmk::string& name, vmk::string& argumentText,
                          vmk::vector<vmk::string>& arguments);
    // Appends the arguments of `text`: blanks are skipped before each one, a
    // quoted part (' or ") is one argument without its quotes, otherwise an
    // argument runs to the next delimiter.
    static void TokeniseArguments(std::string_view text, const char* delimiters, vmk::vector<vmk::string>& arguments);
    // Queues a line at the back, trimmed of spaces and tabs. The queue runs
    // one line an update, so it holds at most MAX_QUEUED_COMMANDS lines
    // (docs/console.md): a line beyond that is dropped and
    // false returned.
    static constexpr size_t MAX_QUEUED_COMMANDS = 256;
    bool QueueCommand(std::string_view text, std::string_view source, int32_t line);
    // The Enter key: queues the typed line and clears it.
    void QueueInputLine();
    // Runs the front of the queue (one command), unless a pause holds it.
    void RunCommandQueue();
    // Puts the lines of a command file at the front of the queue, so that
    // they run next. `path` is relative to m_commandFileRoot (or to the
    // folder of the last file opened); `includeDepth` is that of the
    // command that named the file.
    void ExecuteCommandFile(std::string_view path, int32_t includeDepth = 0);

    bool IsOpen() const { return m_isOpen; }
    const vmk::deque<ConsoleOutputLine>& GetOutputLines() const { return m_outputLines; }
    int32_t GetScrollPosition() const { return m_scrollPosition; }
    int32_t GetTotalRows() const { return m_totalRows; }
    int32_t GetTotalHeight() const { return m_totalHeight; }
    int32_t GetTotalTextBytes() const { return m_totalTextBytes; }
    ConsoleInputLine& GetInputLine() { return m_inputLine; }
    const ConsoleHistory& GetHistory() const { return m_history; }
    const vmk::deque<QueuedCommand>& GetCommandQueue() const { return m_commandQueue; }
    uint64_t GetPauseUntilMs() const { return m_pauseUntilMs; }
    const ConsoleParticleEffect* GetEffect() const { return m_effect.get(); }
    bool HasCommand(std::string_view name) const;
    SensitiveCommandTable& GetSensitiveCommands() { return m_sensitiveCommands; }

    // Run for a command name that is not registered; set by the deriving
    // console.
    ConsoleFallbackHandler m_fallbackHandler;
    // Where the history file lives; set by the owner before LoadHistory.
    FilePath m_historyDirectory;
    FilePath m_historyFileName;
    // The folder that command files are read from; nothing outside it is
    // opened. Empty (the default) reads no command file.
    FilePath m_commandFileRoot;

private:
    // The rows that fit in the output area.
    int32_t GetVisibleRows();
    void SetScrollPosition(int32_t candidate);
    // Copies `line` with the hidden arguments of a sensitive command masked;
    // true when anything was hidden.
    bool MaskCommandLine(vmk::string& out, std::string_view line);
    void ReportCommandError(const char* source, int32_t line, const char* message);
    // The file's lines at the front of the queue, in order.
    void QueueCommandFileText(std::string_view text, std::string_view source, int32_t includeDepth);
    void RunQueuedCommand(const QueuedCommand& command);

    bool m_isOpen = false;
    vmk::map<vmk::string, ConsoleCommandHandler, std::less<>> m_commands;
    // Newest first.
    vmk::deque<ConsoleOutputLine> m_outputLines;
    int32_t m_scrollPosition = 0;
    int32_t m_totalRows = 0;
    int32_t m_totalHeight = 0;
    int32_t m_totalTextBytes = 0;
    vmk::deque<QueuedCommand> m_commandQueue;
    // Frame-clock milliseconds before which the queue waits; 0 = no pause.
    uint64_t m_pauseUntilMs = 0;
    // Folder, relative to m_commandFileRoot, of the last command file that
    // was opened by its own path; empty for the root itself.
    vmk::string m_commandFileDirectory;
    ConsoleHistory m_history;
    ConsoleInputLine m_inputLine;
    SensitiveCommandTable m_sensitiveCommands;
    std::unique_ptr<ConsoleParticleEffect> m_effect;
};

} // namespace zun
