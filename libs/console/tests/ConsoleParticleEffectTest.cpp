#include "libs/console/ConsoleParticleEffect.h"
#include "libs/console/tests/TestConsole.h"
#include "libs/math/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <vector>

namespace {

using namespace zun;
using zun::console_test::SetFrameTimeMs;
using zun::console_test::TestConsole;

using Heights = std::vector<uint16_t>;

Heights PilesOf(const ConsoleParticleEffect& effect)
{
    return {effect.GetPileHeights().begin(), effect.GetPileHeights().end()};
}

int32_t Grains(const ConsoleParticleEffect& effect)
{
    return std::accumulate(effect.GetPileHeights().begin(), effect.GetPileHeights().end(), 0);
}

TEST(ConsoleParticleEffect, GrainsSlideLeftBeforeRightUntilTheyRest)
{
    struct Case {
        const char* name;
        int32_t width;
        std::vector<int32_t> columns;  // one grain each, on flat piles
        Heights heights;
    };
    const Case cases[] = {
        {"four grains on column 5", 10, {5, 5, 5, 5}, {0, 0, 0, 0, 1, 2, 1, 0, 0, 0}},
        {"column 0 higher than column 1 slides right", 3, {0, 0}, {1, 1, 0}},
        {"the last column slides left", 3, {2, 2}, {0, 1, 1}},
        {"one column only grows", 1, {0, 0, 0}, {3}},
        {"nine grains make a pyramid", 9, std::vector<int32_t>(9, 4), {0, 0, 1, 2, 3, 2, 1, 0, 0}},
        {"a slope against the left wall", 5, std::vector<int32_t>(6, 0), {3, 2, 1, 0, 0}},
        {"a column outside the piles is ignored", 3, {-1, 3}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SetFrameTimeMs(1000);
        ConsoleParticleEffect effect;
        effect.ResizePiles(c.width);
        for (const int32_t column : c.columns) {
            effect.AddToPile(column);
        }
        EXPECT_EQ(PilesOf(effect), c.heights) << c.name;
    }
}

TEST(ConsoleParticleEffect, TheFirstStepSpawnsOneAndThenFivePerFiftyMilliseconds)
{
    const ConsoleEffectArea area{0, 0, 2000, 100000};
    SetFrameTimeMs(5000000);
    ConsoleParticleEffect effect;
    effect.Step(area);
    ASSERT_EQ(effect.GetParticleCount(), 1);
    EXPECT_EQ(effect.GetParticle(0).m_y, 0.0f) << "the first step moves nothing";

    int64_t now = 5000000;
    int32_t highest = 0;
    bool wasFull = false;
    while (now < 5000000 + 60000 && highest < ConsoleParticleEffect::MAX_PARTICLES) {
        now += 50;
        SetFrameTimeMs(now);
        // Steady fall alone: no gust running or starting in this frame.
        const bool steady = !effect.IsGustActive() && static_cast<uint64_t>(now) <= effect.GetNextGustMs();
        effect.Move(area);
        const int32_t moved = effect.GetParticleCount();
        effect.Spawn(area);
        const int32_t count = effect.GetParticleCount();
        if (steady) {
            EXPECT_EQ(count, std::min(moved + 5, ConsoleParticleEffect::MAX_PARTICLES)) << "at " << now;
        }
        EXPECT_LE(count, ConsoleParticleEffect::MAX_PARTICLES);
        wasFull |= count == ConsoleParticleEffect::MAX_PARTICLES;
        highest = std::max(highest, count);
    }
    EXPECT_TRUE(wasFull);
}

TEST(ConsoleParticleEffect, GustsBlowParticlesAcrossAndEnd)
{
    const ConsoleEffectArea area{0, 0, 400, 100000};
    SetFrameTimeMs(7000000);
    ConsoleParticleEffect effect;
    effect.Step(area);
    const uint64_t firstGust = effect.GetNextGustMs();
    EXPECT_LE(firstGust, 7000000u + 10000u);

    // The frame after the gust time starts it at minus half the width.
    SetFrameTimeMs(static_cast<int64_t>(firstGust) + 1);
    effect.Step(area);
    ASSERT_TRUE(effect.IsGustActive());
    EXPECT_EQ(effect.GetGustPosition(), -200);
    EXPECT_GE(effect.GetNextGustMs(), firstGust + 1 + 15000);
    EXPECT_LT(effect.GetNextGustMs(), firstGust + 1 + 45000);

    int64_t now = static_cast<int64_t>(firstGust) + 1;
    bool blown = false;
    int32_t frames = 0;
    while (effect.IsGustActive() && frames < 1000) {
        now += 50;
        SetFrameTimeMs(now);
        effect.Step(area);
        ++frames;
        for (int32_t i = 0; i < effect.GetParticleCount(); ++i) {
            const ConsoleParticle& particle = effect.GetParticle(i);
            if (particle.m_driftSpeed > 0.0f) {
                blown = true;
                EXPECT_GE(particle.m_driftSpeed, 200.0f);
                EXPECT_GE(particle.m_fallSpeed, 75.0f) << "gust particles fall 1.5 times as fast";
            }
        }
    }
    EXPECT_TRUE(blown);
    // 600 pixels at 6 pixels per 50 ms.
    EXPECT_EQ(frames, 101);
    EXPECT_EQ(effect.GetGustPosition(), -1);
}

class ParticleMoves : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetFrameTimeMs(9000000);
        m_effect.ResizePiles(m_area.width);
        // Sets the last move time; nothing moves yet.
        m_effect.Move(m_area);
    }
    // Moves everything by one second.
    void MoveOneSecond()
    {
        SetFrameTimeMs(9001000);
        m_effect.Move(m_area);
    }

    ConsoleEffectArea m_area{0, 0, 100, 100};
    ConsoleParticleEffect m_effect;
};

TEST_F(ParticleMoves, ParticlesLeavingSidewaysDisappearWithoutAGrain)
{
    m_effect.SpawnAt(-50.0f, 10.0f, 0.0f);
    m_effect.SpawnAt(150.0f, 10.0f, 0.0f);
    m_effect.SpawnAt(90.0f, 10.0f, 300.0f);
    MoveOneSecond();
    EXPECT_EQ(m_effect.GetParticleCount(), 0);
    EXPECT_EQ(Grains(m_effect), 0);
}

TEST_F(ParticleMoves, LandingAndFreeingDuringThePassMoveEveryParticleOnce)
{
    // Interleaved: the ones that land are freed mid-pass and the last live
    // particle takes their place in the order.
    std::vector<float> startY;
    for (int32_t i = 0; i < 6; ++i) {
        const bool lands = i % 2 == 0;
        startY.push_back(lands ? 99.0f : 0.0f);
        m_effect.SpawnAt(50.0f, startY.back(), 0.0f).m_phase = 0.0f;
    }
    std::vector<float> fallSpeeds;
    for (int32_t i = 0; i < 6; ++i) {
        fallSpeeds.push_back(m_effect.GetParticle(i).m_fallSpeed);
    }
    MoveOneSecond();
    ASSERT_EQ(m_effect.GetParticleCount(), 3);
    EXPECT_EQ(Grains(m_effect), 3);
    for (int32_t i = 0; i < 3; ++i) {
        const float y = m_effect.GetParticle(i).m_y;
        const float fall = m_effect.GetParticle(i).m_fallSpeed;
        EXPECT_FLOAT_EQ(y, fall) << "moved exactly once, from 0";
    }
}

TEST_F(ParticleMoves, ParticlesLandOnThePileNotTheFloor)
{
    for (int32_t g = 0; g < 40; ++g) {
        m_effect.AddToPile(50);
    }
    const int32_t pileTop = m_effect.GetPileHeights()[50];
    ASSERT_GT(pileTop, 3);
    ASSERT_EQ(m_effect.GetPileHeights()[10], 0);
    // Two particles that end the second 2 pixels below the pile's top,
    // still above the floor, without sway: one over the pile, one beside it.
    for (const float x : {50.5f, 10.5f}) {
        ConsoleParticle& particle = m_effect.SpawnAt(x, 0.0f, 0.0f);
        particle.m_fallSpeed = 50.0f;
        const float landing = 100.0f - static_cast<float>(pileTop) + 2.5f;
        particle.m_y = landing - 50.0f;
        particle.m_phase = 40.0f * 3.14159265f - landing;
    }
    const int32_t before = Grains(m_effect);
    MoveOneSecond();
    ASSERT_EQ(m_effect.GetParticleCount(), 1);
    EXPECT_NEAR(m_effect.GetParticle(0).m_x, 10.5f, 0.01f) << "the one beside the pile falls on";
    EXPECT_EQ(Grains(m_effect), before + 1);
}

TEST_F(ParticleMoves, ALongGapMovesAsMuchAsOneSecond)
{
    ConsoleParticle& particle = m_effect.SpawnAt(50.0f, 0.0f, 0.0f);
    const float fall = particle.m_fallSpeed;
    SetFrameTimeMs(9000000 + 10LL * 3600 * 1000);
    m_effect.Move(m_area);
    ASSERT_EQ(m_effect.GetParticleCount(), 1);
    EXPECT_FLOAT_EQ(m_effect.GetParticle(0).m_y, fall);

    // A clock that went back moves nothing.
    SetFrameTimeMs(1000);
    m_effect.Move(m_area);
    EXPECT_FLOAT_EQ(m_effect.GetParticle(0).m_y, fall);
}

TEST(ConsoleParticleEffect, AreasTooNarrowOrTooWideSpawnNothing)
{
    for (const int32_t width : {-5, 0, 1, 65537, 1000000}) {
        SetFrameTimeMs(11000000);
        ConsoleParticleEffect effect;
        const ConsoleEffectArea area{0, 0, width, 100};
        for (int64_t frame = 0; frame < 400; ++frame) {
            // Across the first gust too.
            SetFrameTimeMs(11000000 + frame * 50);
            effect.Step(area);
        }
        EXPECT_EQ(effect.GetParticleCount(), 0) << width;
    }
    SetFrameTimeMs(11000000);
    ConsoleParticleEffect effect;
    effect.Step({0, 0, 2, 100});
    EXPECT_EQ(effect.GetParticleCount(), 1);
    EXPECT_EQ(effect.GetParticle(0).m_x, 0.0f);
}

TEST(ConsoleParticleEffect, TheConsoleDrawsParticlesAndPilesInItsArea)
{
    SetFrameTimeMs(13000000);
    TestConsole console;
    console.m_area = {10, 20, 100, 30};
    console.ToggleOpen();
    int64_t now = 13000000;
    for (int32_t frame = 0; frame < 40; ++frame) {
        now += 50;
        SetFrameTimeMs(now);
        console.m_particleCalls.clear();
        console.m_pileCalls.clear();
        console.Draw();
    }
    const ConsoleParticleEffect& effect = *console.GetEffect();
    ASSERT_EQ(console.m_particleCalls.size(), static_cast<size_t>(effect.GetParticleCount()));
    for (int32_t i = 0; i < effect.GetParticleCount(); ++i) {
        EXPECT_EQ(console.m_particleCalls[i].x, effect.GetParticle(i).m_x);
        EXPECT_EQ(console.m_particleCalls[i].areaX, 10);
        EXPECT_EQ(console.m_particleCalls[i].areaY, 20);
    }
    // Two seconds of falling in a 30-pixel area: piles have formed.
    std::vector<TestConsole::PileCall> expected;
    const auto& piles = effect.GetPileHeights();
    for (size_t i = 0; i < piles.size(); ++i) {
        if (piles[i] != 0) {
            expected.push_back({10 + static_cast<int32_t>(i), 20 + 30 - piles[i], piles[i]});
        }
    }
    EXPECT_FALSE(expected.empty());
    EXPECT_EQ(console.m_pileCalls, expected);

    // A narrower area drops the piles beyond it and, at the next move, the
    // particles there.
    console.m_area = {10, 20, 40, 30};
    now += 50;
    SetFrameTimeMs(now);
    console.Draw();
    EXPECT_EQ(effect.GetPileHeights().size(), 40u);
    for (int32_t i = 0; i < effect.GetParticleCount(); ++i) {
        EXPECT_LT(effect.GetParticle(i).m_x, 40.0f);
    }

    console.ToggleOpen();
    console.ToggleOpen();
    now += 50;
    SetFrameTimeMs(now);
    console.Draw();
    EXPECT_EQ(console.GetEffect()->GetParticleCount(), 1);
    EXPECT_EQ(Grains(*console.GetEffect()), 0) << "reopened with flat piles";
}

} // namespace
