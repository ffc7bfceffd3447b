#include "libs/tidemark/quorl3/client/platform/PlatformServices_iOS.h"

#include "libs/hal/paths/SystemPaths.h"
#include "libs/hal/system/OpenURL.h"
#include "libs/tidemark/quorl3/client/platform/MobileServicesStandIn.h"
#include "libs/tidemark/quorl3/client/platform/StandInAuthLibWrapper.h"
#include "platform/foundation/userdefaults/UserDefaults.h"

#include <atomic>

namespace zun::tidemark {

namespace {

// Without a program's own factory the wrapper runs over the in-process
// mobile services stand-in.
vmk::unique_ptr<AuthLibWrapper> MakeStandInAuthLibWrapper(PlatformServices& services, std::string_view,
                                                          std::string_view, std::string_view webBase)
{
    return vmk::make_unique<StandInAuthLibWrapper>(MobileServicesStandIn::Get(), &services, webBase);
}

std::atomic<PlatformServices_iOS::AuthLibWrapperFactory> g_authLibWrapperFactory{nullptr};

} // namespace

void PlatformServices_iOS::SetAuthLibWrapperFactory(AuthLibWrapperFactory factory)
{
    g_authLibWrapperFactory.store(factory, std::memory_order_release);
}

PlatformServices_iOS::PlatformServices_iOS(platform::UserDefaults& defaults) : m_defaults(defaults) {}

PlatformServices_iOS::PlatformServices_iOS() : PlatformServices_iOS(platform::UserDefaults::Standard()) {}

const vmk::string& PlatformServices_iOS::GetUserFolder()
{
    if (m_userFolder.empty()) {
        m_userFolder = SystemPaths::GetUserFolder().view();
    }
    return m_userFolder;
}

vmk::shared_ptr<TextEntryTarget>& PlatformServices_iOS::StartTextEntry(int32_t inputType)
{
    vmk::shared_ptr<TextEntryTarget> target = vmk::make_shared<TextEntryTarget>();
    target->m_inputType = inputType;
    m_textEntry = std::move(target);
    return m_textEntry;
}

void PlatformServices_iOS::SetBool(std::string_view key, bool value)
{
    m_defaults.SetBool(key, value);
}

void PlatformServices_iOS::SetString(std::string_view key, std::string_view value)
{
    m_defaults.SetString(key, value);
}

void PlatformServices_iOS::SetInteger(std::string_view key, int32_t value)
{
    m_defaults.SetInteger(key, value);
}

bool PlatformServices_iOS::GetBool(std::string_view key, bool defaultValue)
{
    return m_defaults.HasObjectForKey(key) ? m_defaults.BoolForKey(key) : defaultValue;
}

vmk::string PlatformServices_iOS::GetString(std::string_view key, const vmk::string& defaultValue)
{
    if (!m_defaults.HasObjectForKey(key)) {
        return defaultValue;
    }
    // A key removed between the two looks reads as missing.
    std::optional<vmk::string> value = m_defaults.StringForKey(key);
    return value ? std::move(*value) : defaultValue;
}

int32_t PlatformServices_iOS::GetInteger(std::string_view key, int32_t defaultValue)
{
    if (!m_defaults.HasObjectForKey(key)) {
        return defaultValue;
    }
    return static_cast<int32_t>(static_cast<uint32_t>(m_defaults.IntegerForKey(key)));
}

void PlatformServices_iOS::RemoveKey(std::string_view key)
{
    if (m_defaults.HasObjectForKey(key)) {
        m_defaults.RemoveObjectForKey(key);
    }
}

void PlatformServices_iOS::CreateAuthLibWrapper(std::string_view first, std::string_view second,
                                                std::string_view accountAddress)
{
    if (first.empty() || second.empty()) {
        return;
    }
    AuthLibWrapperFactory factory = g_authLibWrapperFactory.load(std::memory_order_acquire);
    if (factory == nullptr) {
        factory = &MakeStandInAuthLibWrapper;
    }
    vmk::unique_ptr<AuthLibWrapper> pWrapper = factory(*this, first, second, accountAddress);
    // The new one is in place before the old one goes.
    m_pAuthLibWrapper.swap(pWrapper);
}

bool PlatformServices_iOS::OpenURL(std::string_view url, int32_t)
{
    return zun::OpenURL(url);
}

} // namespace zun::tidemark
