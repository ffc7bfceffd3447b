#include "libs/math/Bits.h"
#include "libs/math/MersenneTwister.h"
#include "libs/math/Random.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>
#include <vector>

namespace {

uint32_t ReferenceStep(uint32_t state)
{
    return static_cast<uint32_t>((uint64_t{state} * zun::Random::MULTIPLIER + 1) % (1u << 30));
}

TEST(Random, Multiply30IsTheProductModulo2To30)
{
    std::mt19937 engine(1);
    const uint32_t edges[] = {0, 1, 0x7FFF, 0x8000, 0x3FFFFFFF, 0x40000000, 0xFFFFFFFF};
    for (const uint32_t a : edges) {
        for (const uint32_t b : edges) {
            EXPECT_EQ(zun::Random::Multiply30(a, b), static_cast<uint32_t>((uint64_t{a} * b) & 0x3FFFFFFF)) << a << " " << b;
        }
    }
    for (int i = 0; i < 10000; ++i) {
        const uint32_t a = engine();
        const uint32_t b = engine();
        ASSERT_EQ(zun::Random::Multiply30(a, b), static_cast<uint32_t>((uint64_t{a} * b) & 0x3FFFFFFF));
    }
}

TEST(Random, StepsFromAKnownState)
{
    zun::Random::SetState(zun::Random::INITIAL_STATE);
    zun::Random::Next();
    EXPECT_EQ(zun::Random::GetState(), (123456789ull * 31415821ull + 1) % (1ull << 30));

    uint32_t expected = zun::Random::GetState();
    for (int i = 0; i < 1000; ++i) {
        expected = ReferenceStep(expected);
        zun::Random::Next();
        ASSERT_EQ(zun::Random::GetState(), expected);
        ASSERT_LT(zun::Random::GetState(), 1u << 30);
    }
}

TEST(Random, NextIntAndNextFloatUseTheNewState)
{
    zun::Random::SetState(987654321 & 0x3FFFFFFF);
    for (const int32_t max : {1, 2, 100, 10000, 65535}) {
        const uint32_t state = ReferenceStep(zun::Random::GetState());
        const int32_t value = zun::Random::NextInt(max);
        EXPECT_EQ(value, static_cast<int32_t>((uint64_t{static_cast<uint32_t>(max)} * (state >> 15)) >> 15));
        EXPECT_GE(value, 0);
        EXPECT_LT(value, max);
    }
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(zun::Random::NextInt(1), 0);
        const int32_t value = zun::Random::NextInt(10000);
        ASSERT_GE(value, 0);
        ASSERT_LT(value, 10000);
    }
    const uint32_t state = ReferenceStep(zun::Random::GetState());
    EXPECT_FLOAT_EQ(zun::Random::NextFloat(3.0f), 3.0f * static_cast<float>(state) / 1073741824.0f);
}

TEST(RandomDeathTest, MaxMustBeBelow65536)
{
    EXPECT_DEATH(zun::Random::NextInt(65536), "max < 65536");
}

// Concurrent draws never lose a step: the final state is the one reached
// after every step in sequence.
TEST(Random, ConcurrentStepsAreNotLost)
{
    constexpr int THREADS = 4;
    constexpr int STEPS = 20000;
    zun::Random::SetState(42);
    uint32_t expected = 42;
    for (int i = 0; i < THREADS * STEPS; ++i) {
        expected = ReferenceStep(expected);
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < STEPS; ++i) {
                zun::Random::Next();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(zun::Random::GetState(), expected);
}

TEST(MersenneTwister, TenThousandthOutputOfTheDefaultSeed)
{
    zun::MersenneTwister generator;
    uint32_t value = 0;
    for (int i = 0; i < 10000; ++i) {
        value = generator.NextUInt32();
    }
    EXPECT_EQ(value, 4123659995u);
}

TEST(MersenneTwister, AgreesWithTheStandardLibrary)
{
    for (const uint32_t seed : {0u, 1u, 5489u, 0xFFFFFFFFu, 0x12345678u}) {
        zun::MersenneTwister ours(seed);
        std::mt19937 reference(seed);
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(ours.NextUInt32(), static_cast<uint32_t>(reference())) << seed << " " << i;
        }
    }
    zun::MersenneTwister reseeded(7);
    reseeded.NextUInt32();
    reseeded.Seed(5489);
    EXPECT_EQ(reseeded.NextUInt32(), 3499211612u);
}

TEST(MersenneTwister, FloatsStayBelowOne)
{
    zun::MersenneTwister ours(99);
    std::mt19937 reference(99);
    for (int i = 0; i < 5000; ++i) {
        const float value = ours.NextFloat();
        ASSERT_EQ(value, static_cast<float>(static_cast<uint32_t>(reference()) >> 8) / 16777216.0f);
        ASSERT_GE(value, 0.0f);
        ASSERT_LT(value, 1.0f);
    }
    const float shared = zun::MersenneTwister::NextSharedFloat();
    EXPECT_GE(shared, 0.0f);
    EXPECT_LT(shared, 1.0f);
}

TEST(Bits, HighestSetBit)
{
    const std::pair<uint32_t, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {255, 7}, {256, 8}, {0x7FFFFFFF, 30}, {0x80000000, 31}, {0xFFFFFFFF, 31}};
    for (const auto& [value, expected] : cases) {
        EXPECT_EQ(zun::HighestSetBit(value), expected) << value;
    }
}

} // namespace
