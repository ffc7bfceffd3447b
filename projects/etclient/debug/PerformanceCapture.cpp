#include "projects/etclient/debug/PerformanceCapture.h"

#include "libs/framework/frametiming/FrameClock.h"
#include "libs/hal/file/FileSystem.h"
#include "libs/hal/paths/SystemPaths.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/debug/ConsoleCommands.h"

#include <chrono>
#include <cinttypes>
#include <cstdlib>
#include <ctime>
#include <sys/stat.h>

namespace zun {

namespace {

constexpr const char* CAPTURE_SUBFOLDER = "Elder Tide Stoneveil/PerformanceData";
constexpr const char* CAPTURE_FILE = "PerformanceData.txt";

const char* const CAPTURE_USAGE_LINES[] = {
    "perfcapture start [duration] [interval] : Start capturing performance data. If a duration is passed, will "
    "log for that many milliseconds and then stop. If an interval is passed, will use that value as the log "
    "interval, otherwise, use a default (500ms).",
    "perfcapture stop : Stop logging and flushes data to disk.",
    "perfcapture clear : Delete the logfile and its folder",
    "perfcapture help : Print a message to the console explaining the usage of the command.",
};

int64_t CaptureSteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The user's documents folder: "Documents" in the home folder.
FilePath CaptureDocumentsFolder()
{
    const char* pHome = getenv("HOME");
    if (pHome != nullptr && pHome[0] != '\0') {
        return FilePath(pHome).Join("Documents");
    }
    SystemPaths::Init();
    return SystemPaths::GetUserFolder();
}

bool CaptureFolderExists(const FilePath& folder)
{
    struct stat info {};
    return stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

PerformanceCapture& PerformanceCapture::Instance()
{
    static PerformanceCapture s_instance(CaptureDocumentsFolder().Join(CAPTURE_SUBFOLDER));
    return s_instance;
}

PerformanceCapture::PerformanceCapture(FilePath folder)
    : m_folder(std::move(folder)), m_file(m_folder.Join(CAPTURE_FILE))
{
    m_sources.m_frameClockMs = [] { return FrameClock::Get().GetFrameTimeMs(); };
    m_sources.m_steadyClockMs = &CaptureSteadyMs;
    m_sources.m_frameRate = [] {
        const double step = FrameClock::Get().GetStepSeconds();
        return step > 0.0 ? float(1.0 / step) : 0.0f;
    };
    m_sources.m_triangles = [] { return 0u; };
    m_sources.m_npcCount = [] { return 0; };
    m_startMs = m_sources.m_steadyClockMs();
    // Truncated once per run; later starts append. A missing folder waits
    // for the first start, which creates it.
    if (CaptureFolderExists(m_folder)) {
        OpenLog(true);
    }
}

PerformanceCapture::~PerformanceCapture()
{
    if (m_pLog != nullptr) {
        fclose(m_pLog);
    }
}

void PerformanceCapture::BindClient(Client& client)
{
    m_sources.m_npcCount = [&client] { return client.GetNpcCount(); };
    m_sources.m_addTimer = [&client](std::function<bool()> sampler) {
        client.AddTimer(0, std::move(sampler), Client::TIMER_ID_PERFORMANCE_CAPTURE);
    };
    m_sources.m_print = [&client](const char* pText) { client.GetServices().m_pConsole->Print(1, pText); };
}

void PerformanceCapture::UnbindClient()
{
    m_sources.m_npcCount = [] { return 0; };
    m_sources.m_addTimer = nullptr;
    m_sources.m_print = nullptr;
}

bool PerformanceCapture::OpenLog(bool truncate)
{
    if (m_pLog != nullptr) {
        return true;
    }
    m_pLog = fopen(m_file.c_str(), truncate ? "w+" : "a+");
    return m_pLog != nullptr;
}

uint64_t PerformanceCapture::FrameTimeOf(float rate)
{
    if (!(rate > 0.0f)) {
        return 0;
    }
    const double time = 1000.0 / double(rate);
    return time >= 1.8e19 ? 0 : uint64_t(time);
}

void PerformanceCapture::HandleCommand(const vmk::vector<vmk::string>& arguments, vmk::string& out)
{
    out.clear();
    const auto printUsage = [this] {
        for (const char* pLine : CAPTURE_USAGE_LINES) {
            if (m_sources.m_print) {
                m_sources.m_print(pLine);
            }
        }
    };
    char text[256];
    if (arguments.empty() || arguments[0] == "help") {
        printUsage();
        out = "Successful perfcapture help command!";
        return;
    }
    const vmk::string& op = arguments[0];
    if (op == "start") {
        int64_t duration = 0;
        int64_t interval = DEFAULT_INTERVAL_MS;
        if (arguments.size() >= 2) {
            if (const std::optional<int32_t> value = ConsoleCommands::ParseInt(arguments[1])) {
                duration = *value;
            }
        }
        if (arguments.size() >= 3) {
            if (const std::optional<int32_t> value = ConsoleCommands::ParseInt(arguments[2])) {
                interval = *value;
            }
        }
        if (duration < 0 || interval <= 0) {
            return;
        }
        if (duration != 0) {
            std::snprintf(text, sizeof text,
                          "Successful perfcapture start command, duration will be %" PRId64
                          "ms and interval will be %" PRId64 "ms!",
                          duration, interval);
        } else {
            std::snprintf(text, sizeof text,
                          "Successful perfcapture start command, duration will be forever and interval will be "
                          "%" PRId64 "ms!",
                          interval);
        }
        out = text;
        Start(uint64_t(duration), interval);
    } else if (op == "stop") {
        Stop();
        m_capturing = false;
        out = "Successful perfcapture stop command!";
    } else if (op == "clear") {
        Clear();
        out = "Successful perfcapture clear command!";
    } else {
        printUsage();
        std::snprintf(text, sizeof text, "Don't recognize command %s", op.c_str());
        out = text;
    }
}

void PerformanceCapture::Start(uint64_t durationMs, int64_t intervalMs)
{
    m_remainingMs = durationMs;
    m_durationMs = durationMs;
    m_intervalMs = intervalMs;
    m_restart = true;
    if (m_startedBefore) {
        if (!CaptureFolderExists(m_folder)) {
            return;
        }
        WriteSamples();
        EmptyBuffers();
    } else {
        m_startedBefore = true;
    }
    if (!CaptureFolderExists(m_folder) && !CreateDirectories(m_folder)) {
        return;
    }
    struct stat info {};
    if (stat(m_file.c_str(), &info) != 0 && m_pLog != nullptr) {
        fclose(m_pLog);
        m_pLog = nullptr;
    }
    if (!OpenLog(false)) {
        return;
    }
    char clock[32];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    std::strftime(clock, sizeof clock, "[%R]", &local);
    std::fprintf(m_pLog, "\nETClient Perf Log Starting at %s\n", clock);
    std::fprintf(m_pLog, "Elapsed time, FPS, frametime(ms), triangle count,NPC number\n");
    std::fflush(m_pLog);
    m_capturing = true;
    m_startMs = m_sources.m_steadyClockMs();
    if (m_sources.m_addTimer) {
        m_sources.m_addTimer([this] { return Tick(); });
    }
}

bool PerformanceCapture::Tick()
{
    const int64_t now = m_sources.m_frameClockMs();
    if (m_restart) {
        m_lastSampleMs = now;
        m_restart = false;
        return true;
    }
    m_lastTickMs = now;
    if (now - m_lastSampleMs > m_intervalMs && m_capturing) {
        m_lastSampleMs = now;
        if (m_remainingMs != 0) {
            m_remainingMs = m_remainingMs > uint64_t(m_intervalMs) ? m_remainingMs - uint64_t(m_intervalMs) : 0;
        }
        Sample();
    }
    if (m_remainingMs != 0 || m_durationMs == 0) {
        return true;
    }
    Stop();
    m_capturing = false;
    return false;
}

vmk::string PerformanceCapture::ElapsedText() const
{
    const int64_t elapsed = m_sources.m_steadyClockMs() - m_startMs;
    char text[96];
    std::snprintf(text, sizeof text, "[%ih:%im:%is:%ims]", int32_t(elapsed / 3600000),
                  int32_t(elapsed / 60000 % 60), int32_t(elapsed / 1000 % 60), int32_t(elapsed % 1000));
    return vmk::string(text);
}

void PerformanceCapture::Sample()
{
    const float rate = m_sources.m_frameRate();
    m_elapsedTexts.push_back(ElapsedText());
    m_frameRates.push_back(rate);
    m_frameTimes.push_back(FrameTimeOf(rate));
    m_triangleCounts.push_back(m_sources.m_triangles());
    m_npcCounts.push_back(m_sources.m_npcCount());
    // A capture without end would otherwise keep every sample.
    if (m_frameRates.size() >= FLUSH_EVERY && CaptureFolderExists(m_folder)) {
        WriteSamples();
        EmptyBuffers();
    }
}

void PerformanceCapture::WriteSamples()
{
    if (m_pLog == nullptr) {
        return;
    }
    for (size_t i = 0; i < m_frameRates.size(); ++i) {
        std::fprintf(m_pLog, "%s, %f, %" PRIu64 ", %" PRIu32 ", %" PRId32 "\n", m_elapsedTexts[i].c_str(),
                     double(m_frameRates[i]), m_frameTimes[i], m_triangleCounts[i], m_npcCounts[i]);
    }
    std::fflush(m_pLog);
}

void PerformanceCapture::EmptyBuffers()
{
    m_elapsedTexts.clear();
    m_frameRates.clear();
    m_frameTimes.clear();
    m_triangleCounts.clear();
    m_npcCounts.clear();
}

void PerformanceCapture::Stop()
{
    if (!CaptureFolderExists(m_folder)) {
        return;
    }
    WriteSamples();
    if (m_sources.m_print) {
        m_sources.m_print("PerformanceData Capture now stopped!");
    }
    EmptyBuffers();
    m_restart = true;
}

void PerformanceCapture::Clear()
{
    if (!CaptureFolderExists(m_folder)) {
        return;
    }
    EmptyBuffers();
    m_startedBefore = false;
    if (m_pLog != nullptr) {
        fclose(m_pLog);
        m_pLog = nullptr;
    }
    if (!DeleteFile(m_file)) {
        return;
    }
    if (m_sources.m_print) {
        m_sources.m_print("Delete the performance data file successfully!");
    }
    DeletePath(m_folder);
}

} // namespace zun
