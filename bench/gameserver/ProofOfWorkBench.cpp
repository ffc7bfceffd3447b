// Proof-of-work attempts: the solver's search against a search that formats
// each attempt's text with snprintf and hashes it with OpenSSL's one-shot
// SHA-256, over the same challenges. Each iteration solves one challenge of
// difficulty 12; the counter "attempts" is the digests taken, so the rate
// compares attempts per second.

#include "projects/etclient/proofofwork/Sha256ProofOfWorkSolver.h"

#include <benchmark/benchmark.h>

#include <openssl/evp.h>

#include <bit>
#include <cstdio>
#include <string>

namespace {

constexpr int DIFFICULTY = 12;

std::string Prefix(uint64_t i)
{
    char text[64];
    snprintf(text, sizeof text, "%x%x%s%llu", 1u, unsigned(DIFFICULTY), "challenge-", static_cast<unsigned long long>(i));
    return text;
}

void SearchOurs(benchmark::State& state)
{
    uint64_t i = 0;
    uint64_t attempts = 0;
    for (auto _ : state) {
        const std::string prefix = Prefix(i++ % 64);
        const auto n = zun::tidemark::Sha256ProofOfWorkSolver::Search(prefix, DIFFICULTY, nullptr);
        attempts += *n + 1;
        benchmark::DoNotOptimize(n);
    }
    state.counters["attempts"] = benchmark::Counter(static_cast<double>(attempts), benchmark::Counter::kIsRate);
}

int LeadingZeroBits(const unsigned char* pDigest)
{
    int count = 0;
    for (int i = 0; i < 32; ++i) {
        if (pDigest[i] != 0) {
            return count + std::countl_zero(pDigest[i]);
        }
        count += 8;
    }
    return count;
}

void SearchOpenSsl(benchmark::State& state)
{
    uint64_t i = 0;
    uint64_t attempts = 0;
    for (auto _ : state) {
        const std::string prefix = Prefix(i++ % 64);
        uint64_t n = 0;
        for (;; ++n) {
            char text[128];
            const int length = snprintf(text, sizeof text, "%s%llx", prefix.c_str(), static_cast<unsigned long long>(n));
            unsigned char digest[EVP_MAX_MD_SIZE];
            unsigned int size = 0;
            EVP_Digest(text, static_cast<size_t>(length), digest, &size, EVP_sha256(), nullptr);
            if (LeadingZeroBits(digest) >= DIFFICULTY) {
                break;
            }
        }
        attempts += n + 1;
        benchmark::DoNotOptimize(n);
    }
    state.counters["attempts"] = benchmark::Counter(static_cast<double>(attempts), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(SearchOurs)->Name("ProofOfWorkSearch/ours");
BENCHMARK(SearchOpenSsl)->Name("ProofOfWorkSearch/base:openssl");
