// Encoded samples: the sample file and its header bounds, the shared setup
// and its refusals, and decoding against stb_vorbis's decode of the same
// Ogg files (tests/fixtures/sound, made by make-fixtures.sh there) under the
// 8-bit rule, with budgets, damaged packets and the archive path.

#include "libs/hal/system/callstack/ErrorInfo.h"
#include "libs/tidemark/quorl3/sound/EncodedSample.h"
#include "libs/tidemark/quorl3/sound/SampleBank.h"
#include "libs/tidemark/quorl3/sound/SampleSetup.h"
#include "libs/tidemark/quorl3/sound/SoundContentLoaders.h"
#include "libs/tidemark/quorl3/sound/SoundSample.h"
#include "libs/tidemark/quorl3/sound/tests/SoundTestSupport.h"
#include "libs/tidemark/quorl3/xr4/Xr4.h"
#include "tests/support/content/ArchiveBuilder.h"
#include "tests/support/content/MemoryLoader.h"
#include "tests/support/content/SoundContentWriter.h"

#include <stb/stb_vorbis.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace zun::tidemark::sound::test {
namespace {

using namespace zun::testcontent;

struct Fixture {
    Bytes ogg;
    OggVorbisPackets stream;
    std::vector<float> reference; // stb_vorbis's whole-file decode
    int32_t rate = 0;
};

Fixture LoadFixture(const std::string& name)
{
    Fixture f;
    f.ogg = FileBytes(std::string(ZUN_FIXTURES_DIR) + "/sound/" + name + ".ogg");
    f.stream = ReadOggVorbisPackets(f.ogg);
    int error = 0;
    stb_vorbis* v = stb_vorbis_open_memory(f.ogg.data(), int(f.ogg.size()), &error, nullptr);
    if (v == nullptr) {
        ADD_FAILURE() << name << ": stb_vorbis error " << error;
        return f;
    }
    f.rate = int32_t(stb_vorbis_get_info(v).sample_rate);
    float buffer[4096];
    for (;;) {
        const int got = stb_vorbis_get_samples_float_interleaved(v, 1, buffer, 4096);
        if (got <= 0) {
            break;
        }
        f.reference.insert(f.reference.end(), buffer, buffer + got);
    }
    stb_vorbis_close(v);
    return f;
}

// The 8-bit rule, written apart from the decoder's.
int32_t EightBit(float x)
{
    const double v = std::trunc(double(x) * 128.0 + 128.0);
    return int32_t(std::clamp(v, 0.0, 255.0)) - 128;
}

Bytes SampleFileOf(const Fixture& f, int32_t count, int32_t loopStart = 0, int32_t loopEnd = 0)
{
    return WriteEncodedSample(f.rate, count, loopStart, loopEnd, f.stream.audio);
}

zun::CheckedPacket SamplePacketOf(const Bytes& bytes)
{
    return zun::CheckedPacket(bytes.data(), bytes.size());
}

const char* const FIXTURES[] = {"sweep", "burst", "short", "loud"};

class EncodedSampleTest : public testing::Test {
protected:
    void SetUp() override
    {
        ResetSoundGlobals(22050, true);
        m_sweep = LoadFixture("sweep");
        const Bytes blob = EncodedSetupOf(m_sweep.stream);
        ASSERT_TRUE(m_setup.Decode(blob.data(), blob.size()));
    }

    Fixture m_sweep;
    SampleSetup m_setup;
};

TEST_F(EncodedSampleTest, TheFixturesShareOneSetup)
{
    EXPECT_EQ(m_setup.m_blockSizes[0], 512);
    EXPECT_EQ(m_setup.m_blockSizes[1], 1024);
    for (const char* name : FIXTURES) {
        const Fixture f = LoadFixture(name);
        EXPECT_EQ(EncodedSetupOf(f.stream), EncodedSetupOf(m_sweep.stream)) << name;
        EXPECT_EQ(f.rate, 22050);
    }
}

TEST_F(EncodedSampleTest, DecodingMatchesTheReferenceDecoderWithinOneStep)
{
    for (const char* name : FIXTURES) {
        SCOPED_TRACE(name);
        const Fixture f = LoadFixture(name);
        ASSERT_FALSE(f.reference.empty());
        const auto count = int32_t(f.reference.size());
        const Bytes file = SampleFileOf(f, count, 10, 20);
        zun::CheckedPacket packet = SamplePacketOf(file);
        EncodedSample sample(packet, m_setup);
        ASSERT_TRUE(sample.IsValid());
        vmk::Array<int32_t> noBudget;
        const vmk::shared_ptr<SoundSample> out = sample.ToSoundSample(noBudget);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->GetLength(), count);
        EXPECT_EQ(out->m_sampleRate, 22050);
        EXPECT_EQ(out->m_loopStart, 10);
        EXPECT_EQ(out->m_loopEnd, 20);
        int32_t worst = 0;
        int32_t worstAt = -1;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t diff = std::abs(out->m_samples[size_t(i)] - EightBit(f.reference[size_t(i)]));
            if (diff > worst) {
                worst = diff;
                worstAt = i;
            }
        }
        EXPECT_LE(worst, 1) << "at " << worstAt << " of " << count;
    }
}

TEST_F(EncodedSampleTest, BudgetsStopBeforeAPacketAndResume)
{
    const auto count = int32_t(m_sweep.reference.size());
    const Bytes file = SampleFileOf(m_sweep, count);
    zun::CheckedPacket whole = SamplePacketOf(file);
    EncodedSample reference(whole, m_setup);
    vmk::Array<int32_t> noBudget;
    const auto expected = reference.ToSoundSample(noBudget);
    ASSERT_NE(expected, nullptr);

    zun::CheckedPacket packet = SamplePacketOf(file);
    EncodedSample sample(packet, m_setup);
    vmk::Array<int32_t> budget(1);
    budget[0] = 0;
    EXPECT_EQ(sample.ToSoundSample(budget), nullptr) << "budget 0 decodes nothing";
    EXPECT_EQ(budget[0], 0);
    budget[0] = 1;
    EXPECT_EQ(sample.ToSoundSample(budget), nullptr);
    // The first packet gives nothing; the second overshoots by its output.
    EXPECT_LT(budget[0], 0);
    EXPECT_EQ(budget[0], 1 - int32_t(sample.GetOutput().size()));
    int32_t calls = 0;
    vmk::shared_ptr<SoundSample> out;
    while (out == nullptr && calls < 1000) {
        budget[0] = 500;
        out = sample.ToSoundSample(budget);
        ++calls;
    }
    ASSERT_NE(out, nullptr);
    EXPECT_GT(calls, 2);
    ASSERT_EQ(out->GetLength(), expected->GetLength());
    EXPECT_TRUE(std::equal(out->m_samples.begin(), out->m_samples.end(), expected->m_samples.begin()));
}

TEST_F(EncodedSampleTest, OutputIsCutOrPaddedToTheStoredCount)
{
    const auto count = int32_t(m_sweep.reference.size());
    // The reference trims the last block to the stream's end; the stored
    // count does that here, and past the last block the rest stays 0.
    for (const int32_t stored : {count / 2, count + 3000, 0}) {
        const Bytes file = SampleFileOf(m_sweep, stored);
        zun::CheckedPacket packet = SamplePacketOf(file);
        EncodedSample sample(packet, m_setup);
        vmk::Array<int32_t> noBudget;
        const auto out = sample.ToSoundSample(noBudget);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->GetLength(), stored);
        for (int32_t i = count + 1024; i < stored; ++i) {
            ASSERT_EQ(out->m_samples[size_t(i)], 0) << i;
        }
        for (int32_t i = 0; i < std::min(stored, count); i += 97) {
            ASSERT_LE(std::abs(out->m_samples[size_t(i)] - EightBit(m_sweep.reference[size_t(i)])), 1) << i;
        }
    }
}

TEST_F(EncodedSampleTest, HeadersAndPacketLengths)
{
    // A 255-byte packet is stored as lengths 255, 0.
    const Bytes big(255, 0xAB);
    const Bytes small{1, 2, 3};
    const Bytes file = WriteEncodedSample(22050, 10, 1, -1, {big, small});
    ASSERT_EQ(file[20], 255);
    ASSERT_EQ(file[21], 0);
    zun::CheckedPacket packet = SamplePacketOf(file);
    EncodedSample sample(packet, m_setup);
    ASSERT_TRUE(sample.IsValid());
    ASSERT_EQ(sample.m_packets.size(), 2U);
    EXPECT_EQ(sample.m_packets[0], big);
    EXPECT_EQ(sample.m_packets[1], small);
    EXPECT_EQ(sample.m_loopEnd, 0);
    EXPECT_TRUE(sample.m_bidirectional);

    struct Case {
        const char* name;
        Bytes file;
        bool valid;
        int32_t loopEnd;
        bool bidirectional;
    };
    Bytes cutPacket = WriteEncodedSample(22050, 10, 0, 0, {small, big});
    cutPacket.pop_back();
    Bytes shortHeader = WriteEncodedSample(22050, 10, 0, 0, {});
    shortHeader.pop_back();
    const Case cases[] = {
        {"loop end 0", WriteEncodedSample(22050, 10, 0, 0, {small}), true, 0, false},
        {"loop end ~500", WriteEncodedSample(22050, 10, 0, ~500, {small}), true, 500, true},
        {"no packets", WriteEncodedSample(22050, 10, 0, 7, {}), true, 7, false},
        {"short header", shortHeader, false, 0, false},
        {"packet past the file", cutPacket, false, 0, false},
        {"rate 0", WriteEncodedSample(0, 10, 0, 0, {small}), false, 0, false},
        {"rate 1000000", WriteEncodedSample(1000000, 10, 0, 0, {small}), false, 0, false},
        {"negative count", WriteEncodedSample(22050, -1, 0, 0, {small}), false, 0, false},
        {"count over the cap", WriteEncodedSample(22050, 1 << 23, 0, 0, {small}), false, 0, false},
    };
    for (const Case& c : cases) {
        zun::CheckedPacket p = SamplePacketOf(c.file);
        EncodedSample s(p, m_setup);
        EXPECT_EQ(s.IsValid(), c.valid) << c.name;
        if (c.valid) {
            EXPECT_EQ(s.m_loopEnd, c.loopEnd) << c.name;
            EXPECT_EQ(s.m_bidirectional, c.bidirectional) << c.name;
        }
    }
    // A packet count far beyond the bytes is refused before it allocates.
    Bytes huge = WriteEncodedSample(22050, 10, 0, 0, {});
    huge[16] = 0x7f;
    zun::CheckedPacket p = SamplePacketOf(huge);
    EXPECT_FALSE(EncodedSample(p, m_setup).IsValid());
}

TEST_F(EncodedSampleTest, MalformedSetupsAreRefused)
{
    const Bytes blob = EncodedSetupOf(m_sweep.stream);
    // Every cut of the setup.
    for (size_t cut = 0; cut < blob.size(); cut += 7) {
        SampleSetup setup;
        EXPECT_FALSE(setup.Decode(blob.data(), cut)) << "cut at " << cut;
    }
    struct Case {
        const char* name;
        uint8_t sizes;
    };
    const Case sizes[] = {{"short 32", 0xB5}, {"long 16384", 0xE8}, {"short over long", 0x79}};
    for (const Case& c : sizes) {
        Bytes bad = blob;
        bad[0] = c.sizes;
        SampleSetup setup;
        EXPECT_FALSE(setup.Decode(bad.data(), bad.size())) << c.name;
    }
    // Flipping bits anywhere must never read or write outside the data.
    uint32_t x = 12345;
    for (int trial = 0; trial < 200; ++trial) {
        Bytes bad = blob;
        for (int flips = 0; flips < 3; ++flips) {
            x = x * 1103515245U + 12345U;
            bad[size_t(x >> 8) % bad.size()] ^= uint8_t(1U << ((x >> 4) & 7));
        }
        SampleSetup setup;
        if (setup.Decode(bad.data(), bad.size())) {
            const Bytes file = SampleFileOf(m_sweep, 3000);
            zun::CheckedPacket p = SamplePacketOf(file);
            EncodedSample s(p, setup);
            vmk::Array<int32_t> noBudget;
            EXPECT_NE(s.ToSoundSample(noBudget), nullptr);
        }
    }
}

// A setup's bits, least significant first.
class SetupBits {
public:
    void Put(uint32_t value, int32_t bits)
    {
        for (int32_t i = 0; i < bits; ++i) {
            if (m_bit == 0) {
                m_bytes.push_back(0);
            }
            m_bytes.back() |= uint8_t(((value >> i) & 1U) << m_bit);
            m_bit = (m_bit + 1) & 7;
        }
    }
    const Bytes& GetBytes() const { return m_bytes; }

private:
    Bytes m_bytes;
    int32_t m_bit = 0;
};

// 256 codebooks of 65536 entries each take about 12 bytes a book (every
// codeword 16 bits long, declared with one count): the setup is refused once
// its books pass the total, before building the rest.
TEST_F(EncodedSampleTest, CodebookEntriesAreBoundedOverTheSetup)
{
    SetupBits bits;
    bits.Put(6, 4);   // short block 64
    bits.Put(11, 4);  // long block 2048
    bits.Put(255, 8); // 256 books
    for (int book = 0; book < 256; ++book) {
        bits.Put(0x564342, 24); // sync
        bits.Put(1, 16);        // dimensions
        bits.Put(65536, 24);    // entries
        bits.Put(1, 1);         // ordered lengths
        bits.Put(15, 5);        // from length 16
        bits.Put(65536, 17);    // all 65536 of them
        bits.Put(0, 4);         // no lookup
    }
    const Bytes& blob = bits.GetBytes();
    EXPECT_LT(blob.size(), 3000u);
    SampleSetup setup;
    EXPECT_FALSE(setup.Decode(blob.data(), blob.size()));
    uint64_t built = 0;
    for (const Codebook& book : setup.m_codebooks) {
        built += book.m_lengths.size();
    }
    EXPECT_EQ(built, uint64_t(SampleSetup::MAX_TOTAL_ENTRIES));
}

// A book declares its lengths and lookup values by counts: when the bits
// for them are not there, the book is refused before its tables are sized
// (a few bytes would otherwise size megabytes).
TEST_F(EncodedSampleTest, BookTablesWaitForTheirBits)
{
    struct Case {
        const char* name;
        bool ordered;
        uint32_t lookup;
    };
    const Case cases[] = {{"five-bit lengths", false, 0}, {"lookup values", true, 2}};
    for (const Case& c : cases) {
        SetupBits bits;
        bits.Put(6, 4);
        bits.Put(11, 4);
        bits.Put(0, 8); // one book
        bits.Put(0x564342, 24);
        bits.Put(16, 16);    // dimensions
        bits.Put(65536, 24); // entries
        bits.Put(c.ordered ? 1 : 0, 1);
        if (c.ordered) {
            bits.Put(15, 5);
            bits.Put(65536, 17);
            bits.Put(c.lookup, 4);
            bits.Put(0, 32); // minimum
            bits.Put(0, 32); // delta
            bits.Put(15, 4); // 16-bit values
            bits.Put(0, 1);
        } else {
            bits.Put(0, 1); // not sparse: five bits an entry follow
        }
        bits.Put(0, 8);
        const Bytes& blob = bits.GetBytes();
        SampleSetup setup;
        EXPECT_FALSE(setup.Decode(blob.data(), blob.size())) << c.name;
        ASSERT_EQ(setup.m_codebooks.size(), 1u);
        EXPECT_EQ(setup.m_codebooks[0].m_lengths.capacity(), c.ordered ? 65536u : 0u) << c.name;
        EXPECT_EQ(setup.m_codebooks[0].m_multiplicands.capacity(), 0u) << c.name;
    }
}

// The transform's and the window's tables depend on the block size alone:
// setups share them rather than building their own.
TEST_F(EncodedSampleTest, SetupsShareTheTablesOfABlockSize)
{
    const Bytes blob = EncodedSetupOf(m_sweep.stream);
    SampleSetup first;
    SampleSetup second;
    ASSERT_TRUE(first.Decode(blob.data(), blob.size()));
    ASSERT_TRUE(second.Decode(blob.data(), blob.size()));
    for (int32_t flag = 0; flag < 2; ++flag) {
        const int32_t half = first.m_blockSizes[size_t(flag)] / 2;
        EXPECT_EQ(&first.RisingWindow(half), &second.RisingWindow(half));
        EXPECT_EQ(first.RisingWindow(half).size(), size_t(half));
    }
}

TEST_F(EncodedSampleTest, InverseTransformMatchesItsSumAtEveryBlockSize)
{
    // The fast transform against y[j] = sum of x[k] cos(pi / (2n) (2j + 1 +
    // n/2) (2k + 1)), in double, for every block size 64 .. 8192 (the
    // smallest leaves two vector stages, the largest nine).
    const Bytes blob = EncodedSetupOf(m_sweep.stream);
    const uint8_t sizePairs[] = {0xD6, 0xC7, 0xB8, 0xA9};
    uint32_t x = 7;
    for (const uint8_t sizes : sizePairs) {
        Bytes withSizes = blob;
        withSizes[0] = sizes;
        SampleSetup setup;
        ASSERT_TRUE(setup.Decode(withSizes.data(), withSizes.size())) << int(sizes);
        for (int32_t flag = 0; flag < 2; ++flag) {
            const int32_t n = setup.m_blockSizes[size_t(flag)];
            SCOPED_TRACE(n);
            std::vector<float> spectrum(size_t(n / 2));
            for (float& v : spectrum) {
                x = x * 1103515245U + 12345U;
                v = float(int32_t(x >> 16) - 32768) / 32768.0F;
            }
            std::vector<float> buffer = spectrum;
            buffer.resize(size_t(n));
            setup.InverseMdct(buffer.data(), flag);
            // The sum's size grows with sqrt(n/2) for values like these.
            const double tolerance = 2e-6 * n;
            double worst = 0.0;
            int32_t worstAt = -1;
            const auto check = [&](int32_t j) {
                double sum = 0.0;
                for (int32_t k = 0; k < n / 2; ++k) {
                    sum += double(spectrum[size_t(k)]) *
                           std::cos(M_PI / (2.0 * n) * (2.0 * j + 1.0 + n / 2.0) * (2.0 * k + 1.0));
                }
                const double diff = std::abs(sum - double(buffer[size_t(j)]));
                if (diff > worst) {
                    worst = diff;
                    worstAt = j;
                }
            };
            // Every position up to 1024, about 512 spread over larger blocks.
            const int32_t step = n <= 1024 ? 1 : n / 512 + 1;
            for (int32_t j = 0; j < n; j += step) {
                check(j);
            }
            check(n - 1);
            EXPECT_LE(worst, tolerance) << "at " << worstAt;
        }
    }
}

TEST_F(EncodedSampleTest, DamagedPacketsDecodeWithinBounds)
{
    // Packets cut short, emptied or filled with noise: the decode ends with
    // the stored count, the good packets still decoded.
    std::vector<Bytes> packets = m_sweep.stream.audio;
    uint32_t x = 99;
    for (size_t i = 2; i < packets.size(); i += 3) {
        x = x * 1103515245U + 12345U;
        switch (i % 4) {
        case 0:
            packets[i].resize(packets[i].size() / 2);
            break;
        case 1:
            packets[i].clear();
            break;
        default:
            for (uint8_t& b : packets[i]) {
                x = x * 1103515245U + 12345U;
                b = uint8_t(x >> 24);
            }
        }
    }
    const auto count = int32_t(m_sweep.reference.size());
    const Bytes file = WriteEncodedSample(22050, count, 0, 0, packets);
    zun::CheckedPacket p = SamplePacketOf(file);
    EncodedSample s(p, m_setup);
    ASSERT_TRUE(s.IsValid());
    vmk::Array<int32_t> noBudget;
    const auto out = s.ToSoundSample(noBudget);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetLength(), count);
}

TEST(EncodedSampleLoadTest, TheArchiveGivesTheSetupOnceAndTheSamples)
{
    ResetSoundGlobals(22050, true);
    const Fixture f = LoadFixture("short");
    ArchiveBuilder samples;
    samples.AddFile(0, 0, EncodedSetupOf(f.stream));
    samples.AddFile(0, 1, WriteEncodedSample(22050, int32_t(f.reference.size()), 0, -1, f.stream.audio));
    samples.AddFile(0, 2, Bytes{0, 0, 0, 1});
    MemoryLoader loader;
    loader.AddArchive(14, samples);
    loader.SetMasterIndexFromIndexes();
    Xr4* pArchive = loader.Open(14);
    loader.Update();
    ASSERT_TRUE(pArchive->HasIndex());

    InstallSoundContentLoaders();
    SampleBank bank(nullptr, pArchive);
    vmk::Array<int32_t> budget;
    ErrorInfo error;
    vmk::shared_ptr<SoundSample> sample;
    for (int i = 0; i < 5 && sample == nullptr; ++i) {
        sample = bank.GetDecodedSample(1, budget, error);
        loader.Update();
    }
    ASSERT_NE(sample, nullptr);
    EXPECT_EQ(sample->GetLength(), int32_t(f.reference.size()));
    EXPECT_TRUE(sample->m_bidirectional);
    EXPECT_NE(EncodedSample::GetSharedSetup(), nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(bank.GetDecodedSample(2, budget, error), nullptr) << "malformed";
        loader.Update();
    }
    SampleBank::SetLoaders({});
}

} // namespace
} // namespace zun::tidemark::sound::test
