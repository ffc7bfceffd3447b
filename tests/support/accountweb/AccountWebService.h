#pragma once
// The game web service's account-appeal endpoint for tests, on a loopback
// HTTP(S) server. Written from the protocol, apart from the client: it
// opens the two RSA blocks with the private half of the account web key
// (tests/fixtures/account-web-key-private.pem, through OpenSSL), deciphers
// the login name with its own XTEA, records what it read, and answers with
// the reply the test chose: a page address enciphered with the request's
// key, a raw body, or an HTTP status.

#include "tests/support/LoopbackHttpServer.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

struct bignum_st;

namespace zun::testing_support {

class AccountWebService {
public:
    static constexpr const char* ROUTE = "/m=accountappeal/login.ws";

    // Registers the route on the server (before it starts or between
    // requests).
    explicit AccountWebService(LoopbackHttpServer& server);
    ~AccountWebService();
    AccountWebService(const AccountWebService&) = delete;
    AccountWebService& operator=(const AccountWebService&) = delete;

    bool IsKeyLoaded() const { return m_pN != nullptr && m_pD != nullptr; }

    // The seed request ("data1=req") answers this body.
    void SetSeedBody(std::string body);
    static std::string SeedBody(uint64_t seed);

    // The password-choice request answers: the address enciphered with the
    // request's key and padded with zero bytes to whole 8-byte blocks...
    void ReplyWithAddress(std::string address);
    // ... or this body as it is, or this status (with an empty body).
    void ReplyWithBody(std::string body);
    void ReplyWithStatus(int status);

    // What the last password-choice request carried.
    struct Seen {
        bool m_decoded = false;
        // What did not decode, when m_decoded is false.
        std::string m_problem;
        std::string m_dest;
        uint32_t m_key[4] = {};
        uint64_t m_seed = 0;
        std::vector<uint8_t> m_plainText1;
        std::vector<uint8_t> m_plainText2;
        std::vector<uint8_t> m_machineId;
        size_t m_nameBlockSize = 0;
        // The code-page bytes before the terminator.
        std::string m_name;
    };
    Seen GetSeen() const;
    size_t GetSeedRequestCount() const;

    // XTEA, 32 cycles, big-endian words, over whole 8-byte blocks.
    static void XteaEncipher(const uint32_t (&key)[4], uint8_t* pBytes, size_t size);
    static void XteaDecipher(const uint32_t (&key)[4], uint8_t* pBytes, size_t size);

private:
    HttpTestResponse Handle(const HttpTestRequest& request);
    Seen Decode(const std::string& data2) const;
    // m = c^d mod n, minimal big-endian bytes; empty on failure.
    std::vector<uint8_t> Open(const uint8_t* pCipher, size_t length) const;

    bignum_st* m_pN = nullptr;
    bignum_st* m_pD = nullptr;

    mutable std::mutex m_mutex;
    std::string m_seedBody;
    enum class ReplyKind { ADDRESS, BODY, STATUS } m_replyKind = ReplyKind::STATUS;
    std::string m_reply;
    int m_status = 500;
    Seen m_seen;
    size_t m_seedRequests = 0;
};

} // namespace zun::testing_support
