#include "projects/etclient/options/OptionStore.h"

#include "libs/tidemark/quorl3/core/Utils.h"
#include "libs/vmk/Assert.h"
#include "projects/etclient/options/IOption.h"
#include "projects/etclient/options/ScriptOption.h"

#include <algorithm>
#include <atomic>

namespace zun {

namespace {

std::atomic<OptionStore::ClockFunction> g_optionClock{&tidemark::GetCurrentTimeMs};

vmk::string LowerCaseKey(std::string_view name)
{
    vmk::string key(name);
    for (char& character : key) {
        if (character >= 'A' && character <= 'Z') {
            character = char(character - 'A' + 'a');
        }
    }
    return key;
}

// Byte order, a shorter key first on a common prefix.
bool KeyLess(std::string_view a, std::string_view b)
{
    return a < b;
}

} // namespace

OptionStore::~OptionStore() = default;

int64_t OptionStore::NowMs()
{
    return g_optionClock.load(std::memory_order_relaxed)();
}

void OptionStore::SetClock(ClockFunction clock)
{
    g_optionClock.store(clock != nullptr ? clock : &tidemark::GetCurrentTimeMs, std::memory_order_relaxed);
}

void OptionStore::Update()
{
    if (!m_delayedPending) {
        return;
    }
    // Options whose value is not yet due (or set again by a listener) note
    // it again.
    m_delayedPending = false;
    for (const auto& [key, pOption] : m_options) {
        pOption->Update();
    }
}

void OptionStore::AddOption(IOption* pOption)
{
    ZUN_ASSERT_MSG(pOption != nullptr, "pOption");
    vmk::string key = LowerCaseKey(pOption->GetName());
    const auto at = std::lower_bound(m_options.begin(), m_options.end(), key,
                                     [](const auto& entry, const vmk::string& k) { return KeyLess(entry.first, k); });
    if (at != m_options.end() && at->first == key) {
        return;
    }
    m_options.insert(at, {std::move(key), pOption});
}

void OptionStore::AddScriptOption(ScriptOption* pScriptOption)
{
    ZUN_ASSERT_MSG(pScriptOption != nullptr, "scriptOption");
    const int32_t id = pScriptOption->GetId();
    const auto at = std::lower_bound(m_scriptOptions.begin(), m_scriptOptions.end(), id,
                                     [](const auto& entry, int32_t i) { return entry.first < i; });
    ZUN_ASSERT_MSG(at == m_scriptOptions.end() || at->first != id,
                   "m_scriptOptions.find(scriptOption->GetId()) == m_scriptOptions.end()");
    m_scriptOptions.insert(at, {id, pScriptOption});
}

IOption* OptionStore::FindOption(std::string_view name) const
{
    const vmk::string key = LowerCaseKey(name);
    const auto at = std::lower_bound(m_options.begin(), m_options.end(), key,
                                     [](const auto& entry, const vmk::string& k) { return KeyLess(entry.first, k); });
    return at != m_options.end() && at->first == key ? at->second : nullptr;
}

ScriptOption* OptionStore::FindScriptOption(int32_t id) const
{
    const auto at = std::lower_bound(m_scriptOptions.begin(), m_scriptOptions.end(), id,
                                     [](const auto& entry, int32_t i) { return entry.first < i; });
    return at != m_scriptOptions.end() && at->first == id ? at->second : nullptr;
}

void OptionStore::ForEachOption(const std::function<void(IOption&)>& callback) const
{
    for (const auto& [key, pOption] : m_options) {
        callback(*pOption);
    }
}

} // namespace zun
