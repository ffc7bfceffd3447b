// config_fetch [--ca-file PEM] URL
//
// Fetches a configuration document as the client does at start-up and prints
// what the client takes from it: the codebase, its host and the numbered
// parameters in order. Exit status 0 when the document loaded, 1 when it
// could not be fetched or has no codebase, 2 for a usage error.

#include "libs/hal/http/HTTPRequest.h"
#include "libs/tidemark/quorl3/javapal/GameShell.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

namespace {

int Usage()
{
    fprintf(stderr, "usage: config_fetch [--ca-file PEM] URL\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    const char* pUrl = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--ca-file") == 0 && i + 1 < argc) {
            zun::HTTPSettings settings;
            settings.m_caFile = argv[++i];
            zun::HTTPRequest::ApplySettings(settings);
        } else if (argv[i][0] == '-' || pUrl != nullptr) {
            return Usage();
        } else {
            pUrl = argv[i];
        }
    }
    if (pUrl == nullptr) {
        return Usage();
    }

    zun::tidemark::GameShell shell;
    shell.StartConfigLoad(pUrl);
    // The request's own time limit ends every fetch; this only guards
    // against a loop that never finishes.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    int32_t state = shell.UpdateConfigLoad();
    while (state == zun::tidemark::GameShell::CONFIG_FETCHING && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        state = shell.UpdateConfigLoad();
    }

    std::vector<std::pair<long, const char*>> params;
    for (const auto& [name, value] : shell.GetParams()) {
        params.emplace_back(strtol(name.c_str(), nullptr, 10), value.c_str());
    }
    std::sort(params.begin(), params.end());
    for (const auto& [number, value] : params) {
        printf("param %ld: %s\n", number, value);
    }
    if (state != zun::tidemark::GameShell::CONFIG_LOADED) {
        fprintf(stderr, "config_fetch: no configuration from %s (%s)\n", pUrl,
                state == zun::tidemark::GameShell::CONFIG_FAILED ? "fetch failed or no codebase" : "timed out");
        return 1;
    }
    printf("codebase: %s\n", shell.GetCodebase().c_str());
    printf("codebase host: %s\n", shell.GetCodebaseHost().c_str());
    return 0;
}
