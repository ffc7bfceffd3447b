#include "tests/support/contentserver/EngineHttpContent.h"

#include "tests/support/contentserver/EngineContentServer.h"

#include <cstdlib>

namespace zun::testcontent {

EngineHttpContent::EngineHttpContent(testing_support::LoopbackHttpServer& server, const EngineContentServer& content)
    : m_content(content)
{
    server.SetHandler(ROUTE, [this](const testing_support::HttpTestRequest& request) { return Handle(request); });
}

void EngineHttpContent::SetDefaultAnswer(Answer answer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_default = std::move(answer);
}

void EngineHttpContent::SetAnswer(int32_t archive, int32_t group, Answer answer, int times)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answers[{archive, group}] = {std::move(answer), times};
}

std::vector<EngineHttpContent::Seen> EngineHttpContent::GetSeen() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
}

int EngineHttpContent::GetCount(int32_t archive, int32_t group) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    int count = 0;
    for (const Seen& seen : m_seen) {
        count += seen.archive == archive && seen.group == group ? 1 : 0;
    }
    return count;
}

testing_support::HttpTestResponse EngineHttpContent::Handle(const testing_support::HttpTestRequest& request)
{
    Seen seen;
    seen.target = request.m_target;
    seen.archive = int32_t(strtol(request.QueryValue("a").c_str(), nullptr, 10));
    seen.group = int32_t(strtol(request.QueryValue("g").c_str(), nullptr, 10));
    seen.crc = strtoll(request.QueryValue("c").c_str(), nullptr, 10);
    seen.version = strtoll(request.QueryValue("v").c_str(), nullptr, 10);
    seen.k = request.QueryValue("k");
    seen.m = request.QueryValue("m");
    const std::pair<int32_t, int32_t> key{seen.archive, seen.group};

    Answer answer;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_seen.push_back(seen);
        answer = m_default;
        const auto found = m_answers.find(key);
        if (found != m_answers.end()) {
            answer = found->second.first;
            if (found->second.second > 0 && --found->second.second == 0) {
                m_answers.erase(found);
            }
        }
    }

    testing_support::HttpTestResponse response;
    response.m_delayMs = answer.delayMs;
    std::optional<Bytes> body = answer.body;
    if (!body) {
        body = m_content.GetContainer(key.first, key.second);
    }
    if (!body) {
        response.m_status = 404;
        response.m_headers.emplace_back("Content-Type", "text/plain");
        response.m_body = "no such group";
        return response;
    }
    response.m_status = answer.status;
    if (answer.contentType) {
        response.m_headers.emplace_back("Content-Type", *answer.contentType);
    }
    response.m_body.assign(body->begin(), body->end());
    return response;
}

} // namespace zun::testcontent
