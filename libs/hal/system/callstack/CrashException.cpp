#include "libs/hal/system/callstack/CrashException.h"

#include "libs/hal/system/callstack/CallstackSymbols.h"
#include "libs/hal/thread/ThisThread.h"

#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <string_view>

// The demangler of the C++ runtime that writes through a callback instead of
// allocating its result (linked from libsupc++.a).
extern "C" int __gcclibcxx_demangle_callback(const char* pMangled, void (*pCallback)(const char*, size_t, void*),
                                             void* pOpaque);

namespace zun {

namespace {

constexpr size_t NAME_CAPACITY = 511;
constexpr size_t MODULE_CAPACITY = 255;
// The demangler keeps arrays proportional to the name on the stack; on the
// alternate signal stack only names up to this length are demangled.
constexpr size_t ALTERNATE_STACK_DEMANGLE_LIMIT = 512;

// Text in caller-provided storage; what does not fit is dropped.
class FixedText {
public:
    FixedText(char* pBuffer, size_t capacity) : m_pBuffer(pBuffer), m_capacity(capacity) { m_pBuffer[0] = '\0'; }

    void Append(std::string_view text)
    {
        const size_t room = m_capacity - 1 - m_size;
        const size_t count = text.size() < room ? text.size() : room;
        memcpy(m_pBuffer + m_size, text.data(), count);
        m_size += count;
        m_pBuffer[m_size] = '\0';
    }
    void Append(size_t count, char c)
    {
        for (size_t i = 0; i < count; ++i) {
            Append(std::string_view(&c, 1));
        }
    }
    void AppendHex(uint64_t value, int minimumDigits)
    {
        char digits[16];
        int count = 0;
        do {
            digits[count++] = "0123456789ABCDEF"[value & 0xF];
            value >>= 4;
        } while (value != 0);
        for (int i = count; i < minimumDigits; ++i) {
            Append(1, '0');
        }
        while (count > 0) {
            Append(1, digits[--count]);
        }
    }
    void AppendDecimal(int64_t value)
    {
        char digits[24];
        int count = 0;
        uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
        do {
            digits[count++] = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0) {
            Append(1, '-');
        }
        while (count > 0) {
            Append(1, digits[--count]);
        }
    }

    size_t Size() const { return m_size; }
    size_t Room() const { return m_capacity - 1 - m_size; }
    std::string_view View() const { return {m_pBuffer, m_size}; }

private:
    char* m_pBuffer;
    size_t m_capacity;
    size_t m_size = 0;
};

void AppendDemangled(const char* pText, size_t length, void* pOpaque)
{
    static_cast<FixedText*>(pOpaque)->Append(std::string_view(pText, length));
}

bool IsOnAlternateStack()
{
    stack_t stack{};
    return sigaltstack(nullptr, &stack) == 0 && (stack.ss_flags & SS_ONSTACK) != 0;
}

// The same name CallstackSymbols gives the frame, without allocating.
void SymbolName(const char* pSymbol, FixedText& name)
{
    const size_t length = strlen(pSymbol);
    char demangledStorage[NAME_CAPACITY + 1];
    FixedText demangled(demangledStorage, sizeof(demangledStorage));
    const bool mayDemangle = length <= ALTERNATE_STACK_DEMANGLE_LIMIT || !IsOnAlternateStack();
    if (mayDemangle && __gcclibcxx_demangle_callback(pSymbol, &AppendDemangled, &demangled) == 0) {
        name.Append(ShortenSymbolName(demangled.View()).view());
    } else {
        name.Append(ShortenSymbolName(std::string_view(pSymbol, length < NAME_CAPACITY ? length : NAME_CAPACITY)).view());
    }
}

std::string_view TrimModulePath(std::string_view path)
{
    for (const char* marker : {"liblibs", "Contents/MacOS", "kvr/bin"}) {
        const size_t found = path.find(marker);
        if (found != std::string_view::npos && found > 0) {
            path.remove_prefix(found);
        }
    }
    return path;
}

// One "| ..." line of the block; false at the program's entry, where the
// block ends.
bool ComposeFrameLine(uint64_t address, FixedText& line)
{
    char nameStorage[NAME_CAPACITY + 1];
    char moduleStorage[MODULE_CAPACITY + 1];
    FixedText name(nameStorage, sizeof(nameStorage));
    FixedText module(moduleStorage, sizeof(moduleStorage));
    uint64_t functionStart = 0;
    if (address != 0) {
        Dl_info info{};
        // A return address can lie just past its function's end.
        if (dladdr(reinterpret_cast<void*>(address - 1), &info) != 0) {
            const auto base = reinterpret_cast<uint64_t>(info.dli_fbase);
            if (info.dli_sname != nullptr) {
                SymbolName(info.dli_sname, name);
            }
            if (info.dli_fname != nullptr) {
                module.Append(TrimModulePath(info.dli_fname));
            }
            if (info.dli_saddr != nullptr) {
                functionStart = reinterpret_cast<uint64_t>(info.dli_saddr) - base;
            }
            address -= base;
        }
    }
    if (IsProgramEntryPoint(name.View())) {
        return false;
    }
    line.Append("| ");
    line.AppendHex(address, 8);
    if (module.Size() != 0) {
        line.Append(", ");
        line.Append(module.View());
    }
    if (name.Size() != 0) {
        line.Append(": ");
        line.Append(name.View());
    }
    if (functionStart != 0 && functionStart < address) {
        line.Append(" + ");
        line.AppendDecimal(static_cast<int>(address - functionStart));
    }
    line.Append("\n");
    return true;
}

void ComposeBlock(const Callstack& callstack, FixedText& text)
{
    uint64_t mainAddress = reinterpret_cast<uint64_t>(Callstack::GetMainFunction());
    Dl_info info{};
    if (mainAddress != 0 && dladdr(reinterpret_cast<void*>(mainAddress), &info) != 0) {
        mainAddress -= reinterpret_cast<uint64_t>(info.dli_fbase);
    }
    const size_t headerStart = text.Size();
    text.Append(",-- callstack (Thread: ");
    text.AppendDecimal(static_cast<int64_t>(this_thread::GetId()));
    text.Append(" ");
    text.Append(this_thread::GetName());
    text.Append(") (Main function: ");
    text.AppendHex(mainAddress, 1);
    text.Append(") --");
    if (text.Size() - headerStart < CALLSTACK_LINE_WIDTH) {
        text.Append(CALLSTACK_LINE_WIDTH - (text.Size() - headerStart), '-');
    }
    text.Append("\n");

    const int count = callstack.m_count > Callstack::MAX_FRAMES ? Callstack::MAX_FRAMES : callstack.m_count;
    for (int i = 0; i < count; ++i) {
        char lineStorage[1024];
        FixedText line(lineStorage, sizeof(lineStorage));
        if (!ComposeFrameLine(callstack.m_frames[i], line)) {
            break;
        }
        // Keep room for the footer.
        if (line.Size() + CALLSTACK_LINE_WIDTH > text.Room()) {
            break;
        }
        text.Append(line.View());
    }
    text.Append("`");
    text.Append(CALLSTACK_LINE_WIDTH - 1, '-');
}

} // namespace

CrashException::CrashException(const char* message, const Callstack& callstack) : m_callstack(callstack)
{
    FixedText text(m_message, sizeof(m_message));
    text.Append(message != nullptr ? message : "");
    m_text[0] = '\0';
}

const char* CrashException::what() const noexcept
{
    if (m_callstack.m_count <= 0) {
        return m_message;
    }
    if (!m_textComposed) {
        FixedText text(m_text, sizeof(m_text));
        text.Append(m_message);
        text.Append("\n");
        ComposeBlock(m_callstack, text);
        m_textComposed = true;
    }
    return m_text;
}

} // namespace zun
