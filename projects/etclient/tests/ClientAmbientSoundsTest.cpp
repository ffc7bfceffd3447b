// The ambient sounds of placed locs: what plays and how loud as the player
// moves around an emitter, the ambient option, the level, the random sounds
// and their pauses, turned rectangles, variants that the variables select,
// and the map build's and logout's stop.

#include "libs/math/Random.h"
#include "libs/tidemark/sv2lib/configdecoder/ConfigGroups.h"
#include "libs/tidemark/sv2lib/configdecoder/LocType.h"
#include "libs/tidemark/sv2lib/configdecoder/VarpValues.h"
#include "projects/etclient/Client.h"
#include "projects/etclient/OptionStoreService.h"
#include "projects/etclient/audio/AmbientSounds.h"
#include "projects/etclient/tests/SoundEffectLog.h"
#include "tests/support/content/ConfigRecordWriter.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <map>
#include <memory>
#include <set>
#include <vector>
#include <string>

namespace zun::soundtest {
namespace {

constexpr int32_t LOC_FOUNTAIN = 2001; // 1 x 1, loop 40, range 5
constexpr int32_t LOC_BENCH = 2002;    // 2 x 1, loop 41, range 3
constexpr int32_t LOC_BIRDS = 2003;    // random sounds 50, 51 after 10..20 cycles, range 4
constexpr int32_t LOC_WELL = 2004;     // variants by variable 5: LOC_FOUNTAIN, LOC_FOUNTAIN_WIDE, LOC_QUIET
constexpr int32_t LOC_FOUNTAIN_WIDE = 2005; // loop 40, range 8
constexpr int32_t LOC_QUIET = 2006;         // no sound
constexpr int32_t WELL_VARP = 5;

// Renders every effect as a sample of `id` frames, or nothing for ids in
// `missing`.
class FakeEffects final : public AmbientSounds::EffectSource {
public:
    vmk::shared_ptr<tidemark::sound::SoundSample> RenderEffect(int32_t id) override
    {
        m_rendered.push_back(id);
        if (m_missing.count(id) != 0) {
            return nullptr;
        }
        vmk::Array<int8_t> samples{uint64_t(id)};
        return vmk::make_shared<tidemark::sound::SoundSample>(22050, std::move(samples), 0, 0, false);
    }
    std::set<int32_t> m_missing;
    std::vector<int32_t> m_rendered;
};

class AmbientSoundsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testcontent::LocFields fountain;
        fountain.sound = testcontent::LocFields::Sound{40, 5};
        testcontent::LocFields bench;
        bench.sizeX = 2;
        bench.sizeZ = 1;
        bench.sound = testcontent::LocFields::Sound{41, 3};
        testcontent::LocFields birds;
        birds.randomSounds = testcontent::LocFields::RandomSounds{10, 20, 4, {50, 51}};
        testcontent::LocFields well;
        well.variants = testcontent::VariantFields{0xFFFF, WELL_VARP, std::nullopt,
                                                   {LOC_FOUNTAIN, LOC_FOUNTAIN_WIDE, LOC_QUIET}};
        testcontent::LocFields wide;
        wide.sound = testcontent::LocFields::Sound{40, 8};
        m_config.Add(tidemark::ConfigGroups::LOC, LOC_FOUNTAIN, testcontent::ConfigRecord(fountain))
            .Add(tidemark::ConfigGroups::LOC, LOC_BENCH, testcontent::ConfigRecord(bench))
            .Add(tidemark::ConfigGroups::LOC, LOC_BIRDS, testcontent::ConfigRecord(birds))
            .Add(tidemark::ConfigGroups::LOC, LOC_WELL, testcontent::ConfigRecord(well))
            .Add(tidemark::ConfigGroups::LOC, LOC_FOUNTAIN_WIDE, testcontent::ConfigRecord(wide))
            .Add(tidemark::ConfigGroups::LOC, LOC_QUIET, testcontent::ConfigRecord(testcontent::LocFields{}));
        tidemark::LocType::SetProvider(m_config.OpenLoaded(), nullptr, false);
        m_values.fill(0);
        tidemark::SetVarpValues(&m_values);
    }
    void TearDown() override
    {
        tidemark::SetVarpValues(nullptr);
        tidemark::LocType::SetProvider(nullptr, nullptr, false);
    }

    void Add(int32_t locId, int32_t level, int32_t x, int32_t z, int32_t rotation = 0)
    {
        m_sounds.Add(level, x, z, *tidemark::LocType::Get(locId), rotation, m_audio);
    }
    void Update(int32_t level, int32_t fineX, int32_t fineZ, int32_t elapsed = 1, int32_t option = 100)
    {
        m_sounds.Update(level, fineX, fineZ, elapsed, option, m_effects, m_audio);
    }
    // The volume the newest stream plays at, -1 when none plays.
    int32_t LoopVolume() const
    {
        if (m_audio.m_started.empty() || m_audio.m_started.back()->stopped) {
            return -1;
        }
        return m_audio.m_started.back()->volume;
    }

    testcontent::ConfigArchive m_config;
    tidemark::VarpValueArray m_values{};
    SoundEffectLog m_audio;
    FakeEffects m_effects;
    AmbientSounds m_sounds;
};

// A fountain on tile (20, 20): its rectangle is fine 2560..2688 on both
// axes, its range 640.
TEST_F(AmbientSoundsTest, TheLoopIsLoudestInsideAndFadesToTheRange)
{
    Add(LOC_FOUNTAIN, 0, 20, 20);
    struct Case {
        const char* name;
        int32_t fineX, fineZ, option;
        int32_t volume; // -1: not playing
    };
    const Case cases[] = {
        {"inside", 2600, 2600, 100, 127},
        {"64 outside: still full", 2688 + 64, 2600, 100, 127},
        {"halfway", 2688 + 64 + 320, 2600, 100, 63},
        {"at the option's half", 2600, 2600, 50, 63},
        {"at the range: 0, still playing", 2688 + 64 + 640, 2600, 100, 0},
        {"along both axes to the range", 2688 + 64 + 320, 2688 + 320, 100, 0},
        {"one past the range", 2688 + 64 + 641, 2600, 100, -1},
        {"back inside: a new loop", 2600, 2600, 100, 127},
        {"option 0", 2600, 2600, 0, -1},
        {"option back", 2600, 2600, 100, 127},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Update(0, c.fineX, c.fineZ, 1, c.option);
        EXPECT_EQ(LoopVolume(), c.volume);
    }
    // The loop plays for ever; a stop and a return made a new stream.
    EXPECT_EQ(m_audio.m_started.front()->loops, -1);
    EXPECT_EQ(m_audio.m_started.size(), 3u);
    EXPECT_EQ(m_audio.Playing(), 1);
}

// The mixer hears of a stream's volume only when it changes: a frame of a
// player standing still makes no call, a step or the option makes one.
TEST_F(AmbientSoundsTest, AVolumeReachesTheMixerOnlyWhenItChanges)
{
    Add(LOC_FOUNTAIN, 0, 20, 20);
    Update(0, 2688 + 64 + 320, 2600);
    ASSERT_EQ(LoopVolume(), 63);
    EXPECT_EQ(m_audio.m_volumeSets, 0) << "a new stream starts at its volume";
    Update(0, 2688 + 64 + 320, 2600);
    Update(0, 2688 + 64 + 320, 2600);
    EXPECT_EQ(m_audio.m_volumeSets, 0);
    Update(0, 2600, 2600);
    EXPECT_EQ(LoopVolume(), 127);
    EXPECT_EQ(m_audio.m_volumeSets, 1);
    Update(0, 2600, 2600, 1, 50);
    EXPECT_EQ(LoopVolume(), 63);
    EXPECT_EQ(m_audio.m_volumeSets, 2);
    // Out of hearing and back: the new stream starts at its volume again.
    Update(0, 2688 + 64 + 641, 2600);
    Update(0, 2688 + 64 + 320, 2600, 1, 50);
    EXPECT_EQ(LoopVolume(), 31);
    EXPECT_EQ(m_audio.m_volumeSets, 2);
}

TEST_F(AmbientSoundsTest, AnEmitterOnAnotherLevelIsSilent)
{
    Add(LOC_FOUNTAIN, 1, 20, 20);
    Update(0, 2600, 2600);
    EXPECT_TRUE(m_audio.m_started.empty());
    Update(1, 2600, 2600);
    EXPECT_EQ(LoopVolume(), 127);
    Update(0, 2600, 2600);
    EXPECT_EQ(LoopVolume(), -1);
}

TEST_F(AmbientSoundsTest, ATurnedLocSwapsItsSizes)
{
    Add(LOC_BENCH, 0, 20, 20, 1);
    const LocSoundEmitter& bench = m_sounds.GetEmitters()[0];
    EXPECT_EQ(std::tie(bench.minX, bench.maxX, bench.minZ, bench.maxZ),
              std::make_tuple(20 * 128, 21 * 128, 20 * 128, 22 * 128));
    // Inside its second tile along z; outside along x where an unturned one
    // would reach.
    Update(0, 2600, 21 * 128 + 60);
    EXPECT_EQ(LoopVolume(), 127);
    Update(0, 21 * 128 + 64 + 200, 2600);
    EXPECT_EQ(LoopVolume(), 127 * (384 - 200) / 384);
}

TEST_F(AmbientSoundsTest, RandomSoundsWaitTheirPauseWhileHeardAndOneAtATime)
{
    Add(LOC_BIRDS, 0, 20, 20);
    const int32_t pause = m_sounds.GetEmitters()[0].delay;
    ASSERT_GE(pause, 10);
    ASSERT_LT(pause, 20);
    // Out of hearing the pause does not run.
    Update(0, 9000, 9000, 100);
    EXPECT_EQ(m_sounds.GetEmitters()[0].delay, pause);
    Update(0, 2600, 2600, pause - 1);
    EXPECT_TRUE(m_audio.m_started.empty());
    Update(0, 2600, 2600, 1);
    ASSERT_EQ(m_audio.m_started.size(), 1u);
    EXPECT_EQ(m_audio.m_started[0]->loops, 0);
    const int32_t next = m_sounds.GetEmitters()[0].delay;
    EXPECT_GE(next, 10);
    // While it plays the pause waits.
    Update(0, 2600, 2600, 50);
    EXPECT_EQ(m_sounds.GetEmitters()[0].delay, next);
    m_audio.m_started[0]->ended = true;
    Update(0, 2600, 2600, 1);
    EXPECT_EQ(m_sounds.GetEmitters()[0].delay, next);
    Update(0, 2600, 2600, next);
    EXPECT_EQ(m_audio.m_started.size(), 2u);

    // An effect not here yet is tried again on the next frame.
    m_audio.m_started[1]->ended = true;
    Update(0, 2600, 2600, 1);
    m_effects.m_missing = {50, 51};
    Update(0, 2600, 2600, 100);
    EXPECT_EQ(m_audio.m_started.size(), 2u);
    EXPECT_LE(m_sounds.GetEmitters()[0].delay, 0);
    m_effects.m_missing.clear();
    Update(0, 2600, 2600, 0);
    EXPECT_EQ(m_audio.m_started.size(), 3u);
}

TEST_F(AmbientSoundsTest, AnEmitterWithoutRandomSoundsDrawsNoRandomNumbers)
{
    const uint32_t before = Random::GetState();
    Add(LOC_FOUNTAIN, 0, 20, 20);
    Update(0, 2600, 2600, 500);
    EXPECT_EQ(Random::GetState(), before);
}

TEST_F(AmbientSoundsTest, VariantsFollowTheVariable)
{
    Add(LOC_WELL, 0, 20, 20);
    ASSERT_EQ(m_sounds.GetEmitters()[0].soundId, 40);
    EXPECT_EQ(m_sounds.GetEmitters()[0].range, 5 * 128);
    Update(0, 2600, 2600);
    ASSERT_EQ(m_audio.m_started.size(), 1u);

    // The same sound with another range: the loop plays on.
    m_values[WELL_VARP] = 1;
    m_sounds.RefreshVariants(m_audio);
    EXPECT_EQ(m_sounds.GetEmitters()[0].range, 8 * 128);
    EXPECT_FALSE(m_audio.m_started[0]->stopped);

    // A variant without sound: the loop stops at once.
    m_values[WELL_VARP] = 2;
    m_sounds.RefreshVariants(m_audio);
    EXPECT_TRUE(m_audio.m_started[0]->stopped);
    EXPECT_EQ(m_sounds.GetEmitters()[0].soundId, -1);
    Update(0, 2600, 2600);
    EXPECT_EQ(m_audio.m_started.size(), 1u);

    m_values[WELL_VARP] = 0;
    m_sounds.RefreshVariants(m_audio);
    Update(0, 2600, 2600);
    EXPECT_EQ(m_audio.m_started.size(), 2u);
}

TEST_F(AmbientSoundsTest, StopAllStopsEveryStreamAndForgetsTheEmitters)
{
    Add(LOC_FOUNTAIN, 0, 20, 20);
    Add(LOC_BENCH, 0, 21, 20);
    Update(0, 2600, 2600);
    EXPECT_EQ(m_audio.Playing(), 2);
    m_sounds.StopAll(m_audio);
    EXPECT_EQ(m_audio.Playing(), 0);
    EXPECT_TRUE(m_sounds.GetEmitters().empty());
}

TEST(AmbientSoundVolume, IsTruncatedAndZeroWithoutARange)
{
    EXPECT_EQ(AmbientSounds::Volume(-64, 640, 100), 127);
    EXPECT_EQ(AmbientSounds::Volume(1, 640, 100), 126);
    EXPECT_EQ(AmbientSounds::Volume(0, 0, 100), 0);
    EXPECT_EQ(AmbientSounds::Volume(100, 640, 33), (540 * 33 * 127 / 100) / 640);
}

// Ranges from content up to the largest, with distances inside, at and
// past the range, and option values outside 0..100: no overflow.
TEST(AmbientSoundVolume, AgreesWithPlainWideArithmeticForEveryRange)
{
    const auto plain = [](int64_t d, int64_t range, int64_t option) {
        return range <= 0 ? int64_t(0) : (range - std::max<int64_t>(d, 0)) * option * 127 / 100 / range;
    };
    const int32_t ranges[] = {1, 128, 640, 169092, 169093, 169094, 170000, 0xffff * 128};
    const int32_t options[] = {0, 1, 37, 100, 101, -5};
    for (const int32_t range : ranges) {
        const int32_t distances[] = {-64, 0, 1, range / 3, range - 1, range, range + 1};
        for (const int32_t d : distances) {
            for (const int32_t option : options) {
                EXPECT_EQ(AmbientSounds::Volume(d, range, option), plain(d, range, option))
                    << "d " << d << ", range " << range << ", option " << option;
            }
        }
    }
}

// The client: a variable change refreshes the variants; logout stops all.
class ClientAmbientSoundsTest : public AmbientSoundsTest {};

TEST_F(ClientAmbientSoundsTest, VariableChangesRefreshAndLogoutStopsThem)
{
    ClientServices services;
    auto pAudio = vmk::make_unique<SoundEffectLog>();
    SoundEffectLog& audio = *pAudio;
    services.m_pAudio = std::move(pAudio);
    Client client(nullptr, std::move(services));
    // The variants read the client's variables, as once loading is over.
    tidemark::SetVarpValues(&client.GetVarpValues());
    client.AddLocSoundEmitter(0, 20, 20, *tidemark::LocType::Get(LOC_WELL), 0);
    ASSERT_EQ(client.GetLocSoundEmitters()[0].soundId, 40);
    client.GetVarpValues()[WELL_VARP] = 2;
    client.OnVarpChanged(WELL_VARP);
    EXPECT_EQ(client.GetLocSoundEmitters()[0].soundId, -1);
    client.Logout();
    EXPECT_TRUE(client.GetLocSoundEmitters().empty());
    EXPECT_EQ(audio.Playing(), 0);
}

} // namespace
} // namespace zun::soundtest
