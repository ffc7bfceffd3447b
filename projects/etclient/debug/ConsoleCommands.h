#pragma once
// The developer console's command registry: one help record per documented
// command (sorted by name, byte order) and the registration of the command
// handlers with the engine console, by set: the public set for every
// player; for a privilege level above 1 the admin set, the render-debug set
// (with the client's render-debug switch) and the scene set. A name without
// a handler (the admin commands the game server performs, "~" procs) goes
// to the console's fallback, which sends it to the server in game. One per
// registration, owned by the DebugConsole. Logic thread only.

#include "libs/console/Console.h"
#include "projects/etclient/debug/ConsoleCommandHelp.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

namespace zun {

class Client;
class DebugConsole;
class IOption;

class ConsoleCommands {
public:
    using Arguments = vmk::vector<vmk::string>;

    // Registers the sets for a privilege level: the public set always;
    // above 1 the admin set, the render-debug set (with the client's
    // render-debug switch) and the scene set.
    ConsoleCommands(DebugConsole& console, int32_t privilegeLevel);

    void AddCommand(const char* pName, const char* pUsage, const char* pDescription, ConsoleCommandHandler handler);
    void AddHelp(const char* pName, const char* pUsage, const char* pDescription);
    void AddHandler(const char* pName, ConsoleCommandHandler handler);
    const ConsoleCommandHelp* FindHelp(std::string_view name) const;
    void ForEachHelp(const std::function<void(const vmk::string&, const ConsoleCommandHelp&)>& function) const;
    size_t GetHelpCount() const { return m_help.size(); }

    // A signed decimal integer and nothing else.
    static std::optional<int32_t> ParseInt(std::string_view text);

private:
    void RegisterPublic();
    void RegisterAdmin();
    void RegisterRenderDebug();
    void RegisterScene();
    void PrintUsageGuide();
    // Sets an option of the device store, else of the game store, through
    // its integer value; the range kind clamps.
    void SetOptionInt(const char* pName, int32_t value);
    int32_t GetOptionInt(const char* pName, int32_t defaultValue) const;
    void Message(std::string_view text);

    DebugConsole& m_console;
    Client& m_client;
    vmk::vector<std::pair<vmk::string, ConsoleCommandHelp>> m_help;
};

} // namespace zun
