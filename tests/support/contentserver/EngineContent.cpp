#include "tests/support/contentserver/EngineContent.h"

#include "tests/support/content/GroupWriter.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/whrlpool.h>

#include <cstdio>
#include <stdexcept>

namespace zun::testcontent {

namespace {

class SigningKey {
public:
    SigningKey()
    {
        FILE* pFile = fopen(QUORL_FIXTURES_DIR "/master-index-key-private.pem", "r");
        if (pFile != nullptr) {
            m_pKey = PEM_read_PrivateKey(pFile, nullptr, nullptr, nullptr);
            fclose(pFile);
        }
        m_loaded = m_pKey != nullptr && EVP_PKEY_get_bn_param(m_pKey, OSSL_PKEY_PARAM_RSA_N, &m_pN) == 1 &&
                   EVP_PKEY_get_bn_param(m_pKey, OSSL_PKEY_PARAM_RSA_D, &m_pD) == 1;
    }
    ~SigningKey()
    {
        EVP_PKEY_free(m_pKey);
        BN_free(m_pN);
        BN_free(m_pD);
    }
    SigningKey(const SigningKey&) = delete;
    SigningKey& operator=(const SigningKey&) = delete;

    bool IsLoaded() const { return m_loaded; }

    Bytes Sign(const Bytes& block) const
    {
        if (!m_loaded) {
            throw std::runtime_error("tests/fixtures/master-index-key-private.pem could not be read");
        }
        BN_CTX* pContext = BN_CTX_new();
        BIGNUM* pMessage = BN_bin2bn(block.data(), int(block.size()), nullptr);
        BIGNUM* pSignature = BN_new();
        BN_mod_exp(pSignature, pMessage, m_pD, m_pN, pContext);
        Bytes out(size_t(BN_num_bytes(pSignature)));
        BN_bn2bin(pSignature, out.data());
        BN_free(pSignature);
        BN_free(pMessage);
        BN_CTX_free(pContext);
        return out;
    }

private:
    EVP_PKEY* m_pKey = nullptr;
    BIGNUM* m_pN = nullptr;
    BIGNUM* m_pD = nullptr;
    bool m_loaded = false;
};

const SigningKey& Key()
{
    static const SigningKey s_key;
    return s_key;
}

} // namespace

Bytes WhirlpoolOf(std::span<const uint8_t> bytes)
{
    Bytes digest(WHIRLPOOL_DIGEST_LENGTH);
    WHIRLPOOL(bytes.data(), bytes.size(), digest.data());
    return digest;
}

EngineArchiveBuilder& EngineArchiveBuilder::AddGroup(int32_t group, std::vector<Bytes> files, Compression compression,
                                                     int32_t version)
{
    EngineGroup entry;
    entry.files = std::move(files);
    entry.compression = compression;
    entry.version = version;
    m_groups[group] = std::move(entry);
    return *this;
}

std::vector<int32_t> EngineArchiveBuilder::GetGroupIds() const
{
    std::vector<int32_t> ids;
    for (const auto& [id, group] : m_groups) {
        ids.push_back(id);
    }
    return ids;
}

Bytes EngineArchiveBuilder::GroupPayload(int32_t group) const
{
    const EngineGroup& entry = m_groups.at(group);
    if (entry.files.size() == 1) {
        return entry.files.front();
    }
    return WriteGroupPayload(entry.files, entry.chunks);
}

Bytes EngineArchiveBuilder::TrueGroupContainer(int32_t group) const
{
    return WriteContainer(m_groups.at(group).compression, GroupPayload(group));
}

Bytes EngineArchiveBuilder::GroupContainer(int32_t group) const
{
    const auto found = m_overrides.find(group);
    return found != m_overrides.end() ? found->second : TrueGroupContainer(group);
}

Bytes EngineArchiveBuilder::IndexPayload() const
{
    Bytes out = {7};
    AppendBig32(out, uint32_t(m_indexVersion));
    out.push_back(m_digests ? 2 : 0);
    AppendSmart2Or4(out, uint32_t(m_groups.size()));
    int32_t previous = 0;
    for (const auto& [id, group] : m_groups) {
        AppendSmart2Or4(out, uint32_t(id - previous));
        previous = id;
    }
    std::vector<Bytes> containers;
    for (const auto& [id, group] : m_groups) {
        containers.push_back(TrueGroupContainer(id));
        AppendBig32(out, Crc32Of(containers.back()));
    }
    if (m_digests) {
        for (const Bytes& container : containers) {
            AppendBytes(out, WhirlpoolOf(container));
        }
    }
    for (const auto& [id, group] : m_groups) {
        AppendBig32(out, uint32_t(group.version));
    }
    for (const auto& [id, group] : m_groups) {
        AppendSmart2Or4(out, uint32_t(group.files.size()));
    }
    for (const auto& [id, group] : m_groups) {
        for (size_t file = 0; file < group.files.size(); ++file) {
            AppendSmart2Or4(out, file == 0 ? 0 : 1);
        }
    }
    return out;
}

Bytes EngineArchiveBuilder::IndexContainer() const
{
    return WriteContainer(m_indexCompression, IndexPayload());
}

EngineMasterEntry EngineArchiveBuilder::MasterEntry() const
{
    const Bytes container = IndexContainer();
    EngineMasterEntry entry;
    entry.crc = Crc32Of(container);
    entry.version = m_indexVersion;
    entry.groupCount = m_groups.empty() ? 0 : m_groups.rbegin()->first + 1;
    entry.secondValue = 0;
    entry.digest = WhirlpoolOf(container);
    return entry;
}

bool HasMasterIndexSigningKey()
{
    return Key().IsLoaded();
}

Bytes WriteSignedMasterIndex(const std::vector<EngineMasterEntry>& entries)
{
    Bytes signedBytes = {uint8_t(entries.size())};
    for (const EngineMasterEntry& entry : entries) {
        AppendBig32(signedBytes, entry.crc);
        AppendBig32(signedBytes, uint32_t(entry.version));
        AppendBig32(signedBytes, uint32_t(entry.groupCount));
        AppendBig32(signedBytes, uint32_t(entry.secondValue));
        Bytes digest = entry.digest;
        digest.resize(WHIRLPOOL_SIZE, 0);
        AppendBytes(signedBytes, digest);
    }
    // The signature opens to one byte that is not looked at and the digest.
    Bytes block = {0x5A};
    AppendBytes(block, WhirlpoolOf(signedBytes));
    const Bytes signature = Key().Sign(block);
    Bytes out = {0};
    AppendBig32(out, uint32_t(signedBytes.size() + signature.size()));
    AppendBytes(out, signedBytes);
    AppendBytes(out, signature);
    return out;
}

} // namespace zun::testcontent
