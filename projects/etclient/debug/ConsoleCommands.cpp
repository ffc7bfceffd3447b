#include "projects/etclient/debug/ConsoleCommands.h"

#include "libs/vmk/Assert.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/debug/DebugConsole.h"
#include "projects/etclient/options/OptionStore.h"
#include "projects/etclient/options/OptionValues.h"

#include <algorithm>
#include <charconv>

namespace zun {

ConsoleCommands::ConsoleCommands(DebugConsole& console, int32_t privilegeLevel)
    : m_console(console), m_client(console.GetClient())
{
    RegisterPublic();
    if (privilegeLevel > 1) {
        RegisterAdmin();
        if (m_client.GetSwitches().m_renderDebug) {
            RegisterRenderDebug();
        }
        RegisterScene();
    }
}

void ConsoleCommands::AddCommand(const char* pName, const char* pUsage, const char* pDescription,
                                 ConsoleCommandHandler handler)
{
    ZUN_ASSERT_MSG(pName != nullptr, "pName");
    m_console.RegisterCommand(pName, std::move(handler), -1);
    AddHelp(pName, pUsage, pDescription);
}

void ConsoleCommands::AddHelp(const char* pName, const char* pUsage, const char* pDescription)
{
    ZUN_ASSERT_MSG(pName != nullptr, "pName");
    ZUN_ASSERT_MSG(pUsage != nullptr, "pUsage");
    ZUN_ASSERT_MSG(pDescription != nullptr, "pDescription");
    const std::string_view name(pName);
    const auto at = std::lower_bound(m_help.begin(), m_help.end(), name,
                                     [](const auto& entry, std::string_view n) { return std::string_view(entry.first) < n; });
    if (at != m_help.end() && std::string_view(at->first) == name) {
        return;
    }
    m_help.insert(at, {vmk::string(name), ConsoleCommandHelp{vmk::string(pUsage), vmk::string(pDescription)}});
}

void ConsoleCommands::AddHandler(const char* pName, ConsoleCommandHandler handler)
{
    ZUN_ASSERT_MSG(pName != nullptr, "pName");
    m_console.RegisterCommand(pName, std::move(handler), -1);
}

const ConsoleCommandHelp* ConsoleCommands::FindHelp(std::string_view name) const
{
    const auto at = std::lower_bound(m_help.begin(), m_help.end(), name,
                                     [](const auto& entry, std::string_view n) { return std::string_view(entry.first) < n; });
    return at != m_help.end() && std::string_view(at->first) == name ? &at->second : nullptr;
}

void ConsoleCommands::ForEachHelp(
    const std::function<void(const vmk::string&, const ConsoleCommandHelp&)>& function) const
{
    for (const auto& [name, help] : m_help) {
        function(name, help);
    }
}

std::optional<int32_t> ConsoleCommands::ParseInt(std::string_view text)
{
    if (!text.empty() && text[0] == '+') {
        text.remove_prefix(1);
    }
    int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

void ConsoleCommands::PrintUsageGuide()
{
    m_console.PrintInfo("== Cheat commands ==");
    vmk::string names;
    for (const auto& [name, help] : m_help) {
        if (!names.empty()) {
            names += ", ";
        }
        names += name;
    }
    if (names.empty()) {
        m_console.PrintError("None found.");
    } else {
        m_console.AddOutputLine(names, Console::KIND_PLAIN);
        m_console.PrintInfo(" ");
        m_console.PrintInfo("<col=ffa0ff>? <lt>command<gt></col> : get usage and description of a command.");
    }
    m_console.PrintInfo("<col=ffa0ff>~<lt>debugprocname<gt></col> : run a named debugproc.");
    m_console.PrintInfo("<col=ffa0ff>cls</col> : clear the output window.");
    m_console.PrintInfo(" ");
}

void ConsoleCommands::SetOptionInt(const char* pName, int32_t value)
{
    ClientServices& services = m_client.GetServices();
    if (!services.m_pDeviceOptions->SetValue(pName, value)) {
        services.m_pGameOptions->SetValue(pName, value);
    }
}

int32_t ConsoleCommands::GetOptionInt(const char* pName, int32_t defaultValue) const
{
    ClientServices& services = m_client.GetServices();
    OptionStore* pDevice = services.m_pDeviceOptions->GetStore();
    if (pDevice != nullptr && pDevice->FindOption(pName) != nullptr) {
        return services.m_pDeviceOptions->GetValue(pName, defaultValue);
    }
    return services.m_pGameOptions->GetValue(pName, defaultValue);
}

void ConsoleCommands::Message(std::string_view text)
{
    m_client.AddMessage(Client::CHAT_TYPE_CONSOLE, "", text);
}

} // namespace zun
