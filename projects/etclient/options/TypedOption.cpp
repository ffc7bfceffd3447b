#include "projects/etclient/options/TypedOption.h"

#include "projects/etclient/options/OptionStore.h"

namespace zun {

template <typename T>
TypedOption<T>::TypedOption(OptionStore& owner, const char* pName, uint32_t flags, T initial)
    : IOption(owner, pName, flags), m_value(initial), m_default(std::move(initial)), m_delayedValue()
{
}

template <typename T>
bool TypedOption<T>::IsValid(const T& value) const
{
    (void)value;
    return true;
}

template <typename T>
void TypedOption<T>::Update()
{
    // The common case reads one field and leaves the clock alone.
    if (m_delayDeadlineMs == 0) {
        return;
    }
    if (OptionStore::NowMs() < m_delayDeadlineMs) {
        GetOwner().NoteDelayedValue();
        return;
    }
    m_value = std::move(m_delayedValue);
    m_delayedValue = T();
    m_delayDeadlineMs = 0;
    MarkOwnerDirty();
    if (m_delayedNotify) {
        NotifyListener();
    }
}

template <typename T>
void TypedOption<T>::NotifyListener()
{
    if (m_listener) {
        // A copy: the listener may set the option again.
        const T value = m_value;
        m_listener(value);
    }
}

template <typename T>
bool TypedOption<T>::SetDelayed(T value, int64_t delayMs, bool notify)
{
    if (!IsValid(value)) {
        return false;
    }
    m_delayedValue = std::move(value);
    m_delayDeadlineMs = OptionStore::NowMs() + delayMs;
    if (m_delayDeadlineMs == 0) {
        // 0 means none pending; a deadline of exactly 0 is already due.
        m_delayDeadlineMs = -1;
    }
    m_delayedNotify = notify;
    GetOwner().NoteDelayedValue();
    return true;
}

template <typename T>
bool TypedOption<T>::Set(T value, bool notify)
{
    if (!IsValid(value)) {
        return false;
    }
    m_delayDeadlineMs = 0;
    m_value = std::move(value);
    MarkOwnerDirty();
    if (notify) {
        NotifyListener();
    }
    return true;
}

template class TypedOption<bool>;
template class TypedOption<int32_t>;
template class TypedOption<vmk::string>;
template class TypedOption<vmk::vector<uint8_t>>;

} // namespace zun
