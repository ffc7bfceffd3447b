#include "libs/crypto/IsaacRandom.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Values of the reference ISAAC code seeded with the four words followed by
// 252 zeros, read from the last result backwards: draws 1 to 8, draws 256
// and 257 (the last of the first round and the first of the second), 512 and
// 513, and a fold (h = h * 31 + value) over the first 1024 draws.
struct IsaacCase {
    uint32_t seed[4];
    uint32_t first[8];
    uint32_t draws256_257_512_513[4];
    uint32_t fold1024;
};

const IsaacCase CASES[] = {
    {{0x00000000, 0x00000000, 0x00000000, 0x00000000},
     {0x182600F3, 0x300B4A8D, 0x301B6622, 0xB08ACD21, 0x296FD679, 0x995206E9, 0xB3FFA8B5, 0x0FC99C24},
     {0xE76DD339, 0x7A68710F, 0xF650E4C8, 0x4BB5AF29}, 0x9F3FF446},
    {{0x00000001, 0x00000002, 0x00000003, 0x00000004},
     {0xDAF8863E, 0x74A5CB37, 0xAFD4ED73, 0x877C7C44, 0x8FC83D9B, 0x606024AD, 0xFF7A07AA, 0x4FB9C0C7},
     {0x289EDF7A, 0x3C3D3009, 0xC69B4474, 0x4E720048}, 0xF96FB60F},
    {{0xDEADBEEF, 0x01234567, 0x89ABCDEF, 0xFFFFFFFF},
     {0x8342B08E, 0xC84808A5, 0x44D3E96A, 0x6247ADA2, 0x20D73717, 0x327FB1CF, 0x0477A92E, 0x60FCDCD6},
     {0x994EE75C, 0xE8A697A2, 0xA4011F62, 0xBBA12E63}, 0x2388CE4C},
    {{0x9E3779B9, 0x00000000, 0x00000000, 0x80000000},
     {0x0F31AA5D, 0xC82AA9F2, 0x5A8DBF13, 0x11B75AAF, 0xA1A1A188, 0x88D43F7C, 0xC173F343, 0x716142D8},
     {0xA3E85923, 0x8556621F, 0x40DF3D88, 0x83D02B50}, 0xE2EC179E},
};

TEST(IsaacRandom, MatchesTheReferenceAlgorithm)
{
    for (const IsaacCase& test : CASES) {
        zun::IsaacRandom random(test.seed);
        std::vector<uint32_t> draws(1024);
        for (uint32_t& draw : draws) {
            draw = random.NextInt();
        }
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(draws[i], test.first[i]) << std::hex << test.seed[0] << " draw " << i + 1;
        }
        EXPECT_EQ(draws[255], test.draws256_257_512_513[0]) << std::hex << test.seed[0];
        EXPECT_EQ(draws[256], test.draws256_257_512_513[1]) << std::hex << test.seed[0];
        EXPECT_EQ(draws[511], test.draws256_257_512_513[2]) << std::hex << test.seed[0];
        EXPECT_EQ(draws[512], test.draws256_257_512_513[3]) << std::hex << test.seed[0];
        uint32_t fold = 0;
        for (const uint32_t draw : draws) {
            fold = fold * 31 + draw;
        }
        EXPECT_EQ(fold, test.fold1024) << std::hex << test.seed[0];
    }
}

// The published output of the reference program (zero seed) lists the
// second round from results[0]: f650e4c8 e448e96d 98db2fb4.
TEST(IsaacRandom, SecondRoundOfTheZeroSeedStartsWithThePublishedValues)
{
    const uint32_t zero[4] = {};
    zun::IsaacRandom random(zero);
    std::vector<uint32_t> draws(512);
    for (uint32_t& draw : draws) {
        draw = random.NextInt();
    }
    EXPECT_EQ(draws[511], 0xF650E4C8u);
    EXPECT_EQ(draws[510], 0xE448E96Du);
    EXPECT_EQ(draws[509], 0x98DB2FB4u);
}

TEST(IsaacRandom, PeekDoesNotAdvance)
{
    const uint32_t seed[4] = {5, 6, 7, 8};
    zun::IsaacRandom random(seed);
    zun::IsaacRandom twin(seed);
    for (int i = 0; i < 600; ++i) {
        const uint32_t peeked = random.PeekNextInt();
        EXPECT_EQ(random.PeekNextInt(), peeked);
        EXPECT_EQ(random.NextInt(), peeked) << i;
        EXPECT_EQ(twin.NextInt(), peeked) << i;
    }
}

TEST(IsaacRandom, InitStartsTheSequenceAgain)
{
    const uint32_t seed[4] = {1, 2, 3, 4};
    const uint32_t other[4] = {9, 9, 9, 9};
    zun::IsaacRandom random(other);
    for (int i = 0; i < 300; ++i) {
        random.NextInt();
    }
    random.Init(seed);
    EXPECT_EQ(random.NextInt(), CASES[1].first[0]);
    EXPECT_EQ(random.NextInt(), CASES[1].first[1]);
}

} // namespace
