#include "libs/tidemark/quorl3/client/web/AccountWebLogin.h"

#include "libs/codec/Base64.h"
#include "libs/hal/http/HTTPRequest.h"
#include "libs/hal/securerandom/SecureRandom.h"
#include "libs/tidemark/quorl3/core/StringTools.h"
#include "libs/vmk/Assert.h"
#include "libs/vmk/WarningChannel.h"

#include <cstring>

namespace zun::tidemark {

// The public half of the project's own 512-bit key.
const std::string_view AccountWebKeySettings::DEFAULT_EXPONENT = "65537";
const std::string_view AccountWebKeySettings::DEFAULT_MODULUS =
    "10050691385124893795736460937098086309557009925414047850562817181374706948898662963268737769336229304138225390888"
    "194411791910304970895844274076438568171227";

namespace {

constinit WarningChannel g_accountWebWarnings{"account web"};

constexpr std::string_view WORD_OFFLINE = "OFFLINE";
constexpr std::string_view WORD_WRONG = "WRONG";
constexpr std::string_view WORD_RELOAD = "RELOAD";
constexpr std::string_view WORD_SOCIAL_ACCOUNT = "Not permitted for social network accounts.";

bool IsDecimal(std::string_view text)
{
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// Done, no transfer error and a status below 400.
bool Succeeded(const HTTPRequest& request)
{
    return request.GetState() == HTTPRequestState::COMPLETE && request.GetTransferResult() == 0 &&
           request.GetResponseCode() < 400;
}

void WarnFailed(const char* what, const HTTPRequest& request)
{
    // The status and the transfer result only: the address carries the
    // request's protected data.
    g_accountWebWarnings.Warn("%s failed (status %ld, transfer result %d%s)", what, request.GetResponseCode(),
                              request.GetTransferResult(), request.HasTimedOut() ? ", timed out" : "");
}

void PutRandomInts(Packet& packet, int count)
{
    for (int i = 0; i < count; ++i) {
        packet.PutInt32(static_cast<int32_t>(SecureRandom::NextInt()));
    }
}

// The RSA block of Packet::RsaEncrypt (the bytes before the position, as one
// big-endian number m, become a 2-byte length and the minimal bytes of
// c = m^e mod n), for a key from the settings: false, and nothing written,
// when the modulus is not longer than the data, the block would not fit
// the packet or the power fails.
bool SealBlock(Packet& packet, const BigInteger& exponent, const BigInteger& modulus)
{
    const uint64_t plainSize = packet.GetPos();
    if (modulus.GetByteSize() <= static_cast<int>(plainSize)) {
        return false;
    }
    BigInteger message;
    message.SetFromBytes(packet.GetData(), plainSize);
    BigInteger cipher;
    if (!BigInteger::TryPowMod(message, exponent, modulus, cipher)) {
        return false;
    }
    const auto length = static_cast<size_t>(cipher.GetByteSize());
    if (length + 2 > packet.GetSize()) {
        return false;
    }
    vmk::vector<uint8_t> bytes(length);
    cipher.ToBytes(bytes.data(), bytes.size());
    packet.SetPos(0);
    packet.PutUInt16(static_cast<uint16_t>(length));
    packet.PutBytes(bytes.data(), bytes.size());
    return true;
}

void Wipe(Packet& packet)
{
    if (packet.GetSize() > 0) {
        volatile uint8_t* pBytes = packet.GetData();
        for (uint64_t i = 0; i < packet.GetSize(); ++i) {
            pBytes[i] = 0;
        }
    }
}

} // namespace

WarningChannel& AccountWebLogin::GetWarnings()
{
    return g_accountWebWarnings;
}

AccountWebLogin::AccountWebLogin(AccountWebHost& host, const AccountWebKeySettings& key) : m_host(host)
{
    m_keyUsable = IsDecimal(key.m_exponentDecimal) && IsDecimal(key.m_modulusDecimal) &&
                  m_exponent.SetFromString(key.m_exponentDecimal, 10) &&
                  m_modulus.SetFromString(key.m_modulusDecimal, 10) && !m_modulus.IsZero() &&
                  m_modulus.GetByteSize() <= MAX_MODULUS_BYTES;
    if (!m_keyUsable) {
        g_accountWebWarnings.Warn("the account web key setting is not usable; its requests will fail");
    }
}

bool AccountWebLogin::IsServiceUrlAllowed(std::string_view url)
{
    constexpr std::string_view HTTPS = "https://";
    constexpr std::string_view HTTP = "http://";
    for (const char c : url) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    if (url.starts_with(HTTPS)) {
        return url.size() > HTTPS.size();
    }
    if (!url.starts_with(HTTP)) {
        return false;
    }
    std::string_view authority = url.substr(HTTP.size());
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (authority.find('@') != std::string_view::npos) {
        return false;
    }
    std::string_view hostName = authority;
    if (hostName.starts_with("[")) {
        hostName = hostName.substr(0, hostName.find(']') + 1);
    } else {
        hostName = hostName.substr(0, hostName.find(':'));
    }
    return hostName == "127.0.0.1" || hostName == "localhost" || hostName == "[::1]";
}

bool AccountWebLogin::IsPageAddressAllowed(std::string_view address)
{
    if (address.size() > MAX_ADDRESS_LENGTH || !address.starts_with("https://")) {
        return false;
    }
    for (const char c : address) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            return false;
        }
    }
    return true;
}

uint64_t AccountWebLogin::RequestSeed()
{
    const vmk::string base = m_host.GetServiceBaseUrl();
    if (!IsServiceUrlAllowed(base)) {
        g_accountWebWarnings.Warn("seed request refused: the service address is not https");
        return 0;
    }
    HTTPRequest request;
    request.AddHeader("connection", "close");
    request.SetTimeLimit(TIME_LIMIT_SECONDS);
    request.Perform(base + vmk::string(SERVICE_PATH) + "?data1=req");
    if (!Succeeded(request)) {
        WarnFailed("seed request", request);
        return 0;
    }
    const vmk::vector<uint8_t>& body = request.GetResponseBody();
    if (body.size() < 8) {
        g_accountWebWarnings.Warn("seed request answered %zu bytes, not a seed", body.size());
        return 0;
    }
    uint64_t seed = 0;
    for (size_t i = 0; i < 8; ++i) {
        seed = seed << 8 | body[i];
    }
    return seed;
}

bool AccountWebLogin::BuildPayload(uint64_t seed, std::string_view loginName, const uint32_t (&key)[4],
                                   Packet& payload)
{
    Packet block1(RSA_PACKET_SIZE);
    block1.PutUInt8(10);
    PutRandomInts(block1, 4);
    block1.PutInt32(static_cast<int32_t>(key[0]));
    block1.PutInt32(static_cast<int32_t>(key[1]));
    block1.Put<uint64_t>(seed);
    PutRandomInts(block1, 4);
    ZUN_ASSERT(block1.GetPos() == PLAIN_TEXT_1_SIZE);

    Packet block2(RSA_PACKET_SIZE);
    block2.PutUInt8(10);
    PutRandomInts(block2, 3);
    block2.Put<uint64_t>(SecureRandom::NextInt64());
    block2.PutUInt48(SecureRandom::NextInt64());
    const uint64_t machineIdStart = block2.GetPos();
    m_host.WriteMachineId(block2);
    ZUN_ASSERT(block2.GetPos() == machineIdStart + MACHINE_ID_SIZE);
    block2.Put<uint64_t>(SecureRandom::NextInt64());
    ZUN_ASSERT(block2.GetPos() == PLAIN_TEXT_2_SIZE);

    const bool sealed = SealBlock(block1, m_exponent, m_modulus) && SealBlock(block2, m_exponent, m_modulus);
    if (!sealed) {
        Wipe(block1);
        Wipe(block2);
        g_accountWebWarnings.Warn("password-choice request not sent: the key's modulus does not fit the blocks");
        return false;
    }

    // The code-page name and its terminator, zero-padded to whole blocks;
    // its UTF-8 length sets the size.
    const uint64_t nameBlockSize = (static_cast<uint64_t>(loginName.size()) + 1 + 7) & ~uint64_t{7};
    if (nameBlockSize > UINT16_MAX) {
        g_accountWebWarnings.Warn("password-choice request not sent: the login name is too long");
        return false;
    }
    Packet block3(nameBlockSize);
    block3.PutString(loginName);
    block3.XteaEncrypt(key, 0, static_cast<int32_t>(nameBlockSize));

    payload.Resize(block1.GetPos() + block2.GetPos() + nameBlockSize + 5);
    payload.PutUInt8(2);
    payload.PutUInt8(static_cast<uint8_t>(block1.GetPos()));
    payload.PutBytes(block1.GetData(), block1.GetPos());
    payload.PutUInt8(static_cast<uint8_t>(block2.GetPos()));
    payload.PutBytes(block2.GetData(), block2.GetPos());
    payload.PutUInt16(static_cast<uint16_t>(nameBlockSize));
    payload.PutBytes(block3.GetData(), nameBlockSize);
    return true;
}

int32_t AccountWebLogin::ReadReply(std::string_view body, const uint32_t (&key)[4], vmk::string& address)
{
    address.clear();
    // Each word must be there whole; only the beginning is compared.
    if (body.starts_with(WORD_OFFLINE)) {
        return RESULT_OFFLINE;
    }
    if (body.starts_with(WORD_WRONG)) {
        return RESULT_WRONG;
    }
    if (body.starts_with(WORD_RELOAD)) {
        return RESULT_RELOAD;
    }
    if (body.starts_with(WORD_SOCIAL_ACCOUNT)) {
        return RESULT_SOCIAL_ACCOUNT;
    }
    // A tail after the last whole block would be taken as clear text.
    if (body.size() % 8 != 0 || body.size() > static_cast<size_t>(INT32_MAX)) {
        return RESULT_FAILED;
    }
    Packet reply(body.data(), body.size());
    reply.XteaDecrypt(key, 0, static_cast<int32_t>(body.size()));
    size_t length = body.size();
    while (length > 0 && reply.GetData()[length - 1] == 0) {
        --length;
    }
    address.assign(reinterpret_cast<const char*>(reply.GetData()), length);
    Wipe(reply);
    return 0;
}

int32_t AccountWebLogin::OpenPasswordChoice(uint64_t seed, std::string_view loginName)
{
    if (!m_keyUsable) {
        return RESULT_FAILED;
    }
    const vmk::string base = m_host.GetServiceBaseUrl();
    if (!IsServiceUrlAllowed(base)) {
        g_accountWebWarnings.Warn("password-choice request refused: the service address is not https");
        return RESULT_FAILED;
    }
    const uint32_t key[4] = {SecureRandom::NextInt(), SecureRandom::NextInt(), static_cast<uint32_t>(seed >> 32),
                             static_cast<uint32_t>(seed)};
    Packet payload;
    if (!BuildPayload(seed, loginName, key, payload)) {
        return RESULT_FAILED;
    }
    vmk::string encoded;
    Base64::Instance().Encode(encoded, payload.GetData(), payload.GetPos());
    const vmk::string url = base + vmk::string(SERVICE_PATH) + "?data2=" + UrlEncode(encoded) +
                            "&dest=" + UrlEncode(DESTINATION_PAGE);

    HTTPRequest request;
    request.SetTimeLimit(TIME_LIMIT_SECONDS);
    request.Perform(url);
    if (!Succeeded(request)) {
        WarnFailed("password-choice request", request);
        return RESULT_FAILED;
    }
    vmk::string address;
    const int32_t refusal = ReadReply(request.GetResponseBodyText(), key, address);
    if (refusal != 0) {
        if (refusal == RESULT_FAILED) {
            g_accountWebWarnings.Warn("password-choice reply is not whole 8-byte blocks");
        }
        return refusal;
    }
    if (!IsPageAddressAllowed(address)) {
        g_accountWebWarnings.Warn("password-choice reply is not an https address of at most %zu plain characters",
                                  MAX_ADDRESS_LENGTH);
        return RESULT_FAILED;
    }
    return m_host.OpenUrl(address) ? RESULT_OPENED : RESULT_FAILED;
}

} // namespace zun::tidemark
