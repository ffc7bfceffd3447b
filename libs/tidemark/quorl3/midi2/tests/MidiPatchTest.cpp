#include "libs/tidemark/quorl3/midi2/MidiPatch.h"

#include "tests/support/content/MidiPatchWriter.h"

#include <gtest/gtest.h>

namespace zun::tidemark::midi2 {
namespace {

using testcontent::Bytes;
using testcontent::PatchSetDesc;
using testcontent::PatchDesc;

std::vector<uint8_t> Bytes8(const vmk::Array<uint8_t>& a)
{
    return std::vector<uint8_t>(a.begin(), a.end());
}

// Keys 0-9 without a sample, 10-29 a synthesised sound, 30-127 an encoded
// sample that loops; classes, pans and parameter sets in runs over the
// sounding keys; a volume curve and a pan curve.
PatchDesc RichPatch()
{
    PatchDesc layout;
    layout.sampleRuns = {10, 20};
    layout.sampleWords = {0, 5, 8};
    layout.keyVolumes = {63, 99};
    layout.classRuns = {5};
    layout.classValues = {0, 3};
    layout.panRuns = {3, 2};
    layout.panValues = {16, 240, 1};
    layout.paramRuns = {4, 6};
    layout.paramRefs = {0};
    PatchSetDesc full;
    full.volumeLevels = {64, 32, 0};
    full.volumeSteps = {9, 19};
    full.releaseLevels = {40};
    full.releaseSteps = {4, 5};
    full.decayRate = 10;
    full.envelopeSpeed = 7;
    full.releaseSpeed = 8;
    full.decaySpeed = 3;
    full.vibratoRate = 20;
    full.vibratoDepth = 5;
    full.vibratoDelay = 6;
    PatchSetDesc empty;
    PatchSetDesc short_;
    short_.volumeLevels = {64};
    short_.releaseSteps = {2};
    short_.vibratoRate = 3;
    layout.sets = {full, empty, short_};
    layout.volumeCurve = {{64, 32}, 20, {9}};
    layout.panCurve = {{10}, 0, {}};
    layout.pitchLow[0] = 10;
    for (int k = 1; k < 128; ++k) {
        layout.pitchLow[k] = 1;
    }
    layout.pitchHigh[64] = 1;
    layout.volume = 127;
    return layout;
}

TEST(MidiPatchTest, DecodesEveryColumnOfThePatch)
{
    const Bytes file = testcontent::WritePatch(RichPatch());
    MidiPatch patch;
    ASSERT_TRUE(patch.Decode(file.data(), file.size()));
    EXPECT_EQ(patch.m_volume, 128);

    for (int k : {0, 9, 10, 29, 30, 127}) {
        SCOPED_TRACE(k);
        const uint32_t word = k < 10 ? 0 : k < 30 ? 5 : 8;
        EXPECT_EQ(patch.m_sampleIds[k], word);
        // Words 3 and 4 loop (bit 1 of word - 1); so does "no sample".
        const bool loops = ((word - 1) & 2) != 0;
        EXPECT_EQ(patch.m_keyPitch[k], uint16_t(10 + k + (k >= 64 ? 256 : 0) + (loops ? 0x8000 : 0)));
    }
    // Key volumes: 0 without a sample, 64 and 100 by sample run, then the
    // curve: unchanged below key 20, a line to 32 by key 30, halved beyond.
    EXPECT_EQ(patch.m_keyVolume[5], 0);
    EXPECT_EQ(patch.m_keyVolume[15], 64);
    EXPECT_EQ(patch.m_keyVolume[25], 48);
    EXPECT_EQ(patch.m_keyVolume[100], 50);

    // Keys without a sample take no class and no set and advance no run.
    EXPECT_EQ(patch.m_exclusiveClass[9], 0);
    EXPECT_EQ(patch.m_keyParams[9], nullptr);
    // Stored class 0 is no class; 3 is class 2.
    EXPECT_EQ(patch.m_exclusiveClass[14], -1);
    EXPECT_EQ(patch.m_exclusiveClass[15], 2);
    // Pans: stored 16 is 128, 240 is 0, 1 is 68; the pan curve adds 2 x 10
    // and clamps past 127 to 128.
    EXPECT_EQ(patch.m_keyPan[12], 128);
    EXPECT_EQ(patch.m_keyPan[13], 20);
    EXPECT_EQ(patch.m_keyPan[15], 88);

    // Parameter runs of 4 and 6 sounding keys; the reference 0 opens set 2.
    const auto& set0 = patch.m_keyParams[10];
    const auto& set1 = patch.m_keyParams[14];
    const auto& set2 = patch.m_keyParams[20];
    ASSERT_TRUE(set0 && set1 && set2);
    EXPECT_EQ(patch.m_keyParams[13], set0);
    EXPECT_EQ(patch.m_keyParams[19], set1);
    EXPECT_EQ(patch.m_keyParams[127], set2);
    EXPECT_TRUE(set0 != set1 && set1 != set2 && set0 != set2);

    EXPECT_EQ(Bytes8(set0->m_volumeEnvelope), (std::vector<uint8_t>{0, 64, 10, 32, 30, 0}));
    EXPECT_EQ(Bytes8(set0->m_releaseEnvelope), (std::vector<uint8_t>{0, 64, 5, 40, 11, 0}));
    EXPECT_EQ(set0->m_decayRate, 10);
    EXPECT_EQ(set0->m_envelopeSpeed, 7);
    EXPECT_EQ(set0->m_releaseSpeed, 8);
    EXPECT_EQ(set0->m_decaySpeed, 3);
    EXPECT_EQ(set0->m_vibratoRate, 20);
    EXPECT_EQ(set0->m_vibratoDepth, 5);
    EXPECT_EQ(set0->m_vibratoDelay, 6);
    EXPECT_TRUE(set1->m_volumeEnvelope.empty());
    EXPECT_TRUE(set1->m_releaseEnvelope.empty());
    EXPECT_EQ(set1->m_vibratoRate, 0);
    EXPECT_EQ(Bytes8(set2->m_volumeEnvelope), (std::vector<uint8_t>{0, 64}));
    EXPECT_EQ(Bytes8(set2->m_releaseEnvelope), (std::vector<uint8_t>{0, 64, 3, 0}));
    EXPECT_EQ(set2->m_vibratoRate, 3);
    EXPECT_EQ(set2->m_vibratoDepth, 0);
}

TEST(MidiPatchTest, SetReferencesAndRunShapes)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> runs;
        std::vector<uint8_t> refs;
        size_t sets;
        std::vector<int> setOfKey; // keys 0, 1, 2, 3, 127
    } cases[] = {
        {"no runs: one set", {}, {}, 1, {0, 0, 0, 0, 0}},
        {"one run: two sets", {1}, {}, 2, {0, 1, 1, 1, 1}},
        {"a reference back to set 0", {1, 1, 1}, {0, 1}, 3, {0, 1, 2, 0, 0}},
        {"a reference past the last index", {1, 1, 1}, {0, 2}, 3, {0, 1, 2, 1, 1}},
        {"a negative run never ends", {0x80, 1}, {1}, 2, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PatchDesc layout;
        layout.sampleWords = {1};
        layout.keyVolumes = {63};
        layout.paramRuns = c.runs;
        layout.paramRefs = c.refs;
        layout.sets.resize(c.sets);
        const Bytes file = testcontent::WritePatch(layout);
        MidiPatch patch;
        ASSERT_TRUE(patch.Decode(file.data(), file.size()));
        std::vector<const MidiPatchParams*> distinct;
        std::vector<int> setOfKey;
        for (int k : {0, 1, 2, 3, 127}) {
            const MidiPatchParams* set = patch.m_keyParams[k].get();
            ASSERT_NE(set, nullptr);
            size_t i = 0;
            while (i < distinct.size() && distinct[i] != set) {
                ++i;
            }
            if (i == distinct.size()) {
                distinct.push_back(set);
            }
            setOfKey.push_back(int(i));
        }
        // Sets are numbered by first use here; the case lists them so.
        EXPECT_EQ(setOfKey, c.setOfKey);
        // One word for every key when the sample run list is empty.
        EXPECT_EQ(patch.m_sampleIds[127], 1u);
    }
}

TEST(MidiPatchTest, ANegativeCurveNumeratorDividesTowardsTheNextValue)
{
    // Points (0, -1), (2, -2): key 1's numerator is -2 over 2, which gives 0
    // (a truncating division would give -1).
    PatchDesc layout;
    layout.sampleWords = {1};
    layout.keyVolumes = {63};
    layout.sets.resize(1);
    layout.volumeCurve = {{-1, -2}, 0, {1}};
    const Bytes file = testcontent::WritePatch(layout);
    MidiPatch patch;
    ASSERT_TRUE(patch.Decode(file.data(), file.size()));
    EXPECT_EQ(patch.m_keyVolume[0], 0);
    EXPECT_EQ(patch.m_keyVolume[1], 0);
    EXPECT_EQ(patch.m_keyVolume[2], -2);
}

TEST(MidiPatchTest, MalformedPatchesAreRefused)
{
    const Bytes rich = testcontent::WritePatch(RichPatch());
    for (size_t cut = 0; cut < rich.size(); ++cut) {
        MidiPatch patch;
        EXPECT_FALSE(patch.Decode(rich.data(), cut)) << cut;
    }
    struct Case {
        const char* name;
        PatchDesc layout;
    };
    std::vector<Case> cases;
    PatchDesc base;
    base.sampleWords = {1};
    base.keyVolumes = {63};
    base.sets.resize(3);
    base.paramRuns = {1, 1, 1};
    base.paramRefs = {0, 3}; // run 3 names set 3 of 3
    cases.push_back({"a set reference past the sets", base});
    base.sets.resize(1);
    base.paramRuns = {};
    base.paramRefs = {};
    base.volumeCurve = {{64}, 200, {}};
    cases.push_back({"a curve position below 0", base});
    base.volumeCurve = {{64, 64}, 100, {40}};
    cases.push_back({"a curve position past 127", base});
    base.volumeCurve = {};
    base.panCurve = {{1, 2, 3}, 120, {2, 9}};
    cases.push_back({"a pan curve position past 127", base});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes file = testcontent::WritePatch(c.layout);
        MidiPatch patch;
        EXPECT_FALSE(patch.Decode(file.data(), file.size()));
    }
    MidiPatch patch;
    EXPECT_TRUE(patch.Decode(rich.data(), rich.size()));
}

} // namespace
} // namespace zun::tidemark::midi2
