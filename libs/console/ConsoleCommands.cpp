// The console's commands: parsing a line into a name and arguments, running
// it, submitting the input line, and the queue that runs command lines from
// command files, pasted text and the program one per update.

#include "libs/console/Console.h"

#include "libs/framework/frametiming/FrameClock.h"
#include "libs/hal/file/File.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/StringRoutines.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace zun {

namespace {

constexpr const char* COMMAND_BLANKS = " \t";

std::string_view TrimCommandBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(COMMAND_BLANKS);
    if (first == std::string_view::npos) {
        return {};
    }
    const size_t last = text.find_last_not_of(COMMAND_BLANKS);
    return text.substr(first, last - first + 1);
}

bool IsCommandWhiteSpace(char c)
{
    return isspace(static_cast<unsigned char>(c)) != 0;
}

// One step of the argument splitting: skips white space, then takes one
// argument from `position`. Returns false at the end of the text. `end` is
// where the argument's own text ends (before a closing quote or delimiter),
// `position` moves past what was taken.
bool NextArgument(std::string_view text, const char* delimiters, size_t& position, size_t& begin, size_t& end)
{
    while (position < text.size() && IsCommandWhiteSpace(text[position])) {
        ++position;
    }
    if (position >= text.size()) {
        return false;
    }
    const char first = text[position];
    if (first == '\'' || first == '"') {
        const size_t close = text.find(first, position + 1);
        if (close != std::string_view::npos) {
            begin = position + 1;
            end = close;
            position = close + 1;
        } else {
            // Unterminated: the rest, opening quote included, is the last one.
            begin = position;
            end = text.size();
            position = text.size();
        }
        return true;
    }
    const size_t delimiter = text.find_first_of(delimiters, position);
    begin = position;
    if (delimiter != std::string_view::npos) {
        end = delimiter;
        position = delimiter + 1;
    } else {
        end = text.size();
        position = text.size();
    }
    return true;
}

// The system's message for an error number, or "Error (n)".
vmk::string ErrorText(int32_t error)
{
    char buffer[512];
    const char* pText = strerror_r(error, buffer, sizeof(buffer));
    if (pText == nullptr || pText[0] == '\0') {
        char fallback[32];
        snprintf(fallback, sizeof(fallback), "Error (%d)", error);
        return vmk::string(fallback);
    }
    return vmk::string(pText, strnlen(pText, 511));
}

// `path` taken relative to the folder `base` (itself relative to the command
// root) with "." and ".." resolved by name. False when the result would lie
// outside the root, or the path is absolute, empty or holds a NUL byte.
bool ResolveCommandFilePath(std::string_view base, std::string_view path, vmk::string& out)
{
    if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) {
        return false;
    }
    vmk::vector<std::string_view> parts;
    for (const std::string_view whole : {base, path}) {
        size_t start = 0;
        while (start <= whole.size()) {
            size_t slash = whole.find('/', start);
            if (slash == std::string_view::npos) {
                slash = whole.size();
            }
            const std::string_view part = whole.substr(start, slash - start);
            if (part == "..") {
                if (parts.empty()) {
                    return false;
                }
                parts.pop_back();
            } else if (!part.empty() && part != ".") {
                parts.push_back(part);
            }
            start = slash + 1;
        }
    }
    out.clear();
    for (const std::string_view part : parts) {
        if (!out.empty()) {
            out.push_back('/');
        }
        out.append(part);
    }
    return true;
}

constexpr const char* OUTSIDE_FOLDER_TEXT = "the path is outside the command file folder";

// Opened for reading only (a command file may be read-only) and without
// blocking on a pipe. A directory does not open.
File OpenCommandFile(const FilePath& path, int32_t& error)
{
    File file(path, O_RDONLY | O_NONBLOCK | O_NOCTTY, &error);
    struct stat status {};
    if (file.IsOpen() && fstat(file.GetFileHandle(), &status) == 0 && S_ISDIR(status.st_mode)) {
        file.Close();
        error = EISDIR;
    }
    return file;
}

bool IsRegularCommandFile(const File& file)
{
    struct stat status {};
    return fstat(file.GetFileHandle(), &status) == 0 && S_ISREG(status.st_mode);
}

} // namespace

void Console::RegisterCommand(std::string_view name, ConsoleCommandHandler handler, int32_t)
{
    const auto it = m_commands.find(name);
    if (it != m_commands.end()) {
        it->second = std::move(handler);
    } else {
        m_commands.emplace(vmk::string(name), std::move(handler));
    }
}

bool Console::HasCommand(std::string_view name) const
{
    return m_commands.find(name) != m_commands.end();
}

void Console::TokeniseArguments(std::string_view text, const char* delimiters, vmk::vector<vmk::string>& arguments)
{
    ZUN_ASSERT(delimiters && delimiters[0] != 0);
    size_t position = 0;
    size_t begin = 0;
    size_t end = 0;
    while (NextArgument(text, delimiters, position, begin, end)) {
        arguments.emplace_back(text.substr(begin, end - begin));
    }
}

bool Console::ParseCommandLine(std::string_view text, vmk::string& name, vmk::string& argumentText,
                               vmk::vector<vmk::string>& arguments)
{
    const std::string_view line = TrimCommandBlanks(text.substr(0, std::min(text.size(), MAX_COMMAND_LINE)));
    const size_t separator = line.find_first_of(COMMAND_BLANKS);
    if (separator == std::string_view::npos) {
        if (line.size() > MAX_COMMAND_NAME) {
            return false;
        }
        name.assign(line);
        argumentText.clear();
        return true;
    }
    if (separator > MAX_COMMAND_NAME) {
        return false;
    }
    name.assign(line.substr(0, separator));
    argumentText.assign(line.substr(separator + 1));
    TokeniseArguments(argumentText, GetArgumentDelimiters(), arguments);
    return true;
}

void Console::ReportCommandError(const char* source, int32_t line, const char* message)
{
    if (source != nullptr && line != -1) {
        PrintError("%s(%d): %s", source, line, message);
    } else {
        PrintError("%s", message);
    }
}

void Console::ExecuteCommandLine(std::string_view text, const char* source, int32_t line)
{
    if (text.empty()) {
        return;
    }
    vmk::string name;
    vmk::string argumentText;
    vmk::vector<vmk::string> arguments;
    if (!ParseCommandLine(text, name, argumentText, arguments)) {
        PrintError("%s", GetOutputString(2));
        return;
    }
    if (name.empty()) {
        return;
    }
    vmk::string message;
    const auto it = m_commands.find(name);
    if (it != m_commands.end()) {
        if (it->second) {
            // Called through a copy: a handler may clear or re-register the
            // commands, which would destroy it while it runs.
            const ConsoleCommandHandler handler = it->second;
            handler(arguments);
            return;
        }
        message = GetOutputString(2);
    } else {
        if (m_fallbackHandler) {
            const ConsoleFallbackHandler fallback = m_fallbackHandler;
            fallback(vmk::string(text), false, false);
            return;
        }
        message = GetOutputString(3);
    }
    message.append(name);
    ReportCommandError(source, line, message.c_str());
}

bool Console::MaskCommandLine(vmk::string& out, std::string_view line)
{
    // The table's own rule: words end at every space or tab.
    size_t hidden = m_sensitiveCommands.FindHiddenStart(line);
    // The rule of the parser, which runs the line: leading blanks do not
    // hide the name, and arguments also end at this console's delimiters and
    // at closing quotes. The earlier start of the two wins.
    const size_t start = line.find_first_not_of(COMMAND_BLANKS);
    const size_t nameEnd = start == std::string_view::npos ? start : line.find_first_of(COMMAND_BLANKS, start);
    if (nameEnd != std::string_view::npos) {
        const int32_t visible = m_sensitiveCommands.Find(line.substr(start, nameEnd - start));
        if (visible >= 0) {
            const char* delimiters = GetArgumentDelimiters();
            ZUN_ASSERT(delimiters && delimiters[0] != 0);
            const std::string_view arguments = line.substr(nameEnd + 1);
            size_t position = 0;
            size_t begin = 0;
            size_t end = 0;
            int32_t taken = 0;
            while (taken < visible && NextArgument(arguments, delimiters, position, begin, end)) {
                ++taken;
            }
            // Past the last visible argument, its closing quote and its
            // delimiter; nothing is hidden when fewer arguments are there.
            if (visible == 0) {
                hidden = std::min(hidden, nameEnd);
            } else if (taken == visible) {
                hidden = std::min(hidden, nameEnd + 1 + position);
            }
        }
    }
    return SensitiveCommandTable::MaskFrom(out, line, hidden);
}

void Console::SubmitInputLine(bool addToHistory, bool clearLine, const char* source, int32_t line)
{
    vmk::string text(m_inputLine.GetText());
    if (text.empty()) {
        return;
    }
    // Only the masked form is shown or kept; the command gets the line.
    vmk::string shown;
    const bool secret = MaskCommandLine(shown, text);
    if (addToHistory) {
        m_history.Add(shown);
        m_history.Save(GetHistorySaveCount(), m_historyDirectory, m_historyFileName);
    }
    AddOutputLine(shown, KIND_ECHO);
    ExecuteCommandLine(text, source, line);
    if (clearLine) {
        m_inputLine.Clear();
        m_history.StopBrowsing(m_inputLine);
    }
    if (secret) {
        explicit_bzero(text.data(), text.size());
    }
}

bool Console::QueueCommand(std::string_view text, std::string_view source, int32_t line)
{
    if (m_commandQueue.size() >= MAX_QUEUED_COMMANDS) {
        return false;
    }
    QueuedCommand command;
    command.m_text.assign(TrimCommandBlanks(text));
    command.m_source.assign(source);
    command.m_line = line;
    m_commandQueue.push_back(std::move(command));
    return true;
}

void Console::QueueInputLine()
{
    if (m_inputLine.GetText().empty()) {
        return;
    }
    QueueCommand(m_inputLine.GetText(), "", -1);
    m_inputLine.Clear();
}

void Console::RunCommandQueue()
{
    if (m_commandQueue.empty()) {
        m_pauseUntilMs = 0;
        return;
    }
    const auto now = static_cast<uint64_t>(std::max<int64_t>(FrameClock::Get().GetFrameTimeMs(), 0));
    if (m_pauseUntilMs != 0) {
        if (now < m_pauseUntilMs) {
            return;
        }
        m_pauseUntilMs = 0;
    }
    QueuedCommand command = std::move(m_commandQueue.front());
    m_commandQueue.pop_front();
    const std::string_view text = command.m_text;
    if (text == "pause") {
        m_pauseUntilMs = now + 5000;
    } else if (text.starts_with("pause ")) {
        vmk::vector<vmk::string> pieces;
        if (Tokenize(pieces, text, COMMAND_BLANKS) >= 2) {
            // strtol saturates where a plain conversion would overflow.
            const long seconds = strtol(pieces[1].c_str(), nullptr, 10);
            if (seconds >= 1 && seconds <= 59) {
                m_pauseUntilMs = now + static_cast<uint64_t>(seconds) * 1000;
            }
        }
    } else if (text.starts_with("include ")) {
        ExecuteCommandFile(text.substr(8), command.m_includeDepth);
    } else {
        RunQueuedCommand(command);
    }
    // The line may have carried a password.
    explicit_bzero(command.m_text.data(), command.m_text.size());
}

void Console::RunQueuedCommand(const QueuedCommand& command)
{
    // What the user was typing survives the command.
    ConsoleInputLine typed;
    typed.Exchange(m_inputLine);
    m_inputLine.SetText(command.m_text);
    m_inputLine.m_cursor = m_inputLine.GetLength();
    SubmitInputLine(true, false, command.m_source.c_str(), command.m_line);
    m_inputLine.Exchange(typed);
    typed.Clear();
}

void Console::ExecuteCommandFile(std::string_view path, int32_t includeDepth)
{
    const vmk::string given(path);
    if (includeDepth >= MAX_INCLUDE_DEPTH) {
        PrintType(KIND_FILE_ERROR, "Error reading %s: %s", given.c_str(), "command files are nested too deeply");
        return;
    }
    if (m_commandFileRoot.empty()) {
        PrintType(KIND_FILE_ERROR, "Error reading %s: %s", given.c_str(), "no command file folder is set");
        return;
    }
    // First relative to the root, then beside the last file opened by its
    // own path; the last attempt's failure is the one reported.
    vmk::string relative;
    File file;
    const char* pRefusal = nullptr;
    int32_t error = 0;
    if (ResolveCommandFilePath("", path, relative)) {
        file = OpenCommandFile(m_commandFileRoot.Join(relative), error);
    } else {
        pRefusal = OUTSIDE_FOLDER_TEXT;
    }
    if (file.IsOpen()) {
        const size_t slash = relative.rfind('/');
        m_commandFileDirectory.assign(slash == vmk::string::npos ? vmk::string() : relative.substr(0, slash));
    } else if (!m_commandFileDirectory.empty()) {
        error = 0;
        pRefusal = nullptr;
        if (ResolveCommandFilePath(m_commandFileDirectory, path, relative)) {
            file = OpenCommandFile(m_commandFileRoot.Join(relative), error);
        } else {
            pRefusal = OUTSIDE_FOLDER_TEXT;
        }
    }
    if (!file.IsOpen()) {
        if (pRefusal != nullptr) {
            PrintType(KIND_FILE_ERROR, "Error reading %s: %s", given.c_str(), pRefusal);
        } else {
            PrintType(KIND_FILE_ERROR, "Error reading %s: %s", given.c_str(), ErrorText(error).c_str());
        }
        return;
    }
    if (!IsRegularCommandFile(file)) {
        // A pipe or a device reads as an empty file.
        return;
    }
    const int64_t length = file.GetLength(&error);
    if (length < 0) {
        PrintType(KIND_FILE_ERROR, "Error reading %s: %s", given.c_str(), ErrorText(error).c_str());
        return;
    }
    if (length == 0 || length > MAX_COMMAND_FILE_BYTES) {
        return;
    }
    vmk::string text;
    text.resize(static_cast<size_t>(length));
    uint32_t read = 0;
    while (read < text.size()) {
        const uint32_t count =
            file.Read(text.data(), static_cast<uint32_t>(text.size()) - read, read, &error);
        if (count == 0) {
            break;
        }
        read += count;
    }
    if (error != 0) {
        PrintType(KIND_FILE_ERROR, "Error reading %s: %s", given.c_str(), ErrorText(error).c_str());
        return;
    }
    if (read == text.size()) {
        QueueCommandFileText(text, file.GetPath().view(), includeDepth + 1);
    }
}

void Console::QueueCommandFileText(std::string_view text, std::string_view source, int32_t includeDepth)
{
    vmk::vector<vmk::string> lines;
    Tokenize(lines, text, "\r\n");
    // Inserted before what was queued, in file order.
    for (size_t i = lines.size(); i-- > 0;) {
        QueuedCommand command;
        command.m_text.assign(TrimCommandBlanks(lines[i]));
        command.m_source.assign(source);
        command.m_line = static_cast<int32_t>(i + 1);
        command.m_includeDepth = includeDepth;
        m_commandQueue.push_front(std::move(command));
    }
}

} // namespace zun
