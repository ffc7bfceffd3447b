#pragma once
// The billing service for tests, on a loopback HTTPS server a test already
// runs (the account service's: the billing address is then the issuer).
// It answers what the store asks of it, with its own JSON:
//
//   POST /operator/v1/initiate/<shop>/apple     a purchase token
//   GET  /operator/v1/shop/<shop>               the shop document set
//   POST /operator/<v>/completion/<shop>/apple  status "OK" and an entry per
//        transaction of the body's "transactions" map (for
//        "auto_renewable": the renewal entries set)
//   POST /operator/v1/lookup/<shop>/apple       the lookup reply set
//
// Every call needs a bearer token; any call can be scripted to answer
// something else (a status, a body, a content type); requests are recorded.

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/billingservice/PeerJson.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zun::testing_support {

class LoopbackBillingService {
public:
    enum class Call { INITIATE, SHOP, COMPLETION, LOOKUP };

    struct Reply {
        int m_status = 200;
        std::string m_body;
        std::string m_contentType = "application/json";
    };

    // An entry of a completion reply.
    struct Entry {
        std::string m_transactionIdentifier;
        std::string m_transactionDate = "1700000000000";
        std::string m_productId;
    };

    // Adds the routes to `server`, which must outlive this object.
    explicit LoopbackBillingService(LoopbackHttpServer& server);

    void SetShopDocument(std::string json);
    void SetLookupReply(std::string json);
    // Entries of "auto_renewable" completions.
    void SetRenewalEntries(std::vector<Entry> entries);
    // The date of the entries made for "all" completions (milliseconds).
    void SetEntryDate(std::string date);
    // Completions list none of the transactions sent (a service that did not
    // record them).
    void SetListNothing(bool listNothing);
    void SetReply(Call call, Reply reply);
    void ClearReply(Call call);

    std::vector<HttpTestRequest> Requests(Call call) const;
    size_t RequestCount(Call call) const;
    // The purchase tokens handed out, in order.
    std::vector<std::string> IssuedTokens() const;

private:
    HttpTestResponse Handle(const HttpTestRequest& request);

    mutable std::mutex m_mutex;
    std::string m_shopDocument = "{\"categories\": []}";
    std::string m_lookupReply = "{\"status\": \"OK\", \"autoRenewable\": []}";
    std::vector<Entry> m_renewals;
    std::string m_entryDate = "1700000000000";
    bool m_listNothing = false;
    std::map<Call, Reply> m_replies;
    std::map<Call, std::vector<HttpTestRequest>> m_requests;
    std::vector<std::string> m_tokens;
};

} // namespace zun::testing_support
