#include "libs/hal/securerandom/SecureRandom.h"
#include "libs/hal/securerandom/SystemRandom.h"

#include "libs/crypto/IsaacRandom.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using zun::SecureRandom;

// A stand-in system source that hands out the words 1, 2, 3, ... and counts
// its reads.
std::atomic<uint32_t> g_nextWord{1};
std::atomic<int> g_reads{0};

bool CountingSource(void* buffer, size_t length, int*)
{
    EXPECT_EQ(length, 4u);
    const uint32_t word = g_nextWord.fetch_add(1);
    memcpy(buffer, &word, sizeof word);
    ++g_reads;
    return true;
}

bool FailingSource(void*, size_t, int* error)
{
    *error = EIO;
    return false;
}

class SecureRandomTest : public testing::Test {
protected:
    void SetUp() override
    {
        g_nextWord = 1;
        g_reads = 0;
        m_previous = zun::SetSystemRandomSource(&CountingSource);
    }
    void TearDown() override { zun::SetSystemRandomSource(m_previous); }

    // Runs `body` on a new thread, which has no generator yet.
    template <class Body>
    static void OnFreshThread(Body body)
    {
        std::thread thread(body);
        thread.join();
    }

    SecureRandom m_instance;
    zun::SystemRandomSource m_previous = nullptr;
};

TEST_F(SecureRandomTest, ThreadSeedsItsGeneratorWithFourWordsInOrder)
{
    std::vector<uint32_t> drawn;
    OnFreshThread([&] {
        for (int i = 0; i < 600; ++i) {
            drawn.push_back(SecureRandom::NextInt());
        }
    });
    // Four reads for the seed; the 257th and later draws continue with the
    // generator's next rounds without reading again.
    EXPECT_EQ(g_reads, 4);
    const uint32_t seed[4] = {1, 2, 3, 4};
    zun::IsaacRandom reference(seed);
    for (size_t i = 0; i < drawn.size(); ++i) {
        ASSERT_EQ(drawn[i], reference.NextInt()) << i;
    }
}

TEST_F(SecureRandomTest, EveryThreadHasItsOwnGenerator)
{
    std::vector<uint32_t> first;
    std::vector<uint32_t> second;
    OnFreshThread([&] {
        for (int i = 0; i < 8; ++i) {
            first.push_back(SecureRandom::NextInt());
        }
    });
    OnFreshThread([&] {
        for (int i = 0; i < 8; ++i) {
            second.push_back(SecureRandom::NextInt());
        }
    });
    EXPECT_EQ(g_reads, 8);
    EXPECT_NE(first, second);
    const uint32_t secondSeed[4] = {5, 6, 7, 8};
    zun::IsaacRandom reference(secondSeed);
    EXPECT_EQ(second[0], reference.NextInt());
}

TEST_F(SecureRandomTest, DrawsRunConcurrently)
{
    std::vector<std::thread> threads;
    std::vector<std::vector<uint32_t>> drawn(4);
    for (auto& values : drawn) {
        threads.emplace_back([&values] {
            for (int i = 0; i < 1000; ++i) {
                values.push_back(SecureRandom::NextInt());
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(g_reads, 16);
    for (size_t i = 1; i < drawn.size(); ++i) {
        EXPECT_NE(drawn[i], drawn[0]);
    }
}

TEST_F(SecureRandomTest, NextInt64TakesTheHighHalfFirst)
{
    uint64_t value = 0;
    OnFreshThread([&] { value = SecureRandom::NextInt64(); });
    const uint32_t seed[4] = {1, 2, 3, 4};
    zun::IsaacRandom reference(seed);
    const uint64_t high = reference.NextInt();
    EXPECT_EQ(value, high << 32 | reference.NextInt());
}

TEST(SecureRandomSystem, RealSourceGivesDifferentSequencesPerThread)
{
    SecureRandom instance;
    uint64_t a = 0;
    uint64_t b = 0;
    std::thread([&] { a = SecureRandom::NextInt64(); }).join();
    std::thread([&] { b = SecureRandom::NextInt64(); }).join();
    EXPECT_NE(a, b);
}

TEST(SystemRandom, ReadsAndReportsFailures)
{
    unsigned char bytes[64] = {};
    int error = 0;
    ASSERT_TRUE(zun::ReadSystemRandom(bytes, sizeof bytes, &error));
    unsigned char other[64] = {};
    ASSERT_TRUE(zun::ReadSystemRandom(other, sizeof other, &error));
    EXPECT_NE(memcmp(bytes, other, sizeof bytes), 0);

    ASSERT_TRUE(zun::ReadRandomDevice("/dev/urandom", bytes, sizeof bytes, &error));
    EXPECT_FALSE(zun::ReadRandomDevice("/nonexistent/urandom", bytes, sizeof bytes, &error));
    EXPECT_EQ(error, ENOENT);
    // A source that runs dry is a failure, not a short seed.
    error = 0;
    EXPECT_FALSE(zun::ReadRandomDevice("/dev/null", bytes, sizeof bytes, &error));
    EXPECT_EQ(error, EIO);
}

TEST(SecureRandomDeathTest, SeedingNeedsTheInstance)
{
    EXPECT_DEATH(std::thread([] { SecureRandom::NextInt(); }).join(), "No singleton at");
}

TEST(SecureRandomDeathTest, FailedSystemReadStopsTheProgram)
{
    EXPECT_DEATH(
        {
            SecureRandom instance;
            zun::SetSystemRandomSource(&FailingSource);
            std::thread([] { SecureRandom::NextInt(); }).join();
        },
        "Reading the system random source failed: Input/output error");
}

TEST(SecureRandomDeathTest, SecondInstance)
{
    EXPECT_DEATH(
        {
            SecureRandom first;
            SecureRandom second;
        },
        "Trying to create singleton twice");
}

} // namespace
