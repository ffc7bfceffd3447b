// A token record saved and loaded through the keychain stand-in, against
// what a user would write by hand: the same bytes sealed with OpenSSL's
// AES-256-GCM, written to one file, read back and opened.

#include "platform/security/keychain/Keychain.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

const std::string TOKEN_RECORD = "{\n  \"access\" : \"at-1-4f1d0c2e9a7b6c5d\",\n  \"expiry\" : 1700003600.0,\n"
                                 "  \"refresh\" : \"rt-2-8e7d6c5b4a392817\",\n  \"version\" : \"1.0\"\n}";

std::string MakeFolder()
{
    const char* pBase = getenv("TMPDIR");
    std::string pattern = std::string(pBase != nullptr && pBase[0] != '\0' ? pBase : "/tmp") + "/quorl-bench-XXXXXX";
    return mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

void RemoveFolder(const std::string& folder)
{
    for (const char* pName : {"keychain.dat", "keychain.key", "record.bin"}) {
        unlink((folder + "/" + pName).c_str());
    }
    rmdir((folder + "/store").c_str());
    rmdir(folder.c_str());
}

void Ours(benchmark::State& state)
{
    const std::string folder = MakeFolder();
    {
        zun::platform::Keychain keychain;
        keychain.UseFolder(folder + "/store");
        const auto* pRecord = reinterpret_cast<const uint8_t*>(TOKEN_RECORD.data());
        for (auto _ : state) {
            if (!keychain.SetGenericPassword("example.quorl.client", "auth-user-accesstoken", pRecord,
                                             TOKEN_RECORD.size(),
                                             zun::platform::KeychainAccessibility::AFTER_FIRST_UNLOCK)) {
                state.SkipWithError("save failed");
                break;
            }
            const auto loaded = keychain.CopyGenericPassword("example.quorl.client", "auth-user-accesstoken");
            benchmark::DoNotOptimize(loaded);
        }
    }
    unlink((folder + "/store/keychain.dat").c_str());
    unlink((folder + "/store/keychain.key").c_str());
    RemoveFolder(folder);
}

bool Seal(EVP_CIPHER_CTX* pContext, const uint8_t* pKey, const uint8_t* pNonce, const std::string& plain,
          std::vector<uint8_t>& sealed)
{
    sealed.resize(12 + plain.size() + 16);
    std::copy(pNonce, pNonce + 12, sealed.begin());
    int length = 0;
    int finalLength = 0;
    return EVP_EncryptInit_ex(pContext, EVP_aes_256_gcm(), nullptr, pKey, pNonce) == 1 &&
           EVP_EncryptUpdate(pContext, sealed.data() + 12, &length, reinterpret_cast<const uint8_t*>(plain.data()),
                             static_cast<int>(plain.size())) == 1 &&
           EVP_EncryptFinal_ex(pContext, sealed.data() + 12 + length, &finalLength) == 1 &&
           EVP_CIPHER_CTX_ctrl(pContext, EVP_CTRL_GCM_GET_TAG, 16, sealed.data() + 12 + plain.size()) == 1;
}

bool Open(EVP_CIPHER_CTX* pContext, const uint8_t* pKey, const std::vector<uint8_t>& sealed, std::vector<uint8_t>& plain)
{
    const size_t cipherBytes = sealed.size() - 12 - 16;
    plain.resize(cipherBytes);
    int length = 0;
    int finalLength = 0;
    return EVP_DecryptInit_ex(pContext, EVP_aes_256_gcm(), nullptr, pKey, sealed.data()) == 1 &&
           EVP_DecryptUpdate(pContext, plain.data(), &length, sealed.data() + 12, static_cast<int>(cipherBytes)) == 1 &&
           EVP_CIPHER_CTX_ctrl(pContext, EVP_CTRL_GCM_SET_TAG, 16,
                               const_cast<uint8_t*>(sealed.data() + 12 + cipherBytes)) == 1 &&
           EVP_DecryptFinal_ex(pContext, plain.data() + length, &finalLength) == 1;
}

void OpenSslAndAFile(benchmark::State& state)
{
    const std::string folder = MakeFolder();
    const std::string path = folder + "/record.bin";
    uint8_t key[32] = {1, 2, 3};
    uint8_t nonce[12] = {4, 5, 6};
    EVP_CIPHER_CTX* pContext = EVP_CIPHER_CTX_new();
    std::vector<uint8_t> sealed;
    std::vector<uint8_t> read(4096);
    std::vector<uint8_t> plain;
    for (auto _ : state) {
        ++nonce[0];
        bool ok = Seal(pContext, key, nonce, TOKEN_RECORD, sealed);
        const int out = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ok = ok && out >= 0 && write(out, sealed.data(), sealed.size()) == static_cast<ssize_t>(sealed.size());
        close(out);
        const int in = open(path.c_str(), O_RDONLY);
        const ssize_t got = in >= 0 ? ::read(in, read.data(), read.size()) : -1;
        close(in);
        ok = ok && got == static_cast<ssize_t>(sealed.size());
        std::vector<uint8_t> file(read.begin(), read.begin() + (got > 0 ? got : 0));
        ok = ok && Open(pContext, key, file, plain);
        if (!ok) {
            state.SkipWithError("baseline failed");
            break;
        }
        benchmark::DoNotOptimize(plain);
    }
    EVP_CIPHER_CTX_free(pContext);
    RemoveFolder(folder);
}

} // namespace

[[maybe_unused]] static const int REGISTERED = [] {
    benchmark::RegisterBenchmark("KeychainTokenRecord/ours", Ours);
    benchmark::RegisterBenchmark("KeychainTokenRecord/base:openssl+file", OpenSslAndAFile);
    return 0;
}();

BENCHMARK_MAIN();
