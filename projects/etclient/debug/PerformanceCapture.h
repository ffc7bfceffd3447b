#pragma once
// The perfcapture console command: at a fixed interval records the frame
// rate, frame time, triangle count and NPC count of the running client and
// appends them to "PerformanceData.txt" in the documents folder
// (docs/performance-capture.md), at a stop, a restart or the end of a
// limited capture, and every 1000 samples of a long one. A client timer
// (id 6) takes the samples. One instance for the run; logic thread only.

#include "libs/hal/file/FilePath.h"
#include "libs/vmk/Containers.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace zun {

class Client;

class PerformanceCapture {
public:
    static constexpr int64_t DEFAULT_INTERVAL_MS = 500;
    // Samples kept in memory before they are appended to the file.
    static constexpr size_t FLUSH_EVERY = 1000;

    // What a sample reads, and where the capture's timer goes; the client's
    // by default, a test's in tests.
    struct Sources {
        std::function<int64_t()> m_frameClockMs;
        std::function<int64_t()> m_steadyClockMs;
        std::function<float()> m_frameRate;
        std::function<uint32_t()> m_triangles;
        std::function<int32_t()> m_npcCount;
        // Installs the sampler as the timer of id 6, delay 0.
        std::function<void(std::function<bool()>)> m_addTimer;
        // Prints a plain line in the developer console.
        std::function<void(const char*)> m_print;
    };

    static PerformanceCapture& Instance();

    // `folder` holds the log file; the sources are the client's until
    // SetSources.
    explicit PerformanceCapture(FilePath folder);
    ~PerformanceCapture();
    PerformanceCapture(const PerformanceCapture&) = delete;
    PerformanceCapture& operator=(const PerformanceCapture&) = delete;

    void SetSources(Sources sources) { m_sources = std::move(sources); }
    // Takes its sources from the client (its NPC count, its timers, its
    // console).
    void BindClient(Client& client);
    // Drops what BindClient took (the client goes).
    void UnbindClient();

    void HandleCommand(const vmk::vector<vmk::string>& arguments, vmk::string& out);
    void Start(uint64_t durationMs, int64_t intervalMs);
    void Stop();
    void Clear();
    // The sampler; false when a limited capture has run out.
    bool Tick();
    void Sample();
    void WriteSamples();
    // "[%ih:%im:%is:%ims]" of the steady time since the start.
    vmk::string ElapsedText() const;

    bool IsCapturing() const { return m_capturing; }
    size_t GetSampleCount() const { return m_frameRates.size(); }
    const FilePath& GetFile() const { return m_file; }
    // 1000 / rate truncated; 0 for a rate of 0 or below (no frame yet).
    static uint64_t FrameTimeOf(float rate);

private:
    bool OpenLog(bool truncate);
    void EmptyBuffers();

    vmk::vector<vmk::string> m_elapsedTexts;
    vmk::vector<float> m_frameRates;
    vmk::vector<uint64_t> m_frameTimes;
    vmk::vector<uint32_t> m_triangleCounts;
    vmk::vector<int32_t> m_npcCounts;
    uint64_t m_remainingMs = 0;
    uint64_t m_durationMs = 0;
    int64_t m_lastSampleMs = 0;
    int64_t m_intervalMs = DEFAULT_INTERVAL_MS;
    int64_t m_lastTickMs = 0;
    int64_t m_startMs = 0;
    bool m_restart = true;
    bool m_startedBefore = false;
    bool m_capturing = false;
    FilePath m_folder;
    FilePath m_file;
    FILE* m_pLog = nullptr;
    Sources m_sources;
};

} // namespace zun
