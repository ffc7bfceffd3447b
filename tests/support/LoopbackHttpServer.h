#pragma once
// An HTTP/1.1 server for tests, on 127.0.0.1 with a port of the system's
// choice, optionally speaking TLS with a certificate the test made. One
// thread accepts; each connection gets its own thread, answers one request
// and closes. Written independently of the client's HTTP layer (plain
// sockets and OpenSSL), so a misreading on one side cannot pass on both.
//
// Handlers are chosen by the request's path: an exact route first, then the
// longest route ending in '/' that the path starts with; anything else is a
// 404. Every request is recorded for the test to inspect.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace zun::testing_support {

struct HttpTestRequest {
    std::string m_method;
    // As sent: path and query.
    std::string m_target;
    std::string m_path;
    std::string m_query;
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::string m_body;

    // The first header of that name (compared without case), or "".
    std::string Header(const std::string& name) const;
    // The percent-decoded value of a query parameter, or "".
    std::string QueryValue(const std::string& name) const;
};

struct HttpTestResponse {
    int m_status = 200;
    // Sent as given; no Content-Type header means the reply names none.
    std::vector<std::pair<std::string, std::string>> m_headers;
    std::string m_body;
    // A pause before anything is sent.
    int m_delayMs = 0;
    // Headers and the first half of the body are sent, then this pause,
    // then the rest.
    int m_stallMs = 0;
    // Without a Content-Length header the body ends where the connection
    // closes, so its size is known only once it has all arrived.
    bool m_declareLength = true;
};

using HttpTestHandler = std::function<HttpTestResponse(const HttpTestRequest&)>;

class LoopbackHttpServer {
public:
    // Plain HTTP.
    LoopbackHttpServer();
    // HTTPS with the PEM certificate chain and key of these files.
    LoopbackHttpServer(std::string certificateFile, std::string keyFile);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Binds and starts accepting; false when that failed.
    bool Start();
    // Ends every pause, closes every connection and joins the threads.
    void Stop();

    uint16_t GetPort() const { return m_port; }
    // "http://127.0.0.1:<port>" or "https://...", without a final '/'.
    std::string GetBaseUrl() const;
    // The same with "localhost" as the host.
    std::string GetLocalhostUrl() const;

    void SetHandler(const std::string& route, HttpTestHandler handler);
    // Routes most HTTP tests use:
    //   /ok                 200 "ok" (text/plain)
    //   /status/<n>         status n with body "status <n>" (text/plain)
    //   /redirect/<n>?to=u  status n with Location u (percent-decoded)
    //   /slow?ms=n          200 after a pause of n ms
    //   /stall?ms=n         200 whose body pauses n ms halfway
    //   /no-content-type    200 with a body and no Content-Type
    //   /echo               200 with the request body as its body
    void AddStandardRoutes();

    std::vector<HttpTestRequest> GetRequests() const;
    size_t GetRequestCount() const;

private:
    struct Connection;

    void AcceptLoop();
    void Serve(int descriptor);
    // False when the server stopped during the pause.
    bool Pause(int milliseconds);

    std::string m_certificateFile;
    std::string m_keyFile;
    void* m_pTlsContext = nullptr;
    int m_listenDescriptor = -1;
    int m_wakePipe[2] = {-1, -1};
    uint16_t m_port = 0;
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopSignal;
    bool m_stopping = false;
    std::map<std::string, HttpTestHandler> m_routes;
    std::vector<HttpTestRequest> m_requests;
    std::vector<std::thread> m_connectionThreads;
    std::vector<int> m_openDescriptors;
};

// Percent-encodes every byte outside the unreserved set, for query values.
std::string PercentEncode(const std::string& text);

} // namespace zun::testing_support
