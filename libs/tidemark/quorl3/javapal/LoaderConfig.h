#pragma once
// The loader of one configuration document: fetches it over HTTP and parses
// its lines into the universal section (everything before the first section
// header, the only part the client reads) and the named sections after it.
//
// Lines: "param=<name>=<value>" sets a client parameter, "msg=<key>=<text>"
// a loader message (with \n and \\ escapes; keys "lang<number>" also list a
// language), any other "key=value" a plain value; blank lines and lines
// starting with '#' or '/' are skipped; "[name]" starts a section.
//
// A document is a few kilobytes; one larger than MAX_DOCUMENT_BYTES is
// refused (its download fails as soon as it passes the size), so what the
// parse keeps stays within a fixed multiple of that size.

#include "libs/tidemark/quorl3/javapal/ConfigSection.h"
#include "libs/vmk/Containers.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace zun {
class HTTPRequest;
}

namespace zun::tidemark {

struct ConfigLanguage {
    int32_t m_number = 0;
    vmk::string m_text;
};

class LoaderConfig {
public:
    static constexpr uint64_t MAX_DOCUMENT_BYTES = 256 * 1024;

    explicit LoaderConfig(std::string_view url);
    // Destroys a request still in flight (waiting for its job).
    ~LoaderConfig();
    LoaderConfig(const LoaderConfig&) = delete;
    LoaderConfig& operator=(const LoaderConfig&) = delete;

    // Drives the fetch; true once it has finished, with the document parsed
    // when it arrived. The first poll adds the built-in messages of the
    // language (a `Language` id).
    bool Poll(int32_t languageId);
    // Parses the fetched body where it lies in the request.
    void Parse();
    // Parses a document's bytes into the sections; false (nothing parsed)
    // for a document larger than MAX_DOCUMENT_BYTES.
    bool ParseText(std::string_view text);
    // Before the first poll: the fetch follows redirects to https addresses
    // only.
    void SetHttpsRedirectsOnly(bool httpsOnly) { m_httpsRedirectsOnly = httpsOnly; }

    // Inserts the built-in loader messages of language ids 0 to 5 (English,
    // German, French, Portuguese, Dutch, Spanish); other ids insert nothing.
    static void AddDefaultMessages(int32_t languageId, ConfigTextMap& messages);

    const vmk::string& GetUrl() const { return m_url; }
    const ConfigSection& GetUniversal() const { return m_universal; }
    const vmk::list<ConfigSection>& GetSections() const { return m_sections; }
    const vmk::vector<ConfigLanguage>& GetLanguages() const { return m_languages; }

private:
    void ApplyParam(ConfigSection& section, std::string_view value);
    void ApplyMessage(ConfigSection& section, std::string_view value);

    vmk::string m_url;
    std::unique_ptr<HTTPRequest> m_pRequest;
    ConfigSection m_universal;
    vmk::list<ConfigSection> m_sections;
    vmk::vector<ConfigLanguage> m_languages;
    bool m_httpsRedirectsOnly = false;
};

} // namespace zun::tidemark
