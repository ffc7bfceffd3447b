#include "libs/tidemark/quorl3/graphics/TextMarkup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zun::tidemark::TextMarkup;
using Kind = TextMarkup::Kind;

// The items of a text as short words: a glyph as its character (or its
// code in hex), tags by name with their value.
std::string Read(std::string_view text)
{
    TextMarkup markup(text);
    std::string out;
    for (TextMarkup::Item item = markup.Next(); item.m_kind != Kind::END; item = markup.Next()) {
        char buffer[32];
        switch (item.m_kind) {
        case Kind::GLYPH:
            if (item.m_value >= 0x20 && item.m_value < 0x7F) {
                snprintf(buffer, sizeof(buffer), "%c", char(item.m_value));
            } else {
                snprintf(buffer, sizeof(buffer), "[%02X]", item.m_value);
            }
            break;
        case Kind::COLOUR:
            snprintf(buffer, sizeof(buffer), "{col %X}", item.m_value);
            break;
        case Kind::COLOUR_END:
            snprintf(buffer, sizeof(buffer), "{/col}");
            break;
        case Kind::SHADOW:
            snprintf(buffer, sizeof(buffer), "{shad %X}", item.m_value);
            break;
        case Kind::SHADOW_END:
            snprintf(buffer, sizeof(buffer), "{/shad}");
            break;
        case Kind::UNDERLINE:
            snprintf(buffer, sizeof(buffer), "{u %X}", item.m_value);
            break;
        case Kind::UNDERLINE_END:
            snprintf(buffer, sizeof(buffer), "{/u}");
            break;
        case Kind::BREAK:
            snprintf(buffer, sizeof(buffer), "{br}");
            break;
        case Kind::ICON:
            snprintf(buffer, sizeof(buffer), "{img %u}", item.m_value);
            break;
        case Kind::END:
            break;
        }
        out += buffer;
    }
    return out;
}

struct MarkupCase {
    const char* text;
    const char* items;
};

class TextMarkupTest : public ::testing::TestWithParam<MarkupCase> {};

TEST_P(TextMarkupTest, ReadsTheItems)
{
    EXPECT_EQ(Read(GetParam().text), GetParam().items) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TextMarkupTest,
    ::testing::Values(
        MarkupCase{"plain", "plain"},
        MarkupCase{"<col=ff8000>hot</col> <shad=0>s</shad><u=1>u</u>", "{col FF8000}hot{/col} {shad 0}s{/shad}{u 1}u{/u}"},
        MarkupCase{"a<br>b<lt>c<gt>", "a{br}b<c>"},
        MarkupCase{"<img=0><img=12>", "{img 0}{img 12}"},
        // Malformed and unknown tags are skipped, nothing else.
        MarkupCase{"a<col=>b<col=12345678>c<col=xyz>d", "abcd"},
        MarkupCase{"a<img=-1>b<img=1234567>c<img=>d", "abcd"},
        MarkupCase{"a<b>c<COL=ff>d< br>e", "acde"},
        // A '<' before any '>' is dropped alone; one never closed takes the
        // rest of the text with it.
        MarkupCase{"1 <<col=ff>2", "1 {col FF}2"},
        MarkupCase{"x <col=ff0000", "x "},
        MarkupCase{"a > b", "a > b"},
        // UTF-8 to Windows-1252: Latin-1 letters, the 0x80-0x9F specials,
        // and '?' for the rest and for broken sequences.
        MarkupCase{"\xC3\xA9t\xC3\xA9", "[E9]t[E9]"},
        MarkupCase{"\xE2\x82\xAC\xE2\x80\x94\xC5\x93", "[80][97][9C]"},
        MarkupCase{"\xE4\xB8\xAD\xF0\x9F\x98\x80", "??"},
        MarkupCase{"\xC3\x28", "?("},
        MarkupCase{"\xE9t\xE9", "?t?"},
        MarkupCase{"\xC0\xAF\xED\xA0\x80", "??"},
        MarkupCase{"cut \xE2\x82", "cut ??"}));

TEST(TextMarkupPositionTest, ItemsKnowTheirBytes)
{
    const std::string text = "a<col=ff>\xC3\xA9";
    TextMarkup markup(text);
    const TextMarkup::Item a = markup.Next();
    const TextMarkup::Item colour = markup.Next();
    const TextMarkup::Item e = markup.Next();
    EXPECT_EQ(a.m_begin, 0u);
    EXPECT_EQ(colour.m_begin, 1u);
    EXPECT_EQ(colour.m_end, 9u);
    EXPECT_EQ(e.m_begin, 9u);
    EXPECT_EQ(e.m_end, 11u);
    EXPECT_EQ(markup.Next().m_kind, Kind::END);
    EXPECT_EQ(markup.Next().m_kind, Kind::END) << "END stays END";
    TextMarkup from(text, 9);
    EXPECT_EQ(from.Next().m_value, 0xE9u);
}

} // namespace
