#pragma once
// One named, typed setting of the client. Every option belongs to exactly
// one option store (OptionStore), which it registers with when constructed
// and tells of every change; the store persists it and lists it for the
// developer console. The typed operations (Set, SetDelayed, GetValue...)
// are those of TypedOption<T>; the kinds derive from it. Used by one thread
// at a time (the logic thread once the client runs); no locks.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun {

class OptionStore;

class IOption {
public:
    // The developer console may not set the option.
    static constexpr uint32_t OPTION_FLAG_READ_ONLY = 1;
    // The developer console does not print it.
    static constexpr uint32_t OPTION_FLAG_HIDDEN = 2;

    // Registers with `owner` at once under `pName`, which must outlive the
    // option (the option keeps the pointer).
    IOption(OptionStore& owner, const char* pName, uint32_t flags);
    virtual ~IOption();
    IOption(const IOption&) = delete;
    IOption& operator=(const IOption&) = delete;

    // Applies a delayed value that is due (once per logic tick).
    virtual void Update() = 0;
    // Parses the kind's text form and sets it with notification; false
    // (nothing changed) when the kind refuses the text.
    virtual bool SetFromString(std::string_view text) = 0;
    // The text form written to the preferences file.
    virtual vmk::string ToString() const = 0;
    // "name <col=rrggbb>value</col>" for the console.
    virtual vmk::string Describe(uint32_t colour) const;
    // Calls the listener with the current value (nothing without one).
    virtual void NotifyListener() = 0;

    OptionStore& GetOwner() const { return m_owner; }
    const char* GetName() const { return m_pName; }
    uint32_t GetFlags() const { return m_flags; }

protected:
    void MarkOwnerDirty();

private:
    OptionStore& m_owner;
    const char* m_pName;
    uint32_t m_flags;
};

} // namespace zun
