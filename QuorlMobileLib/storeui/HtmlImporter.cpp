#include "QuorlMobileLib/storeui/HtmlImporter.h"

#include <array>
#include <charconv>
#include <cmath>

namespace zun {

namespace {

struct HtmlStyle {
    vmk::string m_fontName;
    double m_pointSize = HtmlImporter::DEFAULT_FONT_SIZE;
    bool m_bold = false;
    bool m_italic = false;
    bool m_underline = false;
    std::optional<platform::Color> m_color;
};

struct OpenElement {
    vmk::string m_name;
    // Whether the element pushed a style of its own.
    bool m_pushed = false;
};

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

vmk::string Lowered(std::string_view text)
{
    vmk::string lowered;
    lowered.reserve(text.size());
    for (const char c : text) {
        lowered.push_back(Lower(c));
    }
    return lowered;
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsBlank(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlank(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// Position of `needle` in `text` from `from`, ignoring ASCII case; npos
// when absent.
size_t FindIgnoringCase(std::string_view text, std::string_view needle, size_t from)
{
    if (needle.empty() || text.size() < needle.size()) {
        return std::string_view::npos;
    }
    for (size_t at = from; at + needle.size() <= text.size(); ++at) {
        if (Lower(text[at]) != needle[0]) {
            continue;
        }
        size_t i = 1;
        while (i < needle.size() && Lower(text[at + i]) == needle[i]) {
            ++i;
        }
        if (i == needle.size()) {
            return at;
        }
    }
    return std::string_view::npos;
}

void AppendUtf8(vmk::string& out, uint32_t codePoint)
{
    if (codePoint == 0 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = 0xFFFD;
    }
    if (codePoint < 0x80) {
        out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

// Decodes the entity at `text[at]` ('&') into `out`; returns the bytes
// used (1 for an unknown entity, kept as its ampersand).
size_t DecodeEntity(std::string_view text, size_t at, vmk::string& out)
{
    static const std::array<std::pair<std::string_view, uint32_t>, 7> NAMED = {{{"amp", '&'},
                                                                               {"lt", '<'},
                                                                               {"gt", '>'},
                                                                               {"quot", '"'},
                                                                               {"apos", '\''},
                                                                               {"nbsp", 0xA0},
                                                                               {"bull", 0x2022}}};
    // Entities are short: look a few bytes ahead only.
    const size_t end = text.find(';', at);
    if (end == std::string_view::npos || end - at > 10) {
        out.push_back('&');
        return 1;
    }
    const std::string_view name = text.substr(at + 1, end - at - 1);
    if (name.size() >= 2 && name[0] == '#') {
        const bool hex = name[1] == 'x' || name[1] == 'X';
        const std::string_view digits = name.substr(hex ? 2 : 1);
        uint32_t codePoint = 0;
        const auto [pEnd, error] =
            std::from_chars(digits.data(), digits.data() + digits.size(), codePoint, hex ? 16 : 10);
        if (digits.empty() || error != std::errc() || pEnd != digits.data() + digits.size()) {
            out.push_back('&');
            return 1;
        }
        AppendUtf8(out, codePoint);
        return end - at + 1;
    }
    for (const auto& [entity, codePoint] : NAMED) {
        if (name == entity) {
            AppendUtf8(out, codePoint);
            return end - at + 1;
        }
    }
    out.push_back('&');
    return 1;
}

double ReadNumber(std::string_view text)
{
    text = Trim(text);
    double value = 0.0;
    const auto [pEnd, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)pEnd;
    return error == std::errc() && std::isfinite(value) ? value : 0.0;
}

// Applies declarations "name: value; ..." that the importer keeps.
void ApplyDeclarations(std::string_view declarations, HtmlStyle& style)
{
    while (!declarations.empty()) {
        const size_t end = declarations.find(';');
        const std::string_view declaration = declarations.substr(0, end);
        declarations = end == std::string_view::npos ? std::string_view() : declarations.substr(end + 1);
        const size_t colon = declaration.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        const vmk::string name = Lowered(Trim(declaration.substr(0, colon)));
        std::string_view value = Trim(declaration.substr(colon + 1));
        const vmk::string lowered = Lowered(value);
        if (name == "font-family") {
            if (value.size() >= 2 && (value.front() == '\'' || value.front() == '"') && value.back() == value.front()) {
                value = value.substr(1, value.size() - 2);
            }
            style.m_fontName.assign(value);
        } else if (name == "font-size") {
            const double size = ReadNumber(lowered.ends_with("px") || lowered.ends_with("pt")
                                               ? value.substr(0, value.size() - 2)
                                               : value);
            if (size > 0.0 && size <= 512.0) {
                style.m_pointSize = size;
            }
        } else if (name == "color") {
            if (std::optional<platform::Color> color = HtmlImporter::ParseColor(value)) {
                style.m_color = color;
            }
        } else if (name == "font-weight") {
            style.m_bold = lowered == "bold" || lowered == "bolder" || ReadNumber(lowered) >= 600.0;
        } else if (name == "font-style") {
            style.m_italic = lowered == "italic" || lowered == "oblique";
        } else if (name == "text-decoration") {
            style.m_underline = lowered.find("underline") != vmk::string::npos;
        }
    }
}

// The value of attribute `name` in a tag's attribute text, or none.
std::optional<std::string_view> AttributeValue(std::string_view attributes, std::string_view name)
{
    size_t at = 0;
    while ((at = FindIgnoringCase(attributes, name, at)) != std::string_view::npos) {
        const bool startsWord = at == 0 || IsBlank(attributes[at - 1]);
        size_t after = at + name.size();
        at = after;
        while (after < attributes.size() && IsBlank(attributes[after])) {
            ++after;
        }
        if (!startsWord || after >= attributes.size() || attributes[after] != '=') {
            continue;
        }
        ++after;
        while (after < attributes.size() && IsBlank(attributes[after])) {
            ++after;
        }
        if (after >= attributes.size()) {
            return std::nullopt;
        }
        const char quote = attributes[after];
        if (quote == '"' || quote == '\'') {
            const size_t close = attributes.find(quote, after + 1);
            if (close == std::string_view::npos) {
                return std::nullopt;
            }
            return attributes.substr(after + 1, close - after - 1);
        }
        size_t close = after;
        while (close < attributes.size() && !IsBlank(attributes[close])) {
            ++close;
        }
        return attributes.substr(after, close - after);
    }
    return std::nullopt;
}

bool IsDroppedWithContent(std::string_view name)
{
    return name == "script" || name == "style" || name == "iframe" || name == "object" || name == "noscript" ||
           name == "template" || name == "svg" || name == "title" || name == "head";
}

bool IsVoid(std::string_view name)
{
    return name == "br" || name == "img" || name == "hr" || name == "meta" || name == "link" || name == "input" ||
           name == "embed" || name == "source" || name == "wbr" || name == "area" || name == "base";
}

bool IsBlock(std::string_view name)
{
    return name == "p" || name == "div" || name == "li" || name == "ul" || name == "ol" || name == "h1" ||
           name == "h2" || name == "h3" || name == "h4" || name == "h5" || name == "h6" || name == "tr" ||
           name == "blockquote";
}

class Builder {
public:
    platform::AttributedText m_text;

    void AppendText(std::string_view text, const HtmlStyle& style)
    {
        for (const char c : text) {
            if (IsBlank(c)) {
                // Runs of blanks show as one; none at a line's start.
                if (!m_lastWasSpace && !AtLineStart()) {
                    Append(" ", style);
                    m_lastWasSpace = true;
                }
                continue;
            }
            m_pending.push_back(c);
            m_lastWasSpace = false;
            Flush(style);
        }
    }

    void AppendDecoded(std::string_view decoded, const HtmlStyle& style)
    {
        Append(decoded, style);
        m_lastWasSpace = false;
    }

    void LineBreak(const HtmlStyle& style)
    {
        Append("\n", style);
        m_lastWasSpace = true;
    }

    // A paragraph starts on a line of its own.
    void BlockBreak(const HtmlStyle& style)
    {
        if (!AtLineStart()) {
            LineBreak(style);
        }
    }

    void Finish()
    {
        // No trailing blanks or breaks.
        while (!m_text.m_runs.empty()) {
            vmk::string& last = m_text.m_runs.back().m_text;
            while (!last.empty() && (last.back() == ' ' || last.back() == '\n')) {
                last.pop_back();
            }
            if (!last.empty()) {
                break;
            }
            m_text.m_runs.pop_back();
        }
    }

private:
    bool AtLineStart() const
    {
        for (auto run = m_text.m_runs.rbegin(); run != m_text.m_runs.rend(); ++run) {
            if (!run->m_text.empty()) {
                return run->m_text.back() == '\n';
            }
        }
        return true;
    }

    void Flush(const HtmlStyle& style)
    {
        Append(m_pending, style);
        m_pending.clear();
    }

    void Append(std::string_view text, const HtmlStyle& style)
    {
        platform::TextRun run;
        run.m_fontName = style.m_fontName;
        run.m_pointSize = style.m_pointSize;
        run.m_bold = style.m_bold;
        run.m_italic = style.m_italic;
        run.m_underline = style.m_underline;
        run.m_color = style.m_color;
        if (!m_text.m_runs.empty()) {
            platform::TextRun& last = m_text.m_runs.back();
            if (run.m_fontName == last.m_fontName && run.m_pointSize == last.m_pointSize &&
                run.m_bold == last.m_bold && run.m_italic == last.m_italic && run.m_underline == last.m_underline &&
                run.m_color == last.m_color) {
                last.m_text.append(text);
                return;
            }
        }
        run.m_text.assign(text);
        m_text.m_runs.push_back(std::move(run));
    }

    vmk::string m_pending;
    bool m_lastWasSpace = true;
};

} // namespace

std::optional<platform::Color> HtmlImporter::ParseColor(std::string_view text)
{
    text = Trim(text);
    if (text.empty() || text[0] != '#' || (text.size() != 7 && text.size() != 9)) {
        return std::nullopt;
    }
    double components[4] = {0.0, 0.0, 0.0, 1.0};
    for (size_t i = 0; i * 2 + 1 < text.size(); ++i) {
        uint32_t value = 0;
        const char* pStart = text.data() + 1 + i * 2;
        const auto [pEnd, error] = std::from_chars(pStart, pStart + 2, value, 16);
        if (error != std::errc() || pEnd != pStart + 2) {
            return std::nullopt;
        }
        components[i] = value / 255.0;
    }
    return platform::Color{components[0], components[1], components[2], components[3]};
}

platform::AttributedText HtmlImporter::Import(std::string_view html)
{
    html = html.substr(0, MAX_BYTES);
    HtmlStyle base;
    vmk::vector<HtmlStyle> styles{base};
    vmk::vector<OpenElement> open;
    Builder builder;
    size_t at = 0;
    while (at < html.size()) {
        const char c = html[at];
        if (c == '&') {
            vmk::string decoded;
            at += DecodeEntity(html, at, decoded);
            builder.AppendDecoded(decoded, styles.back());
            continue;
        }
        if (c != '<') {
            const size_t next = html.find_first_of("<&", at);
            const size_t end = next == std::string_view::npos ? html.size() : next;
            builder.AppendText(html.substr(at, end - at), styles.back());
            at = end;
            continue;
        }
        if (html.substr(at).starts_with("<!--")) {
            const size_t end = html.find("-->", at + 4);
            at = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const size_t end = html.find('>', at);
        if (end == std::string_view::npos) {
            // An unclosed tag ends the text.
            break;
        }
        std::string_view inside = html.substr(at + 1, end - at - 1);
        at = end + 1;
        const bool closing = !inside.empty() && inside.front() == '/';
        if (closing) {
            inside.remove_prefix(1);
        }
        if (!inside.empty() && inside.back() == '/') {
            inside.remove_suffix(1);
        }
        size_t nameEnd = 0;
        while (nameEnd < inside.size() && !IsBlank(inside[nameEnd])) {
            ++nameEnd;
        }
        const vmk::string name = Lowered(inside.substr(0, nameEnd));
        const std::string_view attributes = inside.substr(nameEnd);
        if (name.empty() || name[0] == '!' || name[0] == '?') {
            continue;
        }
        if (closing) {
            if (IsBlock(name)) {
                builder.BlockBreak(styles.back());
            }
            // Closes the innermost element of that name and those inside it.
            for (size_t i = open.size(); i > 0; --i) {
                if (open[i - 1].m_name != name) {
                    continue;
                }
                while (open.size() >= i) {
                    if (open.back().m_pushed) {
                        styles.pop_back();
                    }
                    open.pop_back();
                }
                break;
            }
            continue;
        }
        if (IsDroppedWithContent(name)) {
            if (name == "style") {
                // The leading style sheet's body rule sets the base style.
                const size_t close = FindIgnoringCase(html, "</style", at);
                const std::string_view sheet = html.substr(at, close == std::string_view::npos ? html.size() - at
                                                                                               : close - at);
                const size_t body = FindIgnoringCase(sheet, "body", 0);
                const size_t openBrace = body == std::string_view::npos ? body : sheet.find('{', body);
                const size_t shut = openBrace == std::string_view::npos ? openBrace : sheet.find('}', openBrace);
                if (shut != std::string_view::npos) {
                    ApplyDeclarations(sheet.substr(openBrace + 1, shut - openBrace - 1), styles.front());
                    for (HtmlStyle& style : styles) {
                        const HtmlStyle& root = styles.front();
                        style.m_fontName = root.m_fontName;
                        style.m_pointSize = root.m_pointSize;
                        if (!style.m_color) {
                            style.m_color = root.m_color;
                        }
                    }
                }
            }
            const vmk::string closeTag = "</" + name;
            const size_t close = FindIgnoringCase(html, closeTag, at);
            if (close == std::string_view::npos) {
                break;
            }
            const size_t closeEnd = html.find('>', close);
            at = closeEnd == std::string_view::npos ? html.size() : closeEnd + 1;
            continue;
        }
        if (name == "br") {
            builder.LineBreak(styles.back());
            continue;
        }
        if (IsBlock(name)) {
            builder.BlockBreak(styles.back());
            if (name == "li") {
                builder.AppendDecoded("\xE2\x80\xA2 ", styles.back());
            }
        }
        if (IsVoid(name) || open.size() >= MAX_DEPTH) {
            continue;
        }
        HtmlStyle style = styles.back();
        if (name == "b" || name == "strong" || (name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6')) {
            style.m_bold = true;
        } else if (name == "i" || name == "em") {
            style.m_italic = true;
        } else if (name == "u" || name == "ins") {
            style.m_underline = true;
        }
        if (std::optional<std::string_view> inlineStyle = AttributeValue(attributes, "style")) {
            ApplyDeclarations(*inlineStyle, style);
        }
        if (name == "font") {
            if (std::optional<std::string_view> color = AttributeValue(attributes, "color")) {
                if (std::optional<platform::Color> parsed = ParseColor(*color)) {
                    style.m_color = parsed;
                }
            }
        }
        styles.push_back(style);
        open.push_back(OpenElement{name, true});
    }
    builder.Finish();
    return std::move(builder.m_text);
}

} // namespace zun
