#include "projects/etclient/proofofwork/ProofOfWorkSolver.h"
#include "projects/etclient/proofofwork/Sha256ProofOfWorkSolver.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using zun::CheckedPacket;
using zun::Packet;
using zun::tidemark::ProofOfWorkSolver;
using zun::tidemark::Sha256ProofOfWorkSolver;
using Bytes = std::vector<uint8_t>;
using Digest = Sha256ProofOfWorkSolver::Digest;

Digest DigestFromHex(const char* hex)
{
    Digest digest{};
    for (size_t i = 0; i < digest.size(); ++i) {
        digest[i] = static_cast<uint8_t>(std::stoul(std::string(hex + 2 * i, 2), nullptr, 16));
    }
    return digest;
}

// The challenge bytes after the type byte: first value, difficulty, text, NUL.
Bytes Challenge(uint8_t firstValue, uint8_t difficulty, const std::string& text)
{
    Bytes bytes;
    bytes.reserve(text.size() + 3);
    bytes.push_back(firstValue);
    bytes.push_back(difficulty);
    for (const char c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
    }
    bytes.push_back(0);
    return bytes;
}

// A bound above any difficulty a challenge can state.
constexpr int32_t UNBOUNDED = 255;

Bytes Written(const Packet& packet)
{
    return Bytes(packet.GetData(), packet.GetData() + packet.GetPos());
}

// Digests of the attempt texts as coreutils' sha256sum gives them
// (printf '%s' TEXT | sha256sum).
TEST(Sha256ProofOfWorkSolver, HashesThePrefixFollowedByTheCounterInHex)
{
    struct Case {
        const char* prefix;
        uint64_t n;
        const char* digest;
    };
    const Case cases[] = {
        // "114abff": first value 1, difficulty 20 (0x14), text "ab", n = 255.
        {"114ab", 255, "a1dd9641bb58b207e8a1da3cf3fe4537e32e78485926deb92035b4bebd8e512a"},
        {"114ab", 0, "03d05142bcf98cb88369b0b72791fb8b4a64a3e8b561f25e96df287f9dc0891a"},
        {"", 0, "5feceb66ffc86f38d952786c6d696c79c2dbc239dd4e91b46729d73a27fb57e9"},
        {"ff", 0, "b8f64169d68d32b211d731325a928a216cf695f80d4d2db939e02ed606696c8b"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sha256ProofOfWorkSolver::HashAttempt(c.prefix, c.n), DigestFromHex(c.digest))
            << c.prefix << " " << c.n;
    }
}

TEST(Sha256ProofOfWorkSolver, CountsLeadingZeroBitsByteByByte)
{
    struct Case {
        Bytes start;
        int32_t zeros;
    };
    const Case cases[] = {
        {{0x00, 0x00, 0x1F}, 19}, {{0x80}, 0}, {{0xFF}, 0}, {{0x7F}, 1},
        {{0x01}, 7},              {{0x00, 0x01}, 15}, {{0x00, 0x00, 0x00, 0x80}, 24},
    };
    for (const Case& c : cases) {
        Digest digest{};
        digest.fill(0xFF);
        std::copy(c.start.begin(), c.start.end(), digest.begin());
        EXPECT_EQ(Sha256ProofOfWorkSolver::CountLeadingZeroBits(digest), c.zeros);
    }
    EXPECT_EQ(Sha256ProofOfWorkSolver::CountLeadingZeroBits(Digest{}), 256);
}

// The answers were found with sha256sum in a shell loop over n = 0, 1, ...:
// the first n whose digest has enough zero bits, so client and server agree.
TEST(Sha256ProofOfWorkSolver, FindsTheSmallestCounter)
{
    // printf 114abc3b4 | sha256sum: 00189c30..., 11 zero bits; no smaller n
    // reaches 8.
    EXPECT_EQ(Sha256ProofOfWorkSolver::Search("114abc", 8, nullptr), 948u);
    EXPECT_EQ(Sha256ProofOfWorkSolver::Search("114abc", 11, nullptr), 948u);
    EXPECT_EQ(Sha256ProofOfWorkSolver::Search("anything", 0, nullptr), 0u);
    EXPECT_EQ(Sha256ProofOfWorkSolver::Search("anything", -3, nullptr), 0u);
}

TEST(Sha256ProofOfWorkSolver, SolveReadsTheChallengeAndAppendsTheAnswerBigEndian)
{
    // First value 1, difficulty 12, text "quorl": prefix "1cquorl".
    const Bytes bytes = Challenge(1, 12, "quorl");
    CheckedPacket challenge(bytes.data(), bytes.size());
    auto solver = ProofOfWorkSolver::Create(0);
    ASSERT_NE(solver, nullptr);
    auto answer = solver->CreateAnswer(challenge, UNBOUNDED);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer->GetSize(), ProofOfWorkSolver::ANSWER_BUFFER_SIZE);
    ASSERT_EQ(answer->GetPos(), 8u);
    answer->SetPos(0);
    const uint64_t n = answer->Get<uint64_t>();
    // printf 1cquorl129f | sha256sum: 000836de..., exactly 12 zero bits.
    EXPECT_EQ(n, 4767u);
    EXPECT_EQ(challenge.GetPos(), bytes.size());
}

TEST(Sha256ProofOfWorkSolver, DifficultyZeroIsAnsweredWithZero)
{
    const Bytes bytes = Challenge(255, 0, "");
    CheckedPacket challenge(bytes.data(), bytes.size());
    auto answer = ProofOfWorkSolver::Create(0)->CreateAnswer(challenge, UNBOUNDED);
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(Written(*answer), Bytes(8, 0));
}

TEST(ProofOfWorkSolver, OnlyTypeZeroHasASolver)
{
    EXPECT_NE(ProofOfWorkSolver::Create(0), nullptr);
    for (const int32_t type : {1, 2, 255, -1}) {
        EXPECT_EQ(ProofOfWorkSolver::Create(type), nullptr) << type;
    }
}

// The bound is the caller's: a challenge at it is searched, one above it is
// refused.
TEST(Sha256ProofOfWorkSolver, RefusesShortChallengesAndThoseAboveTheBound)
{
    struct Case {
        Bytes bytes;
        int32_t bound;
        bool solved;
    };
    const Case cases[] = {
        {{}, UNBOUNDED, false},
        {{1}, UNBOUNDED, false},
        {{1, 4, 'a'}, UNBOUNDED, false}, // no terminator
        {Challenge(1, 4, "x"), 4, true},
        {Challenge(1, 5, "x"), 4, false},
        {Challenge(1, 1, "x"), 0, false},
        {Challenge(1, 255, "x"), 254, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.bytes.size() << " bytes, bound " << c.bound);
        CheckedPacket challenge(c.bytes.data(), c.bytes.size());
        Packet answer(ProofOfWorkSolver::ANSWER_BUFFER_SIZE);
        EXPECT_EQ(ProofOfWorkSolver::Create(0)->Solve(challenge, answer, c.bound, nullptr), c.solved);
        EXPECT_EQ(answer.GetPos(), c.solved ? 8u : 0u);
    }
}

// A challenge of 64 bits would not end in any lifetime; the flag ends it.
TEST(Sha256ProofOfWorkSolver, CancelFlagEndsASearchUnderWay)
{
    const Bytes bytes = Challenge(1, 64, "a hard one");
    CheckedPacket challenge(bytes.data(), bytes.size());
    std::atomic<bool> cancel{false};
    std::unique_ptr<Packet> answer = std::make_unique<Packet>(1);
    std::thread search([&] { answer = ProofOfWorkSolver::Create(0)->CreateAnswer(challenge, UNBOUNDED, &cancel); });
    cancel.store(true);
    search.join();
    EXPECT_EQ(answer, nullptr);
}

} // namespace
