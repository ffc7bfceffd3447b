#include "tests/support/LoopbackHttpServer.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace zun::testing_support {

namespace {

constexpr size_t MAX_HEADER_BYTES = 64 * 1024;
constexpr size_t MAX_BODY_BYTES = 16 * 1024 * 1024;
constexpr int SOCKET_TIMEOUT_SECONDS = 20;

const char* ReasonPhrase(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 307: return "Temporary Redirect";
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

std::string PercentDecode(const std::string& text)
{
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 && HexValue(text[i + 2]) >= 0) {
            result.push_back(static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2])));
            i += 2;
        } else if (text[i] == '+') {
            result.push_back(' ');
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

std::string Trim(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t')) {
        ++begin;
    }
    while (end > begin && (text[end - 1] == ' ' || text[end - 1] == '\t')) {
        --end;
    }
    return text.substr(begin, end - begin);
}

HttpTestResponse TextResponse(int status, std::string body)
{
    HttpTestResponse response;
    response.m_status = status;
    response.m_headers.emplace_back("Content-Type", "text/plain");
    response.m_body = std::move(body);
    return response;
}

int QueryMilliseconds(const HttpTestRequest& request)
{
    const std::string text = request.QueryValue("ms");
    return text.empty() ? 0 : atoi(text.c_str());
}

} // namespace

std::string PercentEncode(const std::string& text)
{
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string result;
    for (unsigned char c : text) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            result.push_back(static_cast<char>(c));
        } else {
            result.push_back('%');
            result.push_back(DIGITS[c >> 4]);
            result.push_back(DIGITS[c & 15]);
        }
    }
    return result;
}

std::string HttpTestRequest::Header(const std::string& name) const
{
    for (const auto& [key, value] : m_headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            return value;
        }
    }
    return {};
}

std::string HttpTestRequest::QueryValue(const std::string& name) const
{
    size_t position = 0;
    while (position <= m_query.size()) {
        size_t end = m_query.find('&', position);
        if (end == std::string::npos) {
            end = m_query.size();
        }
        const std::string pair = m_query.substr(position, end - position);
        const size_t equals = pair.find('=');
        if (pair.substr(0, equals) == name) {
            return equals == std::string::npos ? std::string() : PercentDecode(pair.substr(equals + 1));
        }
        position = end + 1;
    }
    return {};
}

// One accepted socket, plain or TLS.
struct LoopbackHttpServer::Connection {
    int m_descriptor = -1;
    SSL* m_pSsl = nullptr;

    ~Connection()
    {
        if (m_pSsl != nullptr) {
            SSL_shutdown(m_pSsl);
            SSL_free(m_pSsl);
        }
    }
    long Read(char* pBuffer, size_t capacity)
    {
        if (m_pSsl != nullptr) {
            const int count = SSL_read(m_pSsl, pBuffer, static_cast<int>(capacity));
            return count > 0 ? count : -1;
        }
        ssize_t count;
        do {
            count = recv(m_descriptor, pBuffer, capacity, 0);
        } while (count < 0 && errno == EINTR);
        return count > 0 ? count : -1;
    }
    bool Write(const char* pData, size_t count)
    {
        while (count > 0) {
            long written;
            if (m_pSsl != nullptr) {
                written = SSL_write(m_pSsl, pData, static_cast<int>(count));
            } else {
                do {
                    written = send(m_descriptor, pData, count, MSG_NOSIGNAL);
                } while (written < 0 && errno == EINTR);
            }
            if (written <= 0) {
                return false;
            }
            pData += written;
            count -= static_cast<size_t>(written);
        }
        return true;
    }
};

LoopbackHttpServer::LoopbackHttpServer() = default;

LoopbackHttpServer::LoopbackHttpServer(std::string certificateFile, std::string keyFile)
    : m_certificateFile(std::move(certificateFile)), m_keyFile(std::move(keyFile))
{
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    Stop();
    if (m_pTlsContext != nullptr) {
        SSL_CTX_free(static_cast<SSL_CTX*>(m_pTlsContext));
    }
}

bool LoopbackHttpServer::Start()
{
    // A client that hangs up while a TLS reply is written must not end the
    // test process.
    signal(SIGPIPE, SIG_IGN);
    if (!m_certificateFile.empty()) {
        SSL_CTX* pContext = SSL_CTX_new(TLS_server_method());
        if (pContext == nullptr || SSL_CTX_use_certificate_chain_file(pContext, m_certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(pContext, m_keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            SSL_CTX_free(pContext);
            return false;
        }
        m_pTlsContext = pContext;
    }
    m_listenDescriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listenDescriptor == -1) {
        return false;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (bind(m_listenDescriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_listenDescriptor, 64) != 0 ||
        getsockname(m_listenDescriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(m_wakePipe, O_CLOEXEC) != 0) {
        close(m_listenDescriptor);
        m_listenDescriptor = -1;
        return false;
    }
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { AcceptLoop(); });
    return true;
}

void LoopbackHttpServer::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_stopping || m_listenDescriptor == -1) {
            return;
        }
        m_stopping = true;
        for (int descriptor : m_openDescriptors) {
            shutdown(descriptor, SHUT_RDWR);
        }
    }
    m_stopSignal.notify_all();
    const char wake = 1;
    [[maybe_unused]] const ssize_t ignored = write(m_wakePipe[1], &wake, 1);
    if (m_acceptThread.joinable()) {
        m_acceptThread.join();
    }
    std::vector<std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        threads.swap(m_connectionThreads);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    close(m_listenDescriptor);
    close(m_wakePipe[0]);
    close(m_wakePipe[1]);
}

std::string LoopbackHttpServer::GetBaseUrl() const
{
    return std::string(m_pTlsContext != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

std::string LoopbackHttpServer::GetLocalhostUrl() const
{
    return std::string(m_pTlsContext != nullptr ? "https" : "http") + "://localhost:" + std::to_string(m_port);
}

void LoopbackHttpServer::SetHandler(const std::string& route, HttpTestHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_routes[route] = std::move(handler);
}

void LoopbackHttpServer::AddStandardRoutes()
{
    SetHandler("/ok", [](const HttpTestRequest&) { return TextResponse(200, "ok"); });
    SetHandler("/status/", [](const HttpTestRequest& request) {
        const int status = atoi(request.m_path.c_str() + strlen("/status/"));
        return TextResponse(status, "status " + std::to_string(status));
    });
    SetHandler("/redirect/", [](const HttpTestRequest& request) {
        HttpTestResponse response = TextResponse(atoi(request.m_path.c_str() + strlen("/redirect/")), "moved");
        response.m_headers.emplace_back("Location", request.QueryValue("to"));
        return response;
    });
    SetHandler("/slow", [](const HttpTestRequest& request) {
        HttpTestResponse response = TextResponse(200, "slow");
        response.m_delayMs = QueryMilliseconds(request);
        return response;
    });
    SetHandler("/stall", [](const HttpTestRequest& request) {
        HttpTestResponse response = TextResponse(200, std::string(2048, 's'));
        response.m_stallMs = QueryMilliseconds(request);
        return response;
    });
    SetHandler("/no-content-type", [](const HttpTestRequest&) {
        HttpTestResponse response;
        response.m_body = "no type";
        return response;
    });
    SetHandler("/echo", [](const HttpTestRequest& request) { return TextResponse(200, request.m_body); });
}

std::vector<HttpTestRequest> LoopbackHttpServer::GetRequests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

size_t LoopbackHttpServer::GetRequestCount() const
{
    std::lock_guard lock(m_mutex);
    return m_requests.size();
}

bool LoopbackHttpServer::Pause(int milliseconds)
{
    std::unique_lock lock(m_mutex);
    return !m_stopSignal.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_stopping; });
}

void LoopbackHttpServer::AcceptLoop()
{
    for (;;) {
        pollfd descriptors[2] = {{m_listenDescriptor, POLLIN, 0}, {m_wakePipe[0], POLLIN, 0}};
        if (poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        if (descriptors[1].revents != 0) {
            return;
        }
        const int descriptor = accept4(m_listenDescriptor, nullptr, nullptr, SOCK_CLOEXEC);
        if (descriptor == -1) {
            continue;
        }
        const timeval timeout{SOCKET_TIMEOUT_SECONDS, 0};
        setsockopt(descriptor, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        setsockopt(descriptor, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof(timeout));
        std::lock_guard lock(m_mutex);
        if (m_stopping) {
            close(descriptor);
            return;
        }
        m_openDescriptors.push_back(descriptor);
        m_connectionThreads.emplace_back([this, descriptor] { Serve(descriptor); });
    }
}

void LoopbackHttpServer::Serve(int descriptor)
{
    {
        Connection connection;
        connection.m_descriptor = descriptor;
        bool ready = true;
        if (m_pTlsContext != nullptr) {
            connection.m_pSsl = SSL_new(static_cast<SSL_CTX*>(m_pTlsContext));
            ready = connection.m_pSsl != nullptr && SSL_set_fd(connection.m_pSsl, descriptor) == 1 &&
                    SSL_accept(connection.m_pSsl) == 1;
            if (!ready && connection.m_pSsl != nullptr) {
                // A client that refused our certificate: nothing to shut down.
                SSL_free(connection.m_pSsl);
                connection.m_pSsl = nullptr;
            }
            ERR_clear_error();
        }

        HttpTestRequest request;
        std::string received;
        size_t headerEnd = std::string::npos;
        char buffer[4096];
        while (ready && headerEnd == std::string::npos && received.size() < MAX_HEADER_BYTES) {
            const long count = connection.Read(buffer, sizeof(buffer));
            if (count <= 0) {
                ready = false;
                break;
            }
            received.append(buffer, static_cast<size_t>(count));
            headerEnd = received.find("\r\n\r\n");
        }
        if (ready && headerEnd != std::string::npos) {
            // Request line and headers.
            size_t lineStart = 0;
            bool first = true;
            size_t contentLength = 0;
            while (lineStart < headerEnd) {
                size_t lineEnd = received.find("\r\n", lineStart);
                const std::string line = received.substr(lineStart, lineEnd - lineStart);
                lineStart = lineEnd + 2;
                if (first) {
                    first = false;
                    const size_t space1 = line.find(' ');
                    const size_t space2 = line.find(' ', space1 + 1);
                    request.m_method = line.substr(0, space1);
                    request.m_target = line.substr(space1 + 1, space2 - space1 - 1);
                    const size_t question = request.m_target.find('?');
                    request.m_path = request.m_target.substr(0, question);
                    request.m_query = question == std::string::npos ? "" : request.m_target.substr(question + 1);
                    continue;
                }
                const size_t colon = line.find(':');
                if (colon == std::string::npos) {
                    continue;
                }
                request.m_headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
                if (strcasecmp(request.m_headers.back().first.c_str(), "Content-Length") == 0) {
                    contentLength = strtoul(request.m_headers.back().second.c_str(), nullptr, 10);
                }
            }
            request.m_body = received.substr(headerEnd + 4);
            while (request.m_body.size() < contentLength && contentLength <= MAX_BODY_BYTES) {
                const long count = connection.Read(buffer, sizeof(buffer));
                if (count <= 0) {
                    break;
                }
                request.m_body.append(buffer, static_cast<size_t>(count));
            }

            HttpTestHandler handler;
            {
                std::lock_guard lock(m_mutex);
                m_requests.push_back(request);
                auto found = m_routes.find(request.m_path);
                if (found == m_routes.end()) {
                    size_t best = 0;
                    for (const auto& [route, candidate] : m_routes) {
                        if (!route.empty() && route.back() == '/' && route.size() > best &&
                            request.m_path.compare(0, route.size(), route) == 0) {
                            best = route.size();
                            handler = candidate;
                        }
                    }
                } else {
                    handler = found->second;
                }
            }
            const HttpTestResponse response = handler ? handler(request) : TextResponse(404, "not found");

            if (response.m_delayMs <= 0 || Pause(response.m_delayMs)) {
                std::string head = "HTTP/1.1 " + std::to_string(response.m_status) + " " +
                                   ReasonPhrase(response.m_status) + "\r\n";
                for (const auto& [name, value] : response.m_headers) {
                    head += name + ": " + value + "\r\n";
                }
                if (response.m_declareLength) {
                    head += "Content-Length: " + std::to_string(response.m_body.size()) + "\r\n";
                }
                head += "Connection: close\r\n\r\n";
                const size_t half = response.m_stallMs > 0 ? response.m_body.size() / 2 : response.m_body.size();
                if (connection.Write(head.data(), head.size()) &&
                    connection.Write(response.m_body.data(), half) &&
                    (response.m_stallMs <= 0 || Pause(response.m_stallMs))) {
                    connection.Write(response.m_body.data() + half, response.m_body.size() - half);
                }
            }
        }
    }
    std::lock_guard lock(m_mutex);
    std::erase(m_openDescriptors, descriptor);
    close(descriptor);
}

} // namespace zun::testing_support
