#include "tests/support/accountweb/AccountWebService.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cstdio>

namespace zun::testing_support {

namespace {

constexpr uint32_t DELTA = 0x9E3779B9u;

uint32_t Word(const uint8_t* p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

void PutWord(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v >> 24);
    p[1] = static_cast<uint8_t>(v >> 16);
    p[2] = static_cast<uint8_t>(v >> 8);
    p[3] = static_cast<uint8_t>(v);
}

// RFC 4648 Base64 with padding; false on anything else.
bool DecodeBase64(const std::string& text, std::vector<uint8_t>& out)
{
    if (text.size() % 4 != 0) {
        return false;
    }
    out.resize(text.size() / 4 * 3);
    const int length = EVP_DecodeBlock(out.data(), reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    if (length < 0) {
        return false;
    }
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
        ++padding;
    }
    out.resize(static_cast<size_t>(length) - padding);
    return true;
}

} // namespace

void AccountWebService::XteaEncipher(const uint32_t (&key)[4], uint8_t* pBytes, size_t size)
{
    for (size_t block = 0; block + 8 <= size; block += 8) {
        uint32_t v0 = Word(pBytes + block);
        uint32_t v1 = Word(pBytes + block + 4);
        uint32_t sum = 0;
        for (int cycle = 0; cycle < 32; ++cycle) {
            v0 += (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
            sum += DELTA;
            v1 += (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
        }
        PutWord(pBytes + block, v0);
        PutWord(pBytes + block + 4, v1);
    }
}

void AccountWebService::XteaDecipher(const uint32_t (&key)[4], uint8_t* pBytes, size_t size)
{
    for (size_t block = 0; block + 8 <= size; block += 8) {
        uint32_t v0 = Word(pBytes + block);
        uint32_t v1 = Word(pBytes + block + 4);
        uint32_t sum = DELTA * 32;
        for (int cycle = 0; cycle < 32; ++cycle) {
            v1 -= (((v0 << 4) ^ (v0 >> 5)) + v0) ^ (sum + key[(sum >> 11) & 3]);
            sum -= DELTA;
            v0 -= (((v1 << 4) ^ (v1 >> 5)) + v1) ^ (sum + key[sum & 3]);
        }
        PutWord(pBytes + block, v0);
        PutWord(pBytes + block + 4, v1);
    }
}

AccountWebService::AccountWebService(LoopbackHttpServer& server)
{
    FILE* pFile = fopen(QUORL_FIXTURES_DIR "/account-web-key-private.pem", "r");
    if (pFile != nullptr) {
        EVP_PKEY* pKey = PEM_read_PrivateKey(pFile, nullptr, nullptr, nullptr);
        fclose(pFile);
        if (pKey != nullptr) {
            EVP_PKEY_get_bn_param(pKey, OSSL_PKEY_PARAM_RSA_N, &m_pN);
            EVP_PKEY_get_bn_param(pKey, OSSL_PKEY_PARAM_RSA_D, &m_pD);
            EVP_PKEY_free(pKey);
        }
    }
    server.SetHandler(ROUTE, [this](const HttpTestRequest& request) { return Handle(request); });
}

AccountWebService::~AccountWebService()
{
    BN_free(m_pN);
    BN_clear_free(m_pD);
}

std::string AccountWebService::SeedBody(uint64_t seed)
{
    std::string body(8, '\0');
    for (int i = 0; i < 8; ++i) {
        body[static_cast<size_t>(i)] = static_cast<char>(seed >> (56 - 8 * i));
    }
    return body;
}

void AccountWebService::SetSeedBody(std::string body)
{
    std::lock_guard lock(m_mutex);
    m_seedBody = std::move(body);
}

void AccountWebService::ReplyWithAddress(std::string address)
{
    std::lock_guard lock(m_mutex);
    m_replyKind = ReplyKind::ADDRESS;
    m_reply = std::move(address);
}

void AccountWebService::ReplyWithBody(std::string body)
{
    std::lock_guard lock(m_mutex);
    m_replyKind = ReplyKind::BODY;
    m_reply = std::move(body);
}

void AccountWebService::ReplyWithStatus(int status)
{
    std::lock_guard lock(m_mutex);
    m_replyKind = ReplyKind::STATUS;
    m_status = status;
}

AccountWebService::Seen AccountWebService::GetSeen() const
{
    std::lock_guard lock(m_mutex);
    return m_seen;
}

size_t AccountWebService::GetSeedRequestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_seedRequests;
}

std::vector<uint8_t> AccountWebService::Open(const uint8_t* pCipher, size_t length) const
{
    std::vector<uint8_t> bytes;
    BIGNUM* pValue = BN_bin2bn(pCipher, static_cast<int>(length), nullptr);
    BIGNUM* pResult = BN_new();
    BN_CTX* pContext = BN_CTX_new();
    if (pValue != nullptr && BN_cmp(pValue, m_pN) < 0 && BN_mod_exp(pResult, pValue, m_pD, m_pN, pContext) == 1) {
        bytes.resize(static_cast<size_t>(BN_num_bytes(pResult)));
        BN_bn2bin(pResult, bytes.data());
    }
    BN_CTX_free(pContext);
    BN_free(pResult);
    BN_free(pValue);
    return bytes;
}

AccountWebService::Seen AccountWebService::Decode(const std::string& data2) const
{
    Seen seen;
    std::vector<uint8_t> payload;
    if (!DecodeBase64(data2, payload)) {
        seen.m_problem = "data2 is not Base64";
        return seen;
    }
    size_t at = 0;
    const auto take = [&](size_t count) -> const uint8_t* {
        if (payload.size() - at < count) {
            return nullptr;
        }
        const uint8_t* p = payload.data() + at;
        at += count;
        return p;
    };
    const uint8_t* pFormat = take(1);
    if (pFormat == nullptr || *pFormat != 2) {
        seen.m_problem = "format is not 2";
        return seen;
    }
    std::vector<uint8_t>* plains[2] = {&seen.m_plainText1, &seen.m_plainText2};
    for (std::vector<uint8_t>* pPlain : plains) {
        const uint8_t* pLength = take(1);
        const uint8_t* pBlock = pLength != nullptr ? take(*pLength) : nullptr;
        if (pBlock == nullptr || *pLength < 2 || (size_t{pBlock[0]} << 8 | pBlock[1]) != size_t{*pLength} - 2) {
            seen.m_problem = "an RSA block's lengths disagree";
            return seen;
        }
        *pPlain = Open(pBlock + 2, *pLength - 2u);
    }
    if (seen.m_plainText1.size() != 49 || seen.m_plainText1[0] != 10 || seen.m_plainText2.size() != 59 ||
        seen.m_plainText2[0] != 10) {
        seen.m_problem = "an RSA block does not open to its plain text";
        return seen;
    }
    const uint8_t* p1 = seen.m_plainText1.data();
    seen.m_key[0] = Word(p1 + 17);
    seen.m_key[1] = Word(p1 + 21);
    seen.m_seed = uint64_t{Word(p1 + 25)} << 32 | Word(p1 + 29);
    seen.m_key[2] = static_cast<uint32_t>(seen.m_seed >> 32);
    seen.m_key[3] = static_cast<uint32_t>(seen.m_seed);
    // 1 + 12 + 8 + 6 bytes before the machine identifier.
    seen.m_machineId.assign(seen.m_plainText2.begin() + 27, seen.m_plainText2.begin() + 51);

    const uint8_t* pLength3 = take(2);
    const size_t length3 = pLength3 != nullptr ? (size_t{pLength3[0]} << 8 | pLength3[1]) : 0;
    const uint8_t* pBlock3 = pLength3 != nullptr ? take(length3) : nullptr;
    if (pBlock3 == nullptr || length3 % 8 != 0 || at != payload.size()) {
        seen.m_problem = "the name block is not whole blocks ending the payload";
        return seen;
    }
    std::vector<uint8_t> name(pBlock3, pBlock3 + length3);
    XteaDecipher(seen.m_key, name.data(), name.size());
    seen.m_nameBlockSize = length3;
    size_t end = 0;
    while (end < name.size() && name[end] != 0) {
        ++end;
    }
    if (end == name.size()) {
        seen.m_problem = "the name has no terminator";
        return seen;
    }
    for (size_t i = end; i < name.size(); ++i) {
        if (name[i] != 0) {
            seen.m_problem = "the name's padding is not zero";
            return seen;
        }
    }
    seen.m_name.assign(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(end));
    seen.m_decoded = true;
    return seen;
}

HttpTestResponse AccountWebService::Handle(const HttpTestRequest& request)
{
    HttpTestResponse response;
    response.m_headers.emplace_back("Content-Type", "application/octet-stream");
    if (request.m_query == "data1=req") {
        std::lock_guard lock(m_mutex);
        ++m_seedRequests;
        response.m_body = m_seedBody;
        return response;
    }
    Seen seen = Decode(request.QueryValue("data2"));
    seen.m_dest = request.QueryValue("dest");
    std::lock_guard lock(m_mutex);
    m_seen = seen;
    switch (m_replyKind) {
    case ReplyKind::STATUS:
        response.m_status = m_status;
        break;
    case ReplyKind::BODY:
        response.m_body = m_reply;
        break;
    case ReplyKind::ADDRESS: {
        std::string body = m_reply;
        body.resize((body.size() + 7) / 8 * 8, '\0');
        XteaEncipher(seen.m_key, reinterpret_cast<uint8_t*>(body.data()), body.size());
        response.m_body = body;
        break;
    }
    }
    return response;
}

} // namespace zun::testing_support
