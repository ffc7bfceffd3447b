#pragma once
// The title screen's way to the account's password-choice page: two
// requests to the game's web service, run on the calling (logic) thread.
// RequestSeed asks for a 64-bit seed; OpenPasswordChoice sends the login
// name the player typed, protected by two RSA blocks (textbook RSA, which
// the service speaks) and an XTEA block keyed with the seed, reads the
// service's answer and, unless it is a refusal, deciphers it into the page
// address and has the platform open it.
//
// The RSA key is a setting (decimal texts) whose default is the public half
// of the project's own key; the private half exists only as a test fixture
// (tests/fixtures/account-web-key-private.pem). The service is spoken to
// over verified HTTPS only (plain HTTP only to a loopback host, for tests),
// and nothing of the request or reply (name, seed, key, address) is logged.

#include "libs/bytepacking/Packet.h"
#include "libs/math/BigInteger.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <string_view>

namespace zun {
class WarningChannel;
}

namespace zun::tidemark {

// What the requests need of the client.
class AccountWebHost {
public:
    virtual ~AccountWebHost() = default;
    // The web service's base address for the "services" subdomain, ending
    // in "/".
    virtual vmk::string GetServiceBaseUrl() const = 0;
    // The client's 24-byte machine identifier block.
    virtual void WriteMachineId(zun::Packet& packet) const = 0;
    // Asks the platform to open the address; false when it did not.
    virtual bool OpenUrl(std::string_view url) = 0;
};

struct AccountWebKeySettings {
    static const std::string_view DEFAULT_EXPONENT;
    static const std::string_view DEFAULT_MODULUS;

    // Decimal texts.
    vmk::string m_exponentDecimal{DEFAULT_EXPONENT};
    vmk::string m_modulusDecimal{DEFAULT_MODULUS};
};

class AccountWebLogin {
public:
    // Result codes of OpenPasswordChoice.
    static constexpr int32_t RESULT_OPENED = 2;
    static constexpr int32_t RESULT_RELOAD = 3;
    static constexpr int32_t RESULT_OFFLINE = 4;
    static constexpr int32_t RESULT_FAILED = 5;
    static constexpr int32_t RESULT_SOCIAL_ACCOUNT = 6;
    static constexpr int32_t RESULT_WRONG = 7;

    static constexpr std::string_view WEB_SUBDOMAIN = "services";
    static constexpr std::string_view SERVICE_PATH = "m=accountappeal/login.ws";
    static constexpr std::string_view DESTINATION_PAGE = "passwordchoice.ws";
    // The service's time-out, in seconds.
    static constexpr uint32_t TIME_LIMIT_SECONDS = 5;
    static constexpr size_t MACHINE_ID_SIZE = 24;
    static constexpr size_t PLAIN_TEXT_1_SIZE = 49;
    static constexpr size_t PLAIN_TEXT_2_SIZE = 59;
    static constexpr size_t RSA_PACKET_SIZE = 128;
    // A block and its 2-byte length are counted in one byte of the payload.
    static constexpr int MAX_MODULUS_BYTES = 253;
    // Longer page addresses are refused.
    static constexpr size_t MAX_ADDRESS_LENGTH = 2048;

    // Warnings about failed requests (never with the request's contents).
    static WarningChannel& GetWarnings();

    explicit AccountWebLogin(AccountWebHost& host, const AccountWebKeySettings& key = {});

    // False when the key from the settings is unusable: every request then
    // fails with 5.
    bool IsKeyUsable() const { return m_keyUsable; }

    // The service's seed; 0 when the request failed or the reply holds
    // fewer than 8 bytes.
    uint64_t RequestSeed();
    // One of the result codes.
    int32_t OpenPasswordChoice(uint64_t seed, std::string_view loginName);

    // Whether the service may be asked at this base address: https, or http
    // to a loopback host.
    static bool IsServiceUrlAllowed(std::string_view url);
    // Whether a deciphered page address may be opened: https, no control
    // characters, at most MAX_ADDRESS_LENGTH bytes.
    static bool IsPageAddressAllowed(std::string_view address);
    // The result for a reply body of the second request: a refusal word's
    // code, else the deciphered address in `address` and 0; 5 when the body
    // is not whole 8-byte blocks.
    static int32_t ReadReply(std::string_view body, const uint32_t (&key)[4], vmk::string& address);

private:
    bool BuildPayload(uint64_t seed, std::string_view loginName, const uint32_t (&key)[4], zun::Packet& payload);

    AccountWebHost& m_host;
    BigInteger m_exponent;
    BigInteger m_modulus;
    bool m_keyUsable = false;
};

} // namespace zun::tidemark
