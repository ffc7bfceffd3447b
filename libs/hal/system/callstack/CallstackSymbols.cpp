#include "libs/hal/system/callstack/CallstackSymbols.h"

#include "libs/hal/thread/ThisThread.h"
#include "libs/vmk/Assert.h"

#include <cstdlib>
#include <cxxabi.h>
#include <dlfcn.h>
#include <limits>
#include <mutex>

namespace zun {

namespace {

// Symbolisation is serialised process-wide; recursive so that a failure
// reported from inside symbolisation can print its own stack. Never
// destroyed, so reports during exit still work.
std::recursive_mutex& SymbolLock()
{
    static std::recursive_mutex* s_pLock = new std::recursive_mutex();
    return *s_pLock;
}

void TrimModulePath(vmk::SmallString<255>& path)
{
    for (const char* marker : {"liblibs", "Contents/MacOS", "kvr/bin"}) {
        const size_t found = path.find(marker);
        if (found != vmk::SmallString<255>::npos && found > 0) {
            path.erase(0, found);
        }
    }
}

void PadWithDashes(CallstackText& text, size_t lineStart)
{
    ZUN_ASSERT(text.length() <= static_cast<size_t>(std::numeric_limits<int>::max()));
    const size_t lineLength = text.length() - lineStart;
    if (lineLength < CALLSTACK_LINE_WIDTH) {
        text.append(CALLSTACK_LINE_WIDTH - lineLength, '-');
    }
}

} // namespace

bool IsProgramEntryPoint(std::string_view functionName)
{
    return functionName == "main" || functionName == "WinMain" || functionName == "DllMain" || functionName == "_main";
}

vmk::SmallString<511> ShortenSymbolName(std::string_view name)
{
    vmk::SmallString<511> result(name);
    if (name.find("::") == std::string_view::npos) {
        return result;
    }
    const size_t space = name.find(' ');
    const size_t start = space == std::string_view::npos ? 0 : space + 1;

    size_t end = std::string_view::npos;
    size_t position = start;
    for (;;) {
        const size_t separator = name.find("::", position);
        if (separator == std::string_view::npos) {
            break;
        }
        end = separator;
        const size_t next = separator + 2;
        if (next < name.size() && name[next] >= 'A' && name[next] <= 'Z') {
            break;
        }
        if (name.size() - next < 2) {
            break;
        }
        position = next;
    }
    if (end == std::string_view::npos || end <= start) {
        return result;
    }

    const std::string_view prefix = name.substr(start, end - start);
    for (;;) {
        if (result.size() < start + 1 + prefix.size()) {
            break;
        }
        const size_t hit = result.find(prefix, start + 1);
        if (hit == vmk::SmallString<511>::npos) {
            break;
        }
        size_t length = prefix.size();
        if (hit + length < result.size() && result[hit + length] == ':') {
            length += 2;
        }
        result.erase(hit, length);
    }
    return result;
}

CallstackSymbols::CallstackSymbols(const Callstack& callstack)
{
    std::lock_guard lock(SymbolLock());
    const int count = callstack.m_count > Callstack::MAX_FRAMES ? Callstack::MAX_FRAMES : callstack.m_count;
    if (count <= 0) {
        return;
    }
    m_frames.resize(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        SymbolisedFrame& frame = m_frames[static_cast<size_t>(i)];
        const uint64_t address = callstack.m_frames[i];
        if (address == 0) {
            continue;
        }
        frame.m_address = address;
        // A return address can lie just past its function's end; look up the
        // call instruction instead.
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(address - 1), &info) == 0) {
            continue;
        }
        const auto base = reinterpret_cast<uint64_t>(info.dli_fbase);
        if (info.dli_sname != nullptr) {
            int status = 0;
            char* pDemangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
            frame.m_functionName = ShortenSymbolName(status == 0 && pDemangled != nullptr ? pDemangled : info.dli_sname);
            free(pDemangled);
        }
        if (info.dli_fname != nullptr) {
            frame.m_modulePath = info.dli_fname;
            TrimModulePath(frame.m_modulePath);
        }
        if (info.dli_saddr != nullptr) {
            frame.m_functionStart = reinterpret_cast<uint64_t>(info.dli_saddr) - base;
        }
        frame.m_address = address - base;
    }
    for (size_t i = 0; i < m_frames.size(); ++i) {
        if (IsProgramEntryPoint(m_frames[i].m_functionName.view())) {
            m_frames.resize(i);
            break;
        }
    }
}

CallstackText CallstackSymbols::ToString(const char* title) const
{
    uint64_t mainAddress = reinterpret_cast<uint64_t>(Callstack::GetMainFunction());
    Dl_info info{};
    if (mainAddress != 0 && dladdr(reinterpret_cast<void*>(mainAddress), &info) != 0) {
        mainAddress -= reinterpret_cast<uint64_t>(info.dli_fbase);
    }

    CallstackText text;
    text.AppendFormat(",-- callstack (Thread: %zu %s) (Main function: %llX)",
                      static_cast<size_t>(this_thread::GetId()), this_thread::GetName(),
                      static_cast<unsigned long long>(mainAddress));
    if (title != nullptr) {
        text.append(": ");
        text.append(title);
    }
    text.append(" --");
    if (text.length() <= CALLSTACK_LINE_WIDTH - 1) {
        PadWithDashes(text, 0);
    }
    text.push_back('\n');

    for (const SymbolisedFrame& frame : m_frames) {
        text.append("| ");
        text.AppendFormat("%08llX", static_cast<unsigned long long>(frame.m_address));
        if (!frame.m_modulePath.empty()) {
            text.AppendFormat(", %s", frame.m_modulePath.c_str());
        }
        if (!frame.m_functionName.empty()) {
            text.AppendFormat(": %s", frame.m_functionName.c_str());
        }
        if (frame.m_functionStart != 0 && frame.m_functionStart < frame.m_address) {
            text.AppendFormat(" + %d", static_cast<int>(frame.m_address - frame.m_functionStart));
        }
        text.push_back('\n');
    }

    const size_t footerStart = text.length();
    text.push_back('`');
    PadWithDashes(text, footerStart);
    return text;
}

} // namespace zun
