#include "platform/uikit/openurl/SystemURLOpener.h"

#include "platform/uikit/app/Video.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace zun::platform {

namespace {

constexpr const char* DESKTOP_OPENER = "xdg-open";

std::mutex g_mutex;
vmk::vector<vmk::string> g_opened;
vmk::string g_program;

void Spawn(const vmk::string& program, const vmk::string& url)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The opener reads nothing of ours.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(url.c_str()), nullptr};
    pid_t child = 0;
    const int result = posix_spawnp(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        fprintf(stderr, "url: cannot start %s: %s\n", program.c_str(), strerror(result));
        return;
    }
    // Reaped in the background: the caller does not wait for the browser.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) == -1 && errno == EINTR) {
        }
    }).detach();
}

} // namespace

void OpenURLInSystem(std::string_view url)
{
    vmk::string program;
    {
        std::lock_guard lock(g_mutex);
        g_opened.emplace_back(url);
        program = g_program;
    }
    if (url == APPLICATION_SETTINGS_URL) {
        return;
    }
    if (program.empty()) {
        if (!HasDesktop()) {
            return;
        }
        program = DESKTOP_OPENER;
    }
    Spawn(program, vmk::string(url));
}

vmk::vector<vmk::string> TakeOpenedURLs()
{
    std::lock_guard lock(g_mutex);
    vmk::vector<vmk::string> opened;
    opened.swap(g_opened);
    return opened;
}

void SetURLOpenerProgram(const char* program)
{
    std::lock_guard lock(g_mutex);
    g_program = program != nullptr ? program : "";
}

} // namespace zun::platform
