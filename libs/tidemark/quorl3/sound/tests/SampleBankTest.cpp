// Sample lookup by id: keys, the group-or-file rule over real archive
// indexes, the cache, budgets, and decoders that take several calls.

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/sound/SampleBank.h"
#include "libs/tidemark/quorl3/sound/tests/SoundTestSupport.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zun::tidemark::sound::test {
namespace {

using testcontent::ArchiveBuilder;
using testcontent::BytesOf;
using testcontent::MemoryLoader;

// Decodes `total` samples, at most the budget's first entry a call.
class StepDecoder : public SampleDecoder {
public:
    explicit StepDecoder(int32_t total) : m_total(total) {}
    vmk::shared_ptr<SoundSample> ToSoundSample(vmk::Array<int32_t>& budget) override
    {
        ++m_calls;
        int32_t step = m_total - m_done;
        if (!budget.empty()) {
            step = std::min(step, std::max(budget[0], 0));
            budget[0] -= step;
        }
        m_done += step;
        if (m_done < m_total) {
            return nullptr;
        }
        return MakeSample(Noise(size_t(m_total), 7), 0, 0, false, 44100);
    }

    int32_t m_total;
    int32_t m_done = 0;
    int32_t m_calls = 0;
};

class SampleBankTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetSoundGlobals(22050, true);
        // Archive 4: one file per group, groups 0..6 (group 3 holds two).
        for (int32_t group = 0; group <= 6; ++group) {
            m_perGroup.AddFile(group, 0, BytesOf("effect"));
        }
        m_perGroup.AddFile(3, 1, BytesOf("second"));
        // Archive 14: one group of ten files.
        for (int32_t file = 0; file < 10; ++file) {
            m_oneGroup.AddFile(0, file, BytesOf("sample"));
        }
        m_loader.AddArchive(4, m_perGroup);
        m_loader.AddArchive(14, m_oneGroup);
        m_loader.SetMasterIndexFromIndexes();
        m_pEffects = m_loader.Open(4);
        m_pSamples = m_loader.Open(14);
        m_loader.Update();
        ASSERT_TRUE(m_pEffects->HasIndex());
        ASSERT_TRUE(m_pSamples->HasIndex());

        SampleBank::Loaders loaders;
        loaders.m_renderSynthesised = [this](Xr4& archive, int32_t group, int32_t file,
                                             SampleBank::RenderedEffect& effect) {
            m_rendered.emplace_back(group, file);
            EXPECT_EQ(archive.GetArchiveId(), 4);
            if (group == 6) {
                return false;
            }
            effect.m_samples = ToArray(Noise(size_t(100 + group), uint32_t(group)));
            effect.m_loopStartMs = 100;
            effect.m_loopEndMs = 300;
            return true;
        };
        loaders.m_loadEncoded = [this](Xr4& archive, int32_t group, int32_t file) -> vmk::shared_ptr<SampleDecoder> {
            m_loaded.emplace_back(group, file);
            EXPECT_EQ(archive.GetArchiveId(), 14);
            if (file == 9) {
                return nullptr;
            }
            auto decoder = vmk::make_shared<StepDecoder>(1000);
            m_decoders.push_back(decoder);
            return decoder;
        };
        SampleBank::SetLoaders(std::move(loaders));
    }
    void TearDown() override { SampleBank::SetLoaders({}); }

    static vmk::Array<int32_t> Budget(int32_t samples)
    {
        vmk::Array<int32_t> budget(1);
        budget[0] = samples;
        return budget;
    }

    ArchiveBuilder m_perGroup;
    ArchiveBuilder m_oneGroup;
    MemoryLoader m_loader;
    Xr4* m_pEffects = nullptr;
    Xr4* m_pSamples = nullptr;
    std::vector<std::pair<int32_t, int32_t>> m_rendered;
    std::vector<std::pair<int32_t, int32_t>> m_loaded;
    std::vector<vmk::shared_ptr<StepDecoder>> m_decoders;
};

TEST(SampleKeyTest, KeysAreComputedInThirtyTwoBitsAndSignExtended)
{
    struct Case {
        int32_t group;
        int32_t file;
        int64_t key;
    };
    const Case cases[] = {
        {3, 0, (3 << 16) | 0x30},
        {0, 5, 5},
        {0x1234, 0, int64_t(0x12340000) | 0x2341},
        // From group 32768 on the group's high bits reach the sign.
        {32768, 0, int64_t(int32_t(0x80000008))},
        {65535, 7, -8},
        {-1, 0, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SampleBank::SampleKey(c.group, c.file), c.key) << c.group << ", " << c.file;
    }
}

TEST_F(SampleBankTest, AnIdNamesAFileOfTheOnlyGroupOrTheOnlyFileOfAGroup)
{
    SampleBank bank(m_pEffects, m_pSamples);
    vmk::Array<int32_t> none;
    ErrorInfo error;
    EXPECT_NE(bank.GetSynthesisedSample(5, none, error), nullptr);
    EXPECT_FALSE(error.HasError());
    EXPECT_NE(bank.GetDecodedSample(5, none, error), nullptr);
    EXPECT_FALSE(error.HasError());
    EXPECT_EQ(m_rendered, (std::vector<std::pair<int32_t, int32_t>>{{5, 0}}));
    EXPECT_EQ(m_loaded, (std::vector<std::pair<int32_t, int32_t>>{{0, 5}}));

    struct Case {
        int32_t id;
        const char* why;
    };
    for (const Case& c : {Case{3, "a group of two files"}, Case{7, "no such group"}, Case{-1, "a negative id"}}) {
        ErrorInfo refused;
        EXPECT_EQ(bank.GetSynthesisedSample(c.id, none, refused), nullptr) << c.why;
        EXPECT_TRUE(refused.HasError()) << c.why;
        EXPECT_NE(refused.GetMessage().find("Unable to determine if id is groupid or fileid"), std::string::npos);
    }
    EXPECT_EQ(m_rendered.size(), 1u) << "refused ids touch no archive";
}

TEST_F(SampleBankTest, AnIndexNotYetHereIsNotAnError)
{
    MemoryLoader later;
    later.SetImmediate(false);
    later.AddArchive(4, m_perGroup);
    later.SetMasterIndexFromIndexes();
    Xr4* pArchive = later.Open(4);
    SampleBank bank(pArchive, nullptr);
    vmk::Array<int32_t> none;
    ErrorInfo error;
    EXPECT_EQ(bank.GetSynthesisedSample(5, none, error), nullptr);
    EXPECT_FALSE(error.HasError());
    EXPECT_TRUE(m_rendered.empty());
}

TEST_F(SampleBankTest, ARenderedEffectIsASampleAtTwentyTwoKilohertzWithItsLoopInSamples)
{
    SampleBank bank(m_pEffects, m_pSamples);
    vmk::Array<int32_t> budget = Budget(1000);
    const auto sample = bank.GetSynthesisedSampleAt(2, 0, budget);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->m_sampleRate, 22050);
    EXPECT_EQ(sample->GetLength(), 102);
    EXPECT_EQ(sample->m_loopStart, 2205);
    EXPECT_EQ(sample->m_loopEnd, 6615);
    EXPECT_FALSE(sample->m_bidirectional);
    EXPECT_EQ(sample->m_useCount, 0);
    EXPECT_EQ(budget[0], 1000 - 102);
    // Cached: the same object, at no cost.
    EXPECT_EQ(bank.GetSynthesisedSampleAt(2, 0, budget), sample);
    EXPECT_EQ(budget[0], 1000 - 102);
    EXPECT_EQ(m_rendered.size(), 1u);
    // Not found: nothing cached, nothing spent.
    EXPECT_EQ(bank.GetSynthesisedSampleAt(6, 0, budget), nullptr);
    EXPECT_EQ(budget[0], 1000 - 102);
    EXPECT_EQ(bank.GetCachedCount(), 1u);
}

TEST_F(SampleBankTest, ASpentBudgetLeavesTheArchivesAlone)
{
    SampleBank bank(m_pEffects, m_pSamples);
    for (const int32_t left : {0, -5}) {
        vmk::Array<int32_t> budget = Budget(left);
        EXPECT_EQ(bank.GetSynthesisedSampleAt(1, 0, budget), nullptr);
        EXPECT_EQ(bank.GetDecodedSampleAt(0, 1, budget), nullptr);
        EXPECT_EQ(budget[0], left);
    }
    EXPECT_TRUE(m_rendered.empty());
    EXPECT_TRUE(m_loaded.empty());
    // A positive budget may be overdrawn by one sample's length.
    vmk::Array<int32_t> budget = Budget(1);
    EXPECT_NE(bank.GetSynthesisedSampleAt(1, 0, budget), nullptr);
    EXPECT_EQ(budget[0], 1 - 101);
}

TEST_F(SampleBankTest, ADecoderGoesOnWhereItStoppedUntilTheSampleIsComplete)
{
    SampleBank bank(m_pEffects, m_pSamples);
    vmk::Array<int32_t> budget = Budget(400);
    EXPECT_EQ(bank.GetDecodedSampleAt(0, 3, budget), nullptr);
    EXPECT_EQ(bank.GetPendingCount(), 1u);
    EXPECT_EQ(budget[0], 0);
    EXPECT_EQ(bank.GetDecodedSampleAt(0, 3, budget), nullptr) << "no budget left";
    ASSERT_EQ(m_decoders.size(), 1u);
    EXPECT_EQ(m_decoders[0]->m_calls, 1);
    budget[0] = 400;
    EXPECT_EQ(bank.GetDecodedSampleAt(0, 3, budget), nullptr);
    budget[0] = 400;
    const auto sample = bank.GetDecodedSampleAt(0, 3, budget);
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(budget[0], 200);
    EXPECT_EQ(m_loaded.size(), 1u) << "read once";
    EXPECT_EQ(m_decoders[0]->m_calls, 3);
    EXPECT_EQ(bank.GetPendingCount(), 0u);
    EXPECT_EQ(bank.GetDecodedSampleAt(0, 3, budget), sample);
    // A sample that is not there leaves nothing pending.
    EXPECT_EQ(bank.GetDecodedSampleAt(0, 9, budget), nullptr);
    EXPECT_EQ(bank.GetPendingCount(), 0u);
    // Without a budget a decoder finishes at once.
    vmk::Array<int32_t> none;
    EXPECT_NE(bank.GetDecodedSampleAt(0, 4, none), nullptr);
}

TEST_F(SampleBankTest, EffectsAndEncodedSamplesNeverShareAKey)
{
    SampleBank bank(m_pEffects, m_pEffects);
    SampleBank::Loaders loaders;
    loaders.m_renderSynthesised = [](Xr4&, int32_t, int32_t, SampleBank::RenderedEffect& effect) {
        effect.m_samples = ToArray(Noise(10, 1));
        return true;
    };
    loaders.m_loadEncoded = [](Xr4&, int32_t, int32_t) -> vmk::shared_ptr<SampleDecoder> {
        return vmk::make_shared<StepDecoder>(20);
    };
    SampleBank::SetLoaders(std::move(loaders));
    vmk::Array<int32_t> none;
    const auto effect = bank.GetSynthesisedSampleAt(3, 0, none);
    const auto decoded = bank.GetDecodedSampleAt(3, 0, none);
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(decoded, nullptr);
    EXPECT_NE(effect, decoded);
    EXPECT_EQ(bank.GetCachedCount(), 2u);
}

TEST_F(SampleBankTest, WithoutLoadersNothingUncachedIsFound)
{
    SampleBank::SetLoaders({});
    SampleBank bank(m_pEffects, m_pSamples);
    vmk::Array<int32_t> none;
    EXPECT_EQ(bank.GetSynthesisedSampleAt(1, 0, none), nullptr);
    EXPECT_EQ(bank.GetDecodedSampleAt(0, 1, none), nullptr);
    SampleBank empty(nullptr, nullptr);
    ErrorInfo error;
    EXPECT_EQ(empty.GetSynthesisedSample(1, none, error), nullptr);
    EXPECT_TRUE(error.HasError());
}

} // namespace
} // namespace zun::tidemark::sound::test
