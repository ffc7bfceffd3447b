// Loading and saving the client's 20-line preferences file (DeviceOptions)
// against what a user would otherwise write:
//   Load: std::ifstream, std::getline, the name up to the first blank and
//     std::strtol of the rest into one field per option (strings copied);
//   Save: the same bytes written once to a temporary file, fsync'd, closed
//     and renamed over the file, then the folder fsync'd so that the rename
//     itself is durable (the store's own sync policy).
// Both sides read and write the same file in a fresh folder under TMPDIR.

#include "libs/hal/file/File.h"
#include "libs/tidemark/quorl3/client/platform/PreferenceFiles.h"
#include "projects/etclient/options/DeviceOptions.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

using zun::DeviceOptions;

// A folder of its own for the run, removed at exit.
class BenchFolder {
public:
    BenchFolder()
    {
        const char* pBase = std::getenv("TMPDIR");
        std::string pattern = std::string(pBase != nullptr && *pBase != '\0' ? pBase : "/tmp") + "/optbench.XXXXXX";
        if (mkdtemp(pattern.data()) != nullptr) {
            m_path = pattern;
        }
    }
    ~BenchFolder()
    {
        std::remove(FilePath().c_str());
        std::remove((FilePath() + ".tmp").c_str());
        rmdir(m_path.c_str());
    }
    const std::string& Path() const { return m_path; }
    std::string FilePath() const { return m_path + "/preferences_client.dat"; }

private:
    std::string m_path;
};

BenchFolder& Folder()
{
    static BenchFolder folder;
    return folder;
}

// The store of the bench folder, with values off their defaults so that
// every line carries something, its file written.
DeviceOptions& Store()
{
    static DeviceOptions* s_pStore = [] {
        auto* pStore = new DeviceOptions(zun::FilePath(Folder().Path().c_str()), "optbench", "/tmp/shots");
        pStore->m_fpsLimit.Set(60, false);
        pStore->m_brightness.Set(3, false);
        pStore->m_cachedUserName.Set(vmk::string("player_name"), false);
        pStore->m_lastWorldId.Set(301, false);
        pStore->m_windowWidth.Set(1280, false);
        pStore->m_windowHeight.Set(720, false);
        pStore->m_drawDistance.Set(40, false);
        pStore->Save();
        return pStore;
    }();
    return *s_pStore;
}

// One field per line of the file, in file order.
struct PlainPreferences {
    std::array<long, 20> m_numbers{};
    std::array<std::string, 20> m_texts;
};

void LoadPlain(const std::string& path, PlainPreferences& out)
{
    std::ifstream in(path);
    std::string line;
    size_t index = 0;
    while (std::getline(in, line) && index < out.m_numbers.size()) {
        const size_t blank = line.find_first_of(" \t");
        if (blank == std::string::npos) {
            continue;
        }
        const char* pValue = line.c_str() + blank + 1;
        char* pEnd = nullptr;
        out.m_numbers[index] = std::strtol(pValue, &pEnd, 10);
        if (pEnd == pValue) {
            out.m_texts[index].assign(pValue);
        }
        ++index;
    }
}

bool SavePlain(const std::string& path, const std::string& bytes)
{
    const std::string temporary = path + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return false;
    }
    const bool written = write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size()) && fsync(fd) == 0;
    const bool closed = close(fd) == 0;
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        return false;
    }
    const int folder = open(path.substr(0, path.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        fsync(folder);
        close(folder);
    }
    return true;
}

void LoadOurs(benchmark::State& state)
{
    DeviceOptions& store = Store();
    const zun::FilePath& path = store.GetPath();
    for (auto _ : state) {
        std::unique_ptr<zun::File> pFile =
            zun::tidemark::OpenPreferencesForRead(path, DeviceOptions::FILE_SUFFIX, "optbench");
        if (pFile == nullptr) {
            state.SkipWithError("the preferences file does not open");
            return;
        }
        store.Load(*pFile);
        pFile->Close();
        benchmark::DoNotOptimize(store.m_windowWidth.GetValue());
    }
}

void LoadStd(benchmark::State& state)
{
    Store();
    const std::string path = Folder().FilePath();
    PlainPreferences preferences;
    for (auto _ : state) {
        LoadPlain(path, preferences);
        benchmark::DoNotOptimize(preferences.m_numbers.data());
    }
    if (std::find(preferences.m_numbers.begin(), preferences.m_numbers.end(), 1280) == preferences.m_numbers.end()) {
        state.SkipWithError("the plain parse missed WindowWidth");
    }
}

void SaveOurs(benchmark::State& state)
{
    DeviceOptions& store = Store();
    for (auto _ : state) {
        if (!store.Save()) {
            state.SkipWithError("save failed");
            return;
        }
    }
}

void SaveStd(benchmark::State& state)
{
    const vmk::string text = Store().BuildText();
    const std::string bytes(text.data(), text.size());
    const std::string path = Folder().FilePath();
    for (auto _ : state) {
        if (!SavePlain(path, bytes)) {
            state.SkipWithError("save failed");
            return;
        }
    }
}

} // namespace

BENCHMARK(LoadOurs)->Name("PreferencesLoad/ours");
BENCHMARK(LoadStd)->Name("PreferencesLoad/base:std_getline_strtol");
BENCHMARK(SaveOurs)->Name("PreferencesSave/ours")->UseRealTime();
BENCHMARK(SaveStd)->Name("PreferencesSave/base:posix_write_fsync_rename")->UseRealTime();

BENCHMARK_MAIN();
