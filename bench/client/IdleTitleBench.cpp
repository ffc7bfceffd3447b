// The client at rest: the program itself, headless (offscreen video, dummy
// audio), against the local world (tools/world_server) as ./run.sh starts
// it, left at the title screen. The figure is the process's CPU time per
// second of wall time (1.0: one core busy), the main thread's share alone,
// and its threads' wake-ups per second. Nothing changes on the screen and nothing plays, so the goal is
// under 0.1 of a core. No baseline: the floor is 0.

#include <benchmark/benchmark.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// Start-up to the title against the local world, then the measured span.
constexpr auto SETTLE = std::chrono::seconds(8);
constexpr auto MEASURED = std::chrono::seconds(4);
constexpr int FIRST_WORLD = 60;
constexpr int WORLDS_TRIED = 40;

pid_t Spawn(const std::vector<std::string>& arguments, int outputFd)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

void Stop(pid_t pid)
{
    if (pid > 0) {
        kill(pid, SIGTERM);
        int status = 0;
        waitpid(pid, &status, 0);
    }
}

// The world on the content port of the first free world id; its id, or 0.
int StartWorld(pid_t& pid)
{
    for (int id = FIRST_WORLD; id < FIRST_WORLD + WORLDS_TRIED; ++id) {
        int fds[2];
        if (pipe(fds) != 0) {
            return 0;
        }
        pid = Spawn({WORLD_SERVER_PATH, "--port", std::to_string(40000 + id)}, fds[1]);
        close(fds[1]);
        char line[64] = {};
        const ssize_t got = pid > 0 ? read(fds[0], line, sizeof(line) - 1) : -1;
        close(fds[0]);
        if (got > 0) {
            return id;
        }
        Stop(pid);
        pid = -1;
    }
    return 0;
}

// CPU seconds of the process (all its threads) and its threads' context
// switches, from /proc.
bool ReadUsage(pid_t pid, double& cpuSeconds, double& switches)
{
    const std::string base = "/proc/" + std::to_string(pid);
    FILE* pStat = std::fopen((base + "/stat").c_str(), "r");
    if (pStat == nullptr) {
        return false;
    }
    char text[1024] = {};
    const size_t length = std::fread(text, 1, sizeof(text) - 1, pStat);
    std::fclose(pStat);
    const char* pAfterName = std::strrchr(text, ')');
    if (length == 0 || pAfterName == nullptr) {
        return false;
    }
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    // Fields 14 and 15 (utime, stime), counted after the name's field 2.
    if (std::sscanf(pAfterName + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) {
        return false;
    }
    cpuSeconds = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    switches = 0;
    DIR* pTasks = opendir((base + "/task").c_str());
    if (pTasks == nullptr) {
        return false;
    }
    while (dirent* pEntry = readdir(pTasks)) {
        if (pEntry->d_name[0] == '.') {
            continue;
        }
        FILE* pStatus = std::fopen((base + "/task/" + pEntry->d_name + "/status").c_str(), "r");
        if (pStatus == nullptr) {
            continue;
        }
        char row[256];
        while (std::fgets(row, sizeof(row), pStatus) != nullptr) {
            unsigned long long count = 0;
            if (std::sscanf(row, "voluntary_ctxt_switches: %llu", &count) == 1 ||
                std::sscanf(row, "nonvoluntary_ctxt_switches: %llu", &count) == 1) {
                switches += double(count);
            }
        }
        std::fclose(pStatus);
    }
    closedir(pTasks);
    return true;
}

// CPU seconds of the process's main thread alone (the one that presents
// the frames), from /proc.
bool ReadMainThreadCpu(pid_t pid, double& cpuSeconds)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/stat";
    FILE* pStat = std::fopen(path.c_str(), "r");
    if (pStat == nullptr) {
        return false;
    }
    char text[1024] = {};
    const size_t length = std::fread(text, 1, sizeof(text) - 1, pStat);
    std::fclose(pStat);
    const char* pAfterName = std::strrchr(text, ')');
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    if (length == 0 || pAfterName == nullptr ||
        std::sscanf(pAfterName + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime, &stime) != 2) {
        return false;
    }
    cpuSeconds = double(utime + stime) / double(sysconf(_SC_CLK_TCK));
    return true;
}

void IdleAtTheTitle(benchmark::State& state)
{
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    double cpuShare = 0;
    double mainShare = 0;
    double wakeUps = 0;
    for (auto _ : state) {
        pid_t world = -1;
        const int worldId = StartWorld(world);
        if (worldId == 0) {
            state.SkipWithError("the local world could not be started");
            return;
        }
        const int nowhere = open("/dev/null", O_WRONLY);
        const pid_t client = Spawn({CLIENT_PATH, std::to_string(worldId), "local", "live", "highmem", "members",
                                    "english", "tidemark"},
                                   nowhere);
        close(nowhere);
        std::this_thread::sleep_for(SETTLE);
        double cpuBefore = 0;
        double cpuAfter = 0;
        double switchesBefore = 0;
        double switchesAfter = 0;
        const auto start = std::chrono::steady_clock::now();
        double mainBefore = 0;
        double mainAfter = 0;
        const bool read = ReadUsage(client, cpuBefore, switchesBefore) && ReadMainThreadCpu(client, mainBefore);
        std::this_thread::sleep_for(MEASURED);
        const bool readAgain = ReadUsage(client, cpuAfter, switchesAfter) && ReadMainThreadCpu(client, mainAfter);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        Stop(client);
        Stop(world);
        if (client <= 0 || !read || !readAgain) {
            state.SkipWithError("the client did not run");
            return;
        }
        cpuShare = (cpuAfter - cpuBefore) / wall;
        mainShare = (mainAfter - mainBefore) / wall;
        wakeUps = (switchesAfter - switchesBefore) / wall;
        state.SetIterationTime(wall);
    }
    state.counters["cpu_cores"] = cpuShare;
    // The main thread's share of one core (goal: under 0.25 on llvmpipe).
    state.counters["main_thread_cpu_cores"] = mainShare;
    state.counters["switches_per_s"] = wakeUps;
}

} // namespace

BENCHMARK(IdleAtTheTitle)->Name("ClientIdleAtTitle/ours")->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
