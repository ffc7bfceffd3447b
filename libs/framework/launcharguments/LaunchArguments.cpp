#include "libs/framework/launcharguments/LaunchArguments.h"

#include "libs/vmk/StringRoutines.h"

namespace zun {

const LaunchArguments::LaunchKey LaunchArguments::LAUNCH_KEYS[NUM_LAUNCH_VALUES] = {
    {"worldid", "1"},      {"modewhere", "live"}, {"contentmode", "live"}, {"mem", "highmem"},
    {"members", "members"}, {"lang", "english"},   {"modegame", "tidemark"},
};

namespace {

// Argument that makes the rest of the list development noise.
constexpr std::string_view DEBUG_MODE_ARGUMENT = "-NSDocumentRevisionsDebugMode";
constexpr std::string_view KEY_VALUE_MARKER = "android";
constexpr std::string_view OPTION_PREFIX = "--";

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

void SetDefaults(vmk::vector<vmk::string>& list)
{
    list.clear();
    for (const LaunchArguments::LaunchKey& key : LaunchArguments::LAUNCH_KEYS) {
        list.emplace_back(key.m_default);
    }
}

} // namespace

vmk::vector<vmk::string> LaunchArguments::Build(const SystemInitParams& params)
{
    vmk::vector<vmk::string> list;
    SetDefaults(list);
    const vmk::vector<vmk::string>& arguments = params.GetArguments();
    if (arguments.size() < 2) {
        return list;
    }
    if (EqualsIgnoreCase(arguments[0], KEY_VALUE_MARKER)) {
        BuildKeyValue(arguments, list);
    } else {
        BuildPositional(arguments, list);
    }
    return list;
}

void LaunchArguments::BuildPositional(const vmk::vector<vmk::string>& arguments, vmk::vector<vmk::string>& list)
{
    bool passThrough = false;
    for (size_t index = 1; index < arguments.size(); ++index) {
        const vmk::string& argument = arguments[index];
        if (StartsWith(argument, URL_SCHEME_NAME)) {
            list.push_back(argument);
            passThrough = true;
        } else if (EqualsIgnoreCase(argument, DEBUG_MODE_ARGUMENT)) {
            return;
        } else if (passThrough || StartsWith(argument, OPTION_PREFIX)) {
            list.push_back(argument);
            passThrough = true;
        } else if (index - 1 < static_cast<size_t>(NUM_LAUNCH_VALUES)) {
            list[index - 1] = argument;
        } else {
            // More plain values than launch keys: kept behind the seven
            // values, in order, for the client to judge.
            list.push_back(argument);
        }
    }
}

void LaunchArguments::BuildKeyValue(const vmk::vector<vmk::string>& arguments, vmk::vector<vmk::string>& list)
{
    size_t k = 1;
    while (k < arguments.size()) {
        const vmk::string& argument = arguments[k];
        if (StartsWith(argument, URL_PREFIX)) {
            list.push_back(argument);
            k += 1;
            continue;
        }
        if (k + 1 == arguments.size()) {
            return; // a key without a value
        }
        bool known = false;
        for (int32_t position = 0; position < NUM_LAUNCH_VALUES; ++position) {
            if (EqualsIgnoreCase(argument, LAUNCH_KEYS[position].m_key)) {
                list[position] = arguments[k + 1];
                known = true;
                break;
            }
        }
        if (!known) {
            list.push_back(argument);
            list.push_back(arguments[k + 1]);
        }
        k += 2;
    }
}

bool LaunchArguments::HandOver(GameClientInterface& client, const vmk::vector<vmk::string>& list)
{
    vmk::Array<vmk::string> array(list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        array[i] = list[i];
    }
    if (client.ParseCommandLine(array)) {
        return true;
    }
    vmk::Array<vmk::string> defaults(NUM_LAUNCH_VALUES);
    for (int32_t i = 0; i < NUM_LAUNCH_VALUES; ++i) {
        defaults[i] = LAUNCH_KEYS[i].m_default;
    }
    return client.ParseCommandLine(defaults);
}

} // namespace zun
