#pragma once
// Stand-in for the platform's URL parsing: an absolute URL split into
// scheme, host, port, path and query items (RFC 3986), as the platform's
// URL components give them. URLs arrive from outside (pages redirect into
// the application, services name their endpoints), so parsing is strict and
// linear: text longer than MAX_URL_BYTES, bytes outside the URL character
// set (controls, spaces, non-ASCII), a malformed percent escape, a bad
// scheme or port fail the parse. Any thread.

#include "libs/vmk/Containers.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace zun::platform {

struct URLQueryItem {
    vmk::string m_name;
    // Absent for an item without '=' ("?flag").
    std::optional<vmk::string> m_value;
};

class URLComponents {
public:
    static constexpr size_t MAX_URL_BYTES = 65536;

    // Whether a parse decodes the query into items. SKIP is for a caller
    // that looks at the scheme, host or path first: the query is still
    // checked and kept (GetPercentEncodedQuery), but GetQueryItems is empty
    // (DecodeQueryItems gives them later).
    enum class QueryItems { DECODE, SKIP };

    // Absolute URLs only ("scheme:..."); none when the text is not one.
    static std::optional<URLComponents> Parse(std::string_view text, QueryItems queryItems = QueryItems::DECODE);

    // A percent-encoded query's items, in order (GetQueryItems of a parse
    // that decodes them). False, and none, on a malformed escape.
    static bool DecodeQueryItems(std::string_view query, vmk::vector<URLQueryItem>& out);

    // As written (the platform keeps the scheme's case).
    const vmk::string& GetScheme() const { return m_scheme; }
    bool HasAuthority() const { return m_hasAuthority; }
    // Percent-decoded, without brackets for an IPv6 literal's.
    const vmk::string& GetHost() const { return m_host; }
    // -1 when the URL names none.
    int32_t GetPort() const { return m_port; }
    // Percent-decoded.
    const vmk::string& GetPath() const { return m_path; }
    const vmk::string& GetPercentEncodedPath() const { return m_encodedPath; }
    bool HasQuery() const { return m_hasQuery; }
    const vmk::string& GetPercentEncodedQuery() const { return m_encodedQuery; }
    // Percent-decoded names and values, in order ('+' stays '+').
    const vmk::vector<URLQueryItem>& GetQueryItems() const { return m_queryItems; }

    // Appends a path component the way the platform does: characters a
    // path may not hold are percent-encoded ('/' is kept), and a '/' is put
    // between the path and the component unless one of them supplies it.
    void AppendPathComponent(std::string_view component);

    // The URL's text again.
    vmk::string GetString() const;

    // Every byte outside the unreserved set percent-encoded.
    static vmk::string PercentEncode(std::string_view text);
    // False on a '%' not followed by two hex digits.
    static bool PercentDecode(std::string_view text, vmk::string& out);

private:
    vmk::string m_scheme;
    bool m_hasAuthority = false;
    vmk::string m_encodedUserInfo;
    bool m_hasUserInfo = false;
    vmk::string m_encodedHost;
    vmk::string m_host;
    int32_t m_port = -1;
    vmk::string m_encodedPath;
    vmk::string m_path;
    bool m_hasQuery = false;
    vmk::string m_encodedQuery;
    vmk::vector<URLQueryItem> m_queryItems;
    bool m_hasFragment = false;
    vmk::string m_encodedFragment;
};

} // namespace zun::platform
