#pragma once
// The value, default, delayed value and change listener shared by every
// option kind; T is the kind's value type (bool, int32_t, text or a byte
// block). Instantiated in TypedOption.cpp for those four.

#include "projects/etclient/options/IOption.h"

#include <cstdint>
#include <functional>

namespace zun {

template <typename T>
class TypedOption : public IOption {
public:
    using Listener = std::function<void(const T&)>;

    TypedOption(OptionStore& owner, const char* pName, uint32_t flags, T initial);

    void Update() override;
    void NotifyListener() override;

    virtual const T& GetDefault() const { return m_default; }
    virtual bool IsValid(const T& value) const;
    // Takes effect at the first Update at or after now + delayMs; a later
    // SetDelayed replaces it, a Set cancels it. Not clamped: an invalid
    // value is refused.
    virtual bool SetDelayed(T value, int64_t delayMs, bool notify);
    // Stores the value (the store is told even when it is unchanged) and,
    // with `notify`, calls the listener; false when the value is invalid.
    virtual bool Set(T value, bool notify);
    virtual const T& GetValue() const { return m_value; }

    // Replaces the listener (empty: none).
    void SetListener(Listener listener) { m_listener = std::move(listener); }
    bool HasDelayedValue() const { return m_delayDeadlineMs != 0; }

protected:
    T m_value;
    T m_default;
    Listener m_listener;
    T m_delayedValue;
    // Monotonic milliseconds; 0 when nothing is pending.
    int64_t m_delayDeadlineMs = 0;
    bool m_delayedNotify = false;
};

extern template class TypedOption<bool>;
extern template class TypedOption<int32_t>;
extern template class TypedOption<vmk::string>;
extern template class TypedOption<vmk::vector<uint8_t>>;

} // namespace zun
