#pragma once
// A set of options registered by name (looked up ignoring case) and of
// script options registered by number, which client scripts read and set.
// The client owns two (DeviceOptions and GameOptions) and updates both once
// per logic tick; the options are members of the deriving store and live as
// long as it, the tables only point at them. Logic thread only (the first
// pair is built on the main thread before the logic thread exists).

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

namespace zun {

class IOption;
class ScriptOption;

class OptionStore {
public:
    using ClockFunction = int64_t (*)();

    OptionStore() = default;
    virtual ~OptionStore();
    OptionStore(const OptionStore&) = delete;
    OptionStore& operator=(const OptionStore&) = delete;

    // Applies the options' due delayed values, in key order. A tick with
    // no delayed value waiting reads one flag and visits no option.
    virtual void Update();
    // An option of this store holds a delayed value: the next Update visits
    // the options.
    void NoteDelayedValue() { m_delayedPending = true; }
    // Called after every change of an option's value.
    virtual void MarkDirty(IOption& option) = 0;

    // Called by every option's constructor; a second option of the same
    // (lower-cased) name is not registered.
    void AddOption(IOption* pOption);
    // One script option per id (a second is a programming error).
    void AddScriptOption(ScriptOption* pScriptOption);
    // Exact match after lower-casing; null when absent.
    IOption* FindOption(std::string_view name) const;
    ScriptOption* FindScriptOption(int32_t id) const;
    // Every option in key order (the byte order of the lower-cased names).
    void ForEachOption(const std::function<void(IOption&)>& callback) const;

    // The monotonic milliseconds the delayed values count in; a test sets
    // its own clock (null: the steady clock again).
    static int64_t NowMs();
    static void SetClock(ClockFunction clock);

private:
    vmk::vector<std::pair<vmk::string, IOption*>> m_options;
    vmk::vector<std::pair<int32_t, ScriptOption*>> m_scriptOptions;
    bool m_delayedPending = false;
};

} // namespace zun
