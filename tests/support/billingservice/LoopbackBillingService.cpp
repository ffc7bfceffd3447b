#include "tests/support/billingservice/LoopbackBillingService.h"

namespace zun::testing_support {

namespace {

HttpTestResponse Json(int status, std::string body, const std::string& contentType = "application/json")
{
    HttpTestResponse response;
    response.m_status = status;
    if (!contentType.empty()) {
        response.m_headers.emplace_back("Content-Type", contentType);
    }
    response.m_body = std::move(body);
    return response;
}

std::vector<std::string> Segments(const std::string& path)
{
    std::vector<std::string> segments;
    size_t at = 0;
    while (at < path.size()) {
        if (path[at] == '/') {
            ++at;
            continue;
        }
        const size_t end = path.find('/', at);
        segments.push_back(path.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? path.size() : end;
    }
    return segments;
}

std::string EntryJson(const LoopbackBillingService::Entry& entry)
{
    return "{\"transactionIdentifier\": " + PeerJsonQuote(entry.m_transactionIdentifier) +
        ", \"transactionDate\": " + PeerJsonQuote(entry.m_transactionDate) +
        ", \"productId\": " + PeerJsonQuote(entry.m_productId) +
        ", \"trialPeriod\": false, \"introPricePeriod\": false}";
}

} // namespace

LoopbackBillingService::LoopbackBillingService(LoopbackHttpServer& server)
{
    server.SetHandler("/operator/", [this](const HttpTestRequest& request) { return Handle(request); });
}

HttpTestResponse LoopbackBillingService::Handle(const HttpTestRequest& request)
{
    // operator, version, call, shop[, apple]
    const std::vector<std::string> segments = Segments(request.m_path);
    if (segments.size() < 4) {
        return Json(404, "{}");
    }
    const std::string& name = segments[2];
    Call call;
    std::string method = "POST";
    if (name == "initiate") {
        call = Call::INITIATE;
    } else if (name == "shop") {
        call = Call::SHOP;
        method = "GET";
    } else if (name == "completion") {
        call = Call::COMPLETION;
    } else if (name == "lookup") {
        call = Call::LOOKUP;
    } else {
        return Json(404, "{}");
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_requests[call].push_back(request);
    if (request.m_method != method) {
        return Json(405, "{}");
    }
    if (request.Header("Authorization").rfind("Bearer ", 0) != 0) {
        return Json(401, "{\"error\": \"unauthorized\"}");
    }
    const auto scripted = m_replies.find(call);
    if (scripted != m_replies.end()) {
        return Json(scripted->second.m_status, scripted->second.m_body, scripted->second.m_contentType);
    }
    std::optional<PeerJson> body;
    if (call != Call::SHOP) {
        body = PeerJson::Parse(request.m_body);
        if (!body || body->m_kind != PeerJson::Kind::OBJECT) {
            return Json(400, "{\"error\": \"bad body\"}");
        }
    }
    switch (call) {
    case Call::INITIATE: {
        const std::string token = "purchase-token-" + std::to_string(m_tokens.size() + 1);
        m_tokens.push_back(token);
        return Json(200, "{\"initiateStatus\": \"SUCCESS\", \"purchaseToken\": " + PeerJsonQuote(token) + "}");
    }
    case Call::SHOP:
        return Json(200, m_shopDocument);
    case Call::LOOKUP:
        return Json(200, m_lookupReply);
    case Call::COMPLETION:
        break;
    }
    std::string entries;
    const PeerJson* pType = body->Member("purchaseType");
    if (pType != nullptr && pType->m_text == "auto_renewable") {
        for (const Entry& entry : m_renewals) {
            entries += (entries.empty() ? "" : ", ") + EntryJson(entry);
        }
    } else if (const PeerJson* pMap = body->Member("transactions"); pMap != nullptr && !m_listNothing) {
        for (const std::string& identifier : pMap->m_names) {
            Entry entry;
            entry.m_transactionIdentifier = identifier;
            entry.m_transactionDate = m_entryDate;
            entries += (entries.empty() ? "" : ", ") + EntryJson(entry);
        }
    }
    return Json(200, "{\"status\": \"OK\", \"paymentTransactions\": [" + entries + "]}");
}

void LoopbackBillingService::SetShopDocument(std::string json)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_shopDocument = std::move(json);
}

void LoopbackBillingService::SetLookupReply(std::string json)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lookupReply = std::move(json);
}

void LoopbackBillingService::SetRenewalEntries(std::vector<Entry> entries)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_renewals = std::move(entries);
}

void LoopbackBillingService::SetEntryDate(std::string date)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entryDate = std::move(date);
}

void LoopbackBillingService::SetListNothing(bool listNothing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_listNothing = listNothing;
}

void LoopbackBillingService::SetReply(Call call, Reply reply)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies[call] = std::move(reply);
}

void LoopbackBillingService::ClearReply(Call call)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_replies.erase(call);
}

std::vector<HttpTestRequest> LoopbackBillingService::Requests(Call call) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto found = m_requests.find(call);
    return found == m_requests.end() ? std::vector<HttpTestRequest>() : found->second;
}

size_t LoopbackBillingService::RequestCount(Call call) const
{
    return Requests(call).size();
}

std::vector<std::string> LoopbackBillingService::IssuedTokens() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_tokens;
}

} // namespace zun::testing_support
