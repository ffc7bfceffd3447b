#pragma once
// What the provider tests share: engine archives with their descriptors,
// the signed master index that lists them (signed with the fixture key, so
// the provider's default key accepts it), and a provider set-up whose
// worker starts (its runner name registered) and whose clock the test may
// move.

#include "libs/constants/EncodeType.h"
#include "libs/constants/Priority.h"
#include "libs/hal/taskrunner/TaskRunnerManager.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4Log.h"
#include "libs/xr4/Xr4ResourceProvider.h"
#include "libs/xr4/worker/Xr4WorkerThread.h"
#include "tests/support/content/ContainerWriter.h"
#include "tests/support/contentserver/EngineContent.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace xr4providertest {

using zun::Xr4Archive;
using zun::Xr4ResourceProvider;
using zun::testcontent::Bytes;
using zun::testcontent::EngineArchiveBuilder;
using zun::testcontent::EngineMasterEntry;

inline std::atomic<int64_t> g_nowMs{1000000};
inline int64_t TestClock()
{
    return g_nowMs.load();
}
inline int64_t SteadyClock()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

inline void QuietLog(const char*)
{
}

// Lets the provider's worker start.
inline void RegisterWorker()
{
    zun::TaskRunnerManager::Instance().RegisterTaskRunner(zun::Xr4WorkerThread::NAME, "xr4", {});
}

struct ArchiveSetup {
    int32_t id = 0;
    bool overHttp = false;
    zun::Xr4DiskCacheFormat format = zun::Xr4DiskCacheFormat::ZLIB_COMPRESSED;
};

// The archives, their descriptors and the master index that lists them.
class ProviderContent {
public:
    explicit ProviderContent(const std::vector<ArchiveSetup>& setups)
    {
        int32_t highest = 0;
        for (const ArchiveSetup& setup : setups) {
            highest = std::max(highest, setup.id);
        }
        m_set.m_archiveIDArray.assign(uint64_t(highest) + 1, nullptr);
        for (const ArchiveSetup& setup : setups) {
            auto descriptor = std::make_unique<Xr4Archive>();
            descriptor->m_archiveId = setup.id;
            descriptor->m_pEncodeType = zun::EncodeType::FromId(0);
            descriptor->m_overHttp = setup.overHttp;
            descriptor->m_diskFormat = setup.format;
            m_set.m_archiveIDArray[uint64_t(setup.id)] = descriptor.get();
            m_descriptors[setup.id] = std::move(descriptor);
            m_builders.emplace(setup.id, EngineArchiveBuilder(setup.id));
        }
    }

    EngineArchiveBuilder& Builder(int32_t id) { return m_builders.at(id); }
    Xr4Archive& Descriptor(int32_t id) { return *m_descriptors.at(id); }
    zun::Xr4ArchiveSetSettings& Set() { return m_set; }

    // Entry i for archive i; archives not built get an empty entry.
    Bytes MasterIndex(int32_t entries = -1) const
    {
        const int32_t count = entries >= 0 ? entries : m_builders.rbegin()->first + 1;
        std::vector<EngineMasterEntry> list(static_cast<size_t>(count));
        for (const auto& [id, builder] : m_builders) {
            if (id < count) {
                list[uint64_t(id)] = builder.MasterEntry();
            }
        }
        return zun::testcontent::WriteSignedMasterIndex(list);
    }

private:
    zun::Xr4ArchiveSetSettings m_set;
    std::map<int32_t, std::unique_ptr<Xr4Archive>> m_descriptors;
    std::map<int32_t, EngineArchiveBuilder> m_builders;
};

} // namespace xr4providertest
