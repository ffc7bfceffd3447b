#pragma once
// Turns the process's argument list into the argument array that the game
// client applies: seven launch values at fixed positions, each with a
// default, followed by every option, launch URL and unrecognised pair.
//
// Two input forms: positional values after the program path (as the process
// arguments and the launch URL produce them), and key-value pairs when the
// first argument is "android".

#include "libs/framework/gameclient/GameClientInterface.h"
#include "libs/framework/sysinitparams/SystemInitParams.h"
#include "libs/vmk/Array.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun {

class LaunchArguments {
public:
    static constexpr int32_t NUM_LAUNCH_VALUES = 7;

    struct LaunchKey {
        const char* m_key;
        const char* m_default;
    };
    // In array order: "worldid" first, "modegame" last.
    static const LaunchKey LAUNCH_KEYS[NUM_LAUNCH_VALUES];

    static constexpr std::string_view URL_PREFIX = "quorl-jav://";
    // The positional form knows a launch URL by the scheme name alone.
    static constexpr std::string_view URL_SCHEME_NAME = "quorl-jav";

    static vmk::vector<vmk::string> Build(const SystemInitParams& params);

    // Hands the list to the client. When the client rejects it, the seven
    // defaults alone are offered once more; false when those are rejected
    // too.
    static bool HandOver(GameClientInterface& client, const vmk::vector<vmk::string>& list);

private:
    static void BuildPositional(const vmk::vector<vmk::string>& arguments, vmk::vector<vmk::string>& list);
    static void BuildKeyValue(const vmk::vector<vmk::string>& arguments, vmk::vector<vmk::string>& list);
};

} // namespace zun
