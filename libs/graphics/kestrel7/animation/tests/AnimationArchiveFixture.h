#pragma once
// Animation files served through the client's resource provider from the
// in-memory loader: a frames, a bases and a keyframe archive, each built
// by the test. A counting provider in front records every request, and the
// animation warnings are caught.

#include "libs/graphics/kestrel7/animation/AnimationWarnings.h"
#include "libs/xr4/DataStatus.h"
#include "libs/xr4/Xr4ArchiveSetSettings.h"
#include "libs/xr4/Xr4ResourceProvider.h"
#include "projects/etclient/startup/TidemarkXr4ResourceProvider.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

namespace zun::graphics::testing_animation {

// Forwards to the client's provider and records the requests.
class CountingProvider final : public Xr4ResourceProvider {
public:
    explicit CountingProvider(Xr4ResourceProvider* pInner) : Xr4ResourceProvider(Config{}), m_pInner(pInner) {}

    const DataStatus* GetIndex(const Xr4Index*& pIndex, const Xr4Archive& archive) override
    {
        ++indexRequests;
        if (indexAnswer != nullptr) {
            return indexAnswer;
        }
        return m_pInner->GetIndex(pIndex, archive);
    }
    const DataStatus* RequestFile(const Xr4Archive& archive, int32_t group, int32_t file, const Priority* pPriority,
                                  bool urgent) override
    {
        requests.emplace_back(archive.m_archiveId, group, file);
        return m_pInner->RequestFile(archive, group, file, pPriority, urgent);
    }
    const DataStatus* GetFile(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive, int32_t group,
                              int32_t file, const Priority* pPriority, bool urgent, bool eraseAfter,
                              bool wait) override
    {
        fetches.emplace_back(archive.m_archiveId, group, file);
        return m_pInner->GetFile(bytes, archive, group, file, pPriority, urgent, eraseAfter, wait);
    }

    int32_t Count(const std::vector<std::tuple<int32_t, int32_t, int32_t>>& list, int32_t archive,
                  int32_t group) const
    {
        int32_t count = 0;
        for (const auto& [a, g, f] : list) {
            count += a == archive && g == group ? 1 : 0;
        }
        return count;
    }

    // Set: GetIndex answers it (and no index).
    const DataStatus* indexAnswer = nullptr;
    int32_t indexRequests = 0;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> requests;
    std::vector<std::tuple<int32_t, int32_t, int32_t>> fetches;

private:
    Xr4ResourceProvider* m_pInner;
};

class AnimationArchiveFixture : public ::testing::Test {
protected:
    // The archive ids of this test (the client's own are in
    // docs/engine-animation.md).
    static constexpr int32_t FRAMES = 0;
    static constexpr int32_t BASES = 1;
    static constexpr int32_t KEYFRAMES = 3;

    void SetUp() override
    {
        s_warnings.clear();
        m_previousSink = g_animationWarnings.SetSink([](const char* message) { s_warnings.emplace_back(message); });
        m_frameArchive.m_archiveId = FRAMES;
        m_baseArchive.m_archiveId = BASES;
        m_keyFrameArchive.m_archiveId = KEYFRAMES;
    }
    void TearDown() override { g_animationWarnings.SetSink(m_previousSink); }

    // Serves the three archives as built so far.
    void Open()
    {
        m_loader.AddArchive(FRAMES, m_frames);
        m_loader.AddArchive(BASES, m_bases);
        m_loader.AddArchive(KEYFRAMES, m_keyFrames);
        m_loader.SetMasterIndexFromIndexes();
        ASSERT_NE(m_loader.Open(FRAMES), nullptr);
        ASSERT_NE(m_loader.Open(BASES), nullptr);
        ASSERT_NE(m_loader.Open(KEYFRAMES), nullptr);
        m_loader.Update();
        m_loader.Update();
    }

    static const std::vector<std::string>& Warnings() { return s_warnings; }

    testcontent::ArchiveBuilder m_frames;
    testcontent::ArchiveBuilder m_bases;
    testcontent::ArchiveBuilder m_keyFrames;
    testcontent::MemoryLoader m_loader;
    TidemarkXr4ResourceProvider m_client{nullptr, &m_loader};
    CountingProvider m_provider{&m_client};
    Xr4Archive m_frameArchive;
    Xr4Archive m_baseArchive;
    Xr4Archive m_keyFrameArchive;

private:
    static inline std::vector<std::string> s_warnings;
    WarningChannel::Sink m_previousSink = nullptr;
};

} // namespace zun::graphics::testing_animation
