#pragma once
// The engine side's HTTP content route for the loopback HTTP server:
// "/ms?m=0&a=<archive>&k=920&g=<group>&c=<crc>&v=<version>" answers the
// container of (a, g) from an EngineContentServer's content (archive 255,
// group 255: the master index), with the content type and status the test
// chooses, per key or for every answer. A key without content is a 404.
// Every request the route saw is kept with its parameters.

#include "tests/support/LoopbackHttpServer.h"
#include "tests/support/content/ContentBytes.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zun::testcontent {

class EngineContentServer;

class EngineHttpContent {
public:
    static constexpr const char* ROUTE = "/ms";
    static constexpr const char* CONTENT_TYPE = "application/octet-stream";

    struct Answer {
        int status = 200;
        // nullopt: no Content-Type header at all.
        std::optional<std::string> contentType = std::string(CONTENT_TYPE);
        // Replaces the body (the container otherwise).
        std::optional<Bytes> body;
        int delayMs = 0;
    };

    struct Seen {
        std::string target;
        int32_t archive = -1;
        int32_t group = -1;
        int64_t crc = 0;
        int64_t version = 0;
        std::string k;
        std::string m;
    };

    // Serves `content`'s containers; both must outlive the HTTP server's
    // handlers.
    EngineHttpContent(testing_support::LoopbackHttpServer& server, const EngineContentServer& content);

    // How every answer goes, unless a key has its own.
    void SetDefaultAnswer(Answer answer);
    // The next `times` answers for the key (-1: every one).
    void SetAnswer(int32_t archive, int32_t group, Answer answer, int times = -1);

    std::vector<Seen> GetSeen() const;
    int GetCount(int32_t archive, int32_t group) const;

private:
    testing_support::HttpTestResponse Handle(const testing_support::HttpTestRequest& request);

    const EngineContentServer& m_content;
    mutable std::mutex m_mutex;
    Answer m_default;
    std::map<std::pair<int32_t, int32_t>, std::pair<Answer, int>> m_answers;
    std::vector<Seen> m_seen;
};

} // namespace zun::testcontent
