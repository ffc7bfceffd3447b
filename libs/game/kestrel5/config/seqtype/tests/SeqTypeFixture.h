#pragma once
// Sequences over animation files the test writes: a configuration archive
// with empty sequence records (their fields are filled by the test through
// the list), frames, bases and keyframe sets served from memory, the list
// registered with a provider, and the frame clock driven by the test.
//
// Content: base 10 (TRANSLATE, ALPHA); frameset 3 with frames 0..2,
// frameset 7 with frame 0;
// frameset 4 with frame 0 naming a base that does not exist; base 20 (two
// joints) with keyframe set 1 (frames 0..10), set 2 (0..3) and set 5 (no
// frames).

#include "libs/constants/Language.h"
#include "libs/constants/ModeGame.h"
#include "libs/framework/frametiming/FrameClock.h"
#include "libs/game/kestrel5/assetbuilder/jobs/buildanimation/tests/TestAnimationModel.h"
#include "libs/game/kestrel5/config/ConfigProvider.h"
#include "libs/game/kestrel5/config/seqtype/SeqTypeList.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationArchiveFixture.h"
#include "libs/graphics/kestrel7/animation/tests/AnimationContent.h"
#include "tests/support/content/RecordWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace zun::game::testing_seqtype {

// Forwards to the client's provider, the index lookups of the record
// loader too, and counts every call that names an archive.
class ForwardingProvider final : public Xr4ResourceProvider {
public:
    explicit ForwardingProvider(Xr4ResourceProvider* pInner) : Xr4ResourceProvider(Config{}), m_pInner(pInner) {}

    const DataStatus* FindIndex(const Xr4Index*& pIndex, const Xr4Archive& archive) override
    {
        ++calls[archive.m_archiveId];
        return m_pInner->FindIndex(pIndex, archive);
    }
    const DataStatus* GetIndex(const Xr4Index*& pIndex, const Xr4Archive& archive) override
    {
        ++calls[archive.m_archiveId];
        return m_pInner->GetIndex(pIndex, archive);
    }
    const DataStatus* RequestFile(const Xr4Archive& archive, int32_t group, int32_t file, const Priority* pPriority,
                                  bool urgent) override
    {
        ++calls[archive.m_archiveId];
        return m_pInner->RequestFile(archive, group, file, pPriority, urgent);
    }
    const DataStatus* GetFile(vmk::shared_ptr<CheckedPacket>& bytes, const Xr4Archive& archive, int32_t group,
                              int32_t file, const Priority* pPriority, bool urgent, bool eraseAfter,
                              bool wait) override
    {
        ++calls[archive.m_archiveId];
        return m_pInner->GetFile(bytes, archive, group, file, pPriority, urgent, eraseAfter, wait);
    }

    // Calls per archive id (0..7).
    int32_t calls[8] = {};

private:
    Xr4ResourceProvider* m_pInner;
};

class SeqTypeFixture : public graphics::testing_animation::AnimationArchiveFixture {
protected:
    static constexpr int32_t CONFIG = 2;
    static constexpr int32_t RECORD_COUNT = 40;

    void SetUp() override
    {
        AnimationArchiveFixture::SetUp();
        m_configArchive.m_archiveId = CONFIG;
        SetClockMs(1000);
        for (int32_t id = 0; id < RECORD_COUNT; ++id) {
            testcontent::AddRecord(m_config, configtype::SEQ, 7, id, testcontent::Bytes{0});
        }
        testcontent::Ks5BaseDesc base;
        base.kinds = {1, 5};
        base.labels = {{0}, {0}};
        m_bases.AddFile(10, 0, testcontent::WriteKs5Base(base));
        for (uint8_t f = 0; f < 3; ++f) {
            testcontent::Ks5FrameDesc frame;
            frame.baseId = 10;
            frame.flags = {1};
            frame.values = {int32_t(f) * 4 + 1};
            m_frames.AddFile(3, f, testcontent::WriteKs5Frame(frame));
            if (f == 0) {
                m_frames.AddFile(7, 0, testcontent::WriteKs5Frame(frame));
            }
        }
        testcontent::Ks5FrameDesc orphan;
        orphan.baseId = 99;
        orphan.flags = {1};
        orphan.values = {1};
        m_frames.AddFile(4, 0, testcontent::WriteKs5Frame(orphan));
        m_bases.AddFile(20, 0, testcontent::WriteKs5Base(graphics::testing_animation::TwoJointBase()));
        m_keyFrames.AddFile(1, 0, testcontent::WriteKeyFrameSet(graphics::testing_animation::MovingSet(10)));
        m_keyFrames.AddFile(2, 0, testcontent::WriteKeyFrameSet(graphics::testing_animation::MovingSet(3)));
        m_keyFrames.AddFile(5, 0, testcontent::WriteKeyFrameSet(graphics::testing_animation::MovingSet(0)));
    }

    void TearDown() override
    {
        m_configProvider = nullptr;
        m_list = nullptr;
        AnimationArchiveFixture::TearDown();
    }

    // Opens every archive and builds the list; its records are loaded and
    // the provider is ready.
    void OpenAll()
    {
        m_loader.AddArchive(CONFIG, m_config);
        m_loader.AddArchive(FRAMES, m_frames);
        m_loader.AddArchive(BASES, m_bases);
        m_loader.AddArchive(KEYFRAMES, m_keyFrames);
        m_loader.SetMasterIndexFromIndexes();
        for (int32_t archive : {CONFIG, FRAMES, BASES, KEYFRAMES}) {
            ASSERT_NE(m_loader.Open(archive), nullptr);
        }
        m_loader.Update();
        m_loader.Update();
        SeqTypeList::AnimationArchives archives;
        archives.pBases = &m_baseArchive;
        archives.pFrames = &m_frameArchive;
        archives.pKeyFrameSets = &m_keyFrameArchive;
        m_list = vmk::make_shared<SeqTypeList>(ModeGame::TIDEMARK, Language::ENGLISH, &m_forwarding, &m_configArchive,
                                               archives);
        m_configProvider->SetTypeList<SeqType>(m_list);
        m_configProvider->SetLoadState(ConfigProvider::LOAD_STATE_READY);
        for (int tick = 0; tick < 200 && m_configProvider->Update() != DataStatus::READY; ++tick) {
            m_loader.Update();
        }
        ASSERT_TRUE(m_list->IsLoaded()) << m_list->GetLoadedCount() << " of " << m_list->GetEntryCount();
    }

    vmk::shared_ptr<SeqType> Record(int32_t id) const
    {
        vmk::shared_ptr<SeqType> record = m_list->GetRecord(uint32_t(id));
        EXPECT_NE(record, nullptr) << "record " << id;
        return record;
    }

    static void SetClockMs(int64_t ms) { FrameClock::Get().TickAt(ms * 1000000); }
    static int64_t ClockMs() { return FrameClock::Get().GetFrameTimeMs(); }

    // Advances the clock past the back-off and the loader, until `ready`
    // holds (a bounded number of steps).
    template <class F>
    bool LoadUntil(F&& ready)
    {
        for (int i = 0; i < 50; ++i) {
            if (ready()) {
                return true;
            }
            m_loader.Update();
            SetClockMs(ClockMs() + int64_t(SeqTypeList::RETRY_MS) + 1);
        }
        return ready();
    }

    testcontent::ArchiveBuilder m_config;
    ForwardingProvider m_forwarding{&m_client};
    Xr4Archive m_configArchive;
    vmk::shared_ptr<SeqTypeList> m_list;
    std::unique_ptr<ConfigProvider> m_configProvider = std::make_unique<ConfigProvider>();
};

} // namespace zun::game::testing_seqtype
