#pragma once
// Readable frames of a captured call stack, and the boxed text block that
// assertion, error and crash reports carry.

#include "libs/hal/system/callstack/Callstack.h"
#include "libs/vmk/Containers.h"
#include "libs/vmk/SmallString.h"

#include <string_view>

namespace zun {

struct SymbolisedFrame {
    // Relative to the module's load address when the module is known.
    uint64_t m_address = 0;
    vmk::SmallString<511> m_functionName;
    vmk::SmallString<255> m_modulePath;
    int32_t m_lineNumber = 0;
    // Relative to the module's load address; 0 when unknown.
    uint64_t m_functionStart = 0;
};

using CallstackText = vmk::SmallString<8191>;

// Width that the header and frame lines of a call stack block are padded to.
inline constexpr size_t CALLSTACK_LINE_WIDTH = 79;

// Whether a frame is the program's entry, where a printed call stack ends.
bool IsProgramEntryPoint(std::string_view functionName);

class CallstackSymbols {
public:
    explicit CallstackSymbols(const Callstack& callstack);

    // The frames from the innermost outwards, cut before the program's entry.
    const vmk::vector<SymbolisedFrame>& GetFrames() const { return m_frames; }
    vmk::vector<SymbolisedFrame>& GetFrames() { return m_frames; }

    CallstackText ToString(const char* title = nullptr) const;

private:
    vmk::vector<SymbolisedFrame> m_frames;
};

// Drops the function's own namespace path from its parameter and template
// types: "zun::tidemark::Client::Tick(zun::tidemark::Packet&)" becomes
// "zun::tidemark::Client::Tick(Packet&)".
vmk::SmallString<511> ShortenSymbolName(std::string_view name);

} // namespace zun
