#include "libs/tidemark/sv2lib/configdecoder/tests/ConfigTypeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using namespace zun::tidemark;
using zun::testcontent::Bytes;
using zun::testcontent::ConfigRecord;
using zun::testcontent::SeqFields;
using zun::tidemark::testing_support::ConfigTypeTest;

using SeqTypeTest = ConfigTypeTest;

constexpr int32_t SEQUENCES = ConfigGroups::SEQ;

TEST_F(SeqTypeTest, DefaultsAndMissingFiles)
{
    m_archive.Add(SEQUENCES, 0, Bytes{0});
    OpenAll();
    // A record of only its end, and one whose file is missing.
    for (int32_t id : {0, 5, -1}) {
        SCOPED_TRACE(id);
        const vmk::shared_ptr<SeqType> seq = SeqType::Get(id);
        ASSERT_TRUE(seq);
        EXPECT_EQ(seq->GetFrameCount(), 0);
        EXPECT_EQ(seq->priority, 5);
        EXPECT_EQ(seq->maxLoops, 99);
        EXPECT_EQ(seq->replayMode, 2);
        EXPECT_EQ(seq->loopOffset, -1);
        EXPECT_EQ(seq->movingMode, 0);
        EXPECT_EQ(seq->standingMode, 0);
        EXPECT_EQ(seq->skeletalAnimId, -1);
        EXPECT_FALSE(seq->UsesSkeleton());
        EXPECT_EQ(seq->overrideSlot5, -1);
        EXPECT_EQ(seq->overrideSlot3, -1);
        EXPECT_FALSE(seq->extendsFootprint);
        EXPECT_EQ(SeqType::Get(id).get(), seq.get()) << "cached";
    }
}

// The movement modes: derived from the masks unless given.
TEST_F(SeqTypeTest, MovementModesAreDerivedUnlessGiven)
{
    struct Case {
        const char* name;
        Bytes file;
        int32_t moving;
        int32_t standing;
    };
    const Case cases[] = {
        {"no masks", {5, 9, 0}, 0, 0},
        {"3 with n = 0", {3, 0, 0}, 2, 2},
        {"17 with n = 0", {17, 0, 0}, 2, 2},
        {"3 with labels", {3, 2, 1, 4, 0}, 2, 2},
        {"explicit 9 = 0 over a mask", {3, 0, 9, 0, 0}, 0, 2},
        {"explicit 10 = 0 over a mask", {17, 1, 3, 10, 0, 0}, 2, 0},
        {"explicit 9 = 1, 10 = 2 without masks", {9, 1, 10, 2, 0}, 1, 2},
        {"explicit 9 before the mask is still kept", {9, 1, 3, 0, 0}, 1, 2},
    };
    for (int32_t id = 0; id < int32_t(std::size(cases)); ++id) {
        m_archive.Add(SEQUENCES, id, cases[id].file);
    }
    OpenAll();
    for (int32_t id = 0; id < int32_t(std::size(cases)); ++id) {
        SCOPED_TRACE(cases[id].name);
        const vmk::shared_ptr<SeqType> seq = SeqType::Get(id);
        EXPECT_EQ(seq->movingMode, cases[id].moving);
        EXPECT_EQ(seq->standingMode, cases[id].standing);
    }
    EXPECT_EQ(SeqType::Get(1)->maskLabels, (vmk::vector<int32_t>{SeqType::MASK_LABELS_END}));
    EXPECT_EQ(SeqType::Get(3)->maskLabels, (vmk::vector<int32_t>{1, 4, SeqType::MASK_LABELS_END}));
    const vmk::shared_ptr<SeqType> zeros = SeqType::Get(2);
    ASSERT_EQ(zeros->skeletalMask.size(), 256u);
    EXPECT_EQ(std::count(zeros->skeletalMask.begin(), zeros->skeletalMask.end(), 1), 0);
}

TEST_F(SeqTypeTest, EveryFieldDecodesFromItsOpcode)
{
    SeqFields f;
    f.frames = std::vector<SeqFields::Frame>{{3, 0x0102, 0x0304}, {4, 0xFFFF, 0xFFFF}, {0, 0, 7}};
    f.loopOffset = 2;
    f.extendsFootprint = true;
    f.priority = 9;
    f.overrideSlot5 = 65535;
    f.overrideSlot3 = 12;
    f.maxLoops = 3;
    f.replayMode = 0;
    f.overlayFrames = std::vector<std::pair<uint16_t, uint16_t>>{{5, 0xFFFF}};
    f.frameSounds = std::vector<uint32_t>{0x123456, 0};
    f.skeletalAnimId = -5;
    f.skeletalRange = std::pair<uint16_t, uint16_t>{10, 4};
    f.skeletalMask = std::vector<uint8_t>{0, 255, 255};
    m_archive.Add(SEQUENCES, 1, ConfigRecord(f));
    // 15 twice: only the second list, whose repeated key frame keeps the
    // later sound.
    m_archive.Add(SEQUENCES, 2, Bytes{15, 0, 1, 0, 1, 0, 0, 7,                                  //
                                  15, 0, 3, 0, 2, 0x11, 0x22, 0x33, 0, 4, 0, 0, 1, 0, 2, 0xAA, 0xBB, 0xCC, //
                                  14, 0, 0, 0, 6, 0});
    OpenAll();

    const vmk::shared_ptr<SeqType> seq = SeqType::Get(1);
    EXPECT_EQ(seq->frameIds, (vmk::vector<int32_t>{0x01020304, int32_t(0xFFFFFFFFu), 7}));
    EXPECT_EQ(seq->frameDelays, (vmk::vector<int32_t>{3, 4, 0}));
    EXPECT_EQ(seq->loopOffset, 2);
    EXPECT_TRUE(seq->extendsFootprint);
    EXPECT_EQ(seq->priority, 9);
    EXPECT_EQ(seq->overrideSlot5, 65535) << "65535 is a body slot value, not none";
    EXPECT_EQ(seq->overrideSlot3, 12);
    EXPECT_EQ(seq->maxLoops, 3);
    EXPECT_EQ(seq->replayMode, 0);
    EXPECT_EQ(seq->overlayFrameIds, (vmk::vector<int32_t>{0x0005FFFF}));
    EXPECT_EQ(seq->frameSounds, (vmk::vector<int32_t>{0x123456, 0}));
    EXPECT_EQ(seq->skeletalAnimId, -5);
    EXPECT_FALSE(seq->UsesSkeleton());
    EXPECT_EQ(seq->GetSkeletalLength(), -6) << "end below start";
    ASSERT_EQ(seq->skeletalMask.size(), 256u);
    EXPECT_EQ(seq->skeletalMask[0], 1);
    EXPECT_EQ(seq->skeletalMask[255], 1);
    EXPECT_EQ(std::count(seq->skeletalMask.begin(), seq->skeletalMask.end(), 1), 2);
    EXPECT_EQ(seq->movingMode, 2);

    const vmk::shared_ptr<SeqType> sounds = SeqType::Get(2);
    EXPECT_EQ(sounds->skeletalSounds.size(), 2u);
    EXPECT_EQ(sounds->skeletalSounds.count(1), 0u) << "the first list is gone";
    EXPECT_EQ(sounds->skeletalSounds.at(2), 0xAABBCC);
    EXPECT_EQ(sounds->skeletalSounds.at(4), 0x000001);
    EXPECT_TRUE(sounds->UsesSkeleton());
    EXPECT_EQ(sounds->skeletalAnimId, 6);
}

// The per-frame lists may be shorter than the frames (or there may be no
// frames at all): the accessors answer "none" past a list's end.
TEST_F(SeqTypeTest, PerFrameReadsStayInsideTheirLists)
{
    SeqFields f;
    f.frames = std::vector<SeqFields::Frame>{{5, 1, 1}, {6, 1, 2}, {7, 1, 3}};
    f.frameSounds = std::vector<uint32_t>{0x000110};
    f.overlayFrames = std::vector<std::pair<uint16_t, uint16_t>>{{2, 8}};
    m_archive.Add(SEQUENCES, 0, ConfigRecord(f));
    m_archive.Add(SEQUENCES, 1, Bytes{1, 0, 0, 0}); // opcode 1 with n = 0
    OpenAll();

    const vmk::shared_ptr<SeqType> seq = SeqType::Get(0);
    ASSERT_EQ(seq->GetFrameCount(), 3);
    struct Case {
        int32_t frame;
        int32_t delay;
        int32_t sound;
        int32_t overlay;
    };
    const Case cases[] = {
        {0, 5, 0x110, 0x00020008}, {2, 7, 0, -1}, {3, 0, 0, -1}, {-1, 0, 0, -1}, {INT32_MAX, 0, 0, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(seq->GetFrameDelay(c.frame), c.delay);
        EXPECT_EQ(seq->GetFrameSound(c.frame), c.sound);
        EXPECT_EQ(seq->GetOverlayFrameId(c.frame), c.overlay);
    }
    for (int32_t id : {1, 9}) {
        const vmk::shared_ptr<SeqType> empty = SeqType::Get(id);
        EXPECT_EQ(empty->GetFrameCount(), 0);
        EXPECT_EQ(empty->GetFrameDelay(0), 0);
        EXPECT_EQ(empty->GetFrameSound(0), 0);
        EXPECT_EQ(empty->GetOverlayFrameId(0), -1);
    }
}

TEST_F(SeqTypeTest, AFileCutAtAnyByteKeepsTheDefaults)
{
    SeqFields f;
    f.frames = std::vector<SeqFields::Frame>{{3, 1, 2}, {4, 5, 6}};
    f.loopOffset = 1;
    f.maskLabels = std::vector<uint8_t>{1};
    f.priority = 7;
    f.movingMode = 1;
    f.overlayFrames = std::vector<std::pair<uint16_t, uint16_t>>{{1, 1}};
    f.frameSounds = std::vector<uint32_t>{0x10};
    f.skeletalAnimId = 4;
    f.skeletalSounds = std::vector<std::pair<uint16_t, uint32_t>>{{1, 2}};
    f.skeletalRange = std::pair<uint16_t, uint16_t>{1, 3};
    f.skeletalMask = std::vector<uint8_t>{2};
    const Bytes whole = ConfigRecord(f);
    for (size_t length = 0; length < whole.size(); ++length) {
        m_archive.Add(SEQUENCES, int32_t(length), Bytes(whole.begin(), whole.begin() + long(length)));
    }
    m_archive.Add(SEQUENCES, int32_t(whole.size()), whole);
    // Counts the bytes cannot hold fail before anything is sized by them.
    m_archive.Add(SEQUENCES, 1000, Bytes{1, 0xFF, 0xFF, 0});
    m_archive.Add(SEQUENCES, 1001, Bytes{15, 0xFF, 0xFF, 0});
    OpenAll();
    const auto hasDefaults = [](const SeqType& s) {
        return s.frameIds.empty() && s.frameDelays.empty() && s.loopOffset == -1 && s.maskLabels.empty() &&
               s.priority == 5 && s.movingMode == 0 && s.standingMode == 0 && s.overlayFrameIds.empty() &&
               s.frameSounds.empty() && s.skeletalAnimId == -1 && s.skeletalSounds.empty() &&
               s.skeletalRangeEnd == 0 && s.skeletalMask.empty();
    };
    for (size_t length = 0; length < whole.size(); ++length) {
        EXPECT_TRUE(hasDefaults(*SeqType::Get(int32_t(length)))) << "cut at " << length;
    }
    const vmk::shared_ptr<SeqType> full = SeqType::Get(int32_t(whole.size()));
    EXPECT_FALSE(hasDefaults(*full));
    EXPECT_EQ(full->movingMode, 1);
    EXPECT_EQ(full->standingMode, 2);
    EXPECT_TRUE(hasDefaults(*SeqType::Get(1000)));
    EXPECT_TRUE(hasDefaults(*SeqType::Get(1001)));
    EXPECT_EQ(Warnings().size(), 1u) << "the first cut file of the type";
}

} // namespace
